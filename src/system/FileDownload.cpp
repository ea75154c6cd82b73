/*
 * Fetches an http(s) address while the caller waits and streams it into a new file under the
 * downloads folder. download checks the address, resolves the page's name with DownloadTarget,
 * creates the target's folder and picks a free name. It then writes each chunk into a QSaveFile,
 * which takes the final name only on commit. Every failure sets lastError, logs, and cancels the
 * partial file; savedPath is set only on success, and both are cleared at the start of each call.
 */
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

FileDownload::FileDownload(QString programDir, int timeoutMs, qint64 maxBytes)
    : m_dir(std::move(programDir)), m_timeoutMs(timeoutMs), m_maxBytes(maxBytes) {}

bool FileDownload::download(const QString& address, const QString& requestedName) {
    // Clearing both first means a failed call never leaves the previous call's path or error in
    // place.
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
    // This is the target's own folder, which may be a sub-folder named in the requested name.
    if (!makeOwnerFolder(QFileInfo(target).path()))
        return fail(QStringLiteral("cannot create %1").arg(QFileInfo(target).path()));

    // The answer goes straight into a temporary file beside the target, which
    // takes the target's name only once it is whole; it is never held in memory.
    const QString path = DownloadTarget::freeName(target);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    restrictToOwner(out);
    qint64 received = 0;
    bool tooLarge = false;
    bool unwritten = false;
    HttpClient http(m_timeoutMs);
    // The callback counts the bytes before writing them. With the default limit of 512 MiB, a
    // chunk that takes the total past 512 MiB is refused before any of its bytes reach the file.
    // The callback returns false when the limit is passed or a write falls short, and the flags
    // record which of the two happened.
    const HttpReply reply = http.send("GET", url.toString(), {}, {}, [&](const QByteArray& chunk) {
        received += chunk.size();
        if (received > m_maxBytes) {
            tooLarge = true;
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            unwritten = true;
            return false;
        }
        return true;
    });
    // The callback's own reasons are checked before the reply, so the message names the real cause
    // rather than a missing answer.
    if (tooLarge) {
        out.cancelWriting();
        return fail(QStringLiteral("%1: larger than %2 bytes").arg(url.toDisplayString()).arg(m_maxBytes));
    }
    if (unwritten) {
        // The error text is taken before cancelWriting.
        const QString reason = out.errorString();
        out.cancelWriting();
        return fail(QStringLiteral("cannot write %1: %2").arg(path, reason));
    }
    if (!reply.answered) {
        out.cancelWriting();
        return fail(QStringLiteral("%1: no answer").arg(url.toDisplayString()));
    }
    // Only 2xx counts: the body of, say, a 404 answer has already been written to the temporary
    // file and is discarded here.
    if (reply.status < 200 || reply.status >= 300) {
        out.cancelWriting();
        return fail(QStringLiteral("%1: HTTP status %2").arg(url.toDisplayString()).arg(reply.status));
    }
    // commit is the step that gives the file its name; if it fails, no savedPath is set.
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    m_savedPath = path;
    qCInfo(lcSystem).noquote() << "downloaded" << url.toDisplayString() << "to" << path;
    return true;
}

} // namespace movari
