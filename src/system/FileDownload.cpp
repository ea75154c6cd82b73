#include "FileDownload.h"

#include "DownloadTarget.h"
#include "SystemLog.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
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
    if (!QDir().mkpath(QFileInfo(target).path()))
        return fail(QStringLiteral("cannot create %1").arg(QFileInfo(target).path()));

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(m_timeoutMs);
    loop.exec();
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    if (error != QNetworkReply::NoError || status < 200 || status >= 300)
        return fail(QStringLiteral("%1: %2").arg(url.toDisplayString(), errorText));

    // The free name is chosen only now, so that a file that appeared meanwhile is kept too.
    const QString path = DownloadTarget::freeName(target);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    m_savedPath = path;
    qCInfo(lcSystem).noquote() << "downloaded" << url.toDisplayString() << "to" << path;
    return true;
}

} // namespace movari
