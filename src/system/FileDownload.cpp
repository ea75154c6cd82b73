#include "FileDownload.h"

#include "DownloadTarget.h"
#include "SystemLog.h"

#include "remote/HttpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "core/OwnerOnly.h"
#include <QUrl>

namespace movari {

FileDownload::FileDownload(QString programDir, int timeoutMs) : m_dir(std::move(programDir)), m_timeoutMs(timeoutMs) {}

bool FileDownload::download(const QString& address, const QString& requestedName) {
    m_savedPath.clear();
    m_lastError.clear();
    const auto fail = [this](const QString& why) {
        m_lastError = why;
        qCWarning(lcSystem).noquote() << "download refused or failed:" << why;
        return false;
    };
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return fail(QStringLiteral("not an http(s) address"));
    const QString folder = DownloadTarget::folder(m_dir);
    QString why;
    const QString target = DownloadTarget::resolve(folder, requestedName, &why);
    if (target.isEmpty())
        return fail(QStringLiteral("file name \"%1\": %2").arg(requestedName, why));
    if (!makeOwnerFolder(QFileInfo(target).path()))
        return fail(QStringLiteral("cannot create %1").arg(QFileInfo(target).path()));

    // The client's own blocking request: a local event loop that keeps window
    // events (not user input) running, with its time limit.
    HttpClient http(m_timeoutMs);
    const HttpReply reply = http.send("GET", url.toString(), {});
    if (!reply.answered)
        return fail(QStringLiteral("%1: no answer").arg(url.toDisplayString()));
    if (reply.status < 200 || reply.status >= 300)
        return fail(QStringLiteral("%1: HTTP status %2").arg(url.toDisplayString()).arg(reply.status));
    const QByteArray& body = reply.body;

    // The free name is chosen only now, so that a file that appeared meanwhile is kept too.
    const QString path = DownloadTarget::freeName(target);
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly))
        restrictToOwner(out);
    if (!out.isOpen() || out.write(body) != body.size() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    m_savedPath = path;
    qCInfo(lcSystem).noquote() << "downloaded" << url.toDisplayString() << "to" << path;
    return true;
}

} // namespace movari
