/*
 * Handles the web engine's download requests for one profile: each request asks the agent where to
 * save, then is either accepted with that place or cancelled. Accepted downloads are kept in a
 * list, announced with added, and watched until they finish. At the end the outcome is logged and
 * the partial file of a download that did not complete is removed. failureText and sizeText turn a
 * download's interrupt reason and byte count into texts for display.
 */
#include "platform/qt/BrowserDownloads.h"

#include "platform/DialogFolders.h"
#include "platform/qt/AgentQuestions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace movari {

namespace {
Q_LOGGING_CATEGORY(lcDownloads, "movari.browser")
}

BrowserDownloads::BrowserDownloads(QWebEngineProfile* profile, QString programDir, AgentQuestions& questions,
                                   QObject* parent)
    : QObject(parent), m_dir(std::move(programDir)), m_questions(questions) {
    // Direct: the engine cancels a download that is not accepted by the time the signal returns.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &BrowserDownloads::requested);
}

QList<QWebEngineDownloadRequest*> BrowserDownloads::downloads() const {
    QList<QWebEngineDownloadRequest*> list;
    // Entries that have become null are skipped, so only live requests are returned.
    for (const auto& d : m_downloads)
        if (d)
            list << d.data();
    return list;
}

void BrowserDownloads::requested(QWebEngineDownloadRequest* download) {
    // A download without a page, or whose page has no view, asks with no owner window.
    QWebEngineView* view = download->page() ? QWebEngineView::forPage(download->page()) : nullptr;
    // The suggestion is the downloads folder from DialogFolders joined with the file name the
    // engine proposes.
    const QString suggested = QDir(DialogFolders::downloads(m_dir)).filePath(download->downloadFileName());
    // The dialog blocks inside the signal handler, which is needed because the download must be
    // accepted before the handler returns.
    const QString path = m_questions.saveFile(view, suggested);
    // An empty answer means the agent cancelled, so the download is cancelled too.
    if (path.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo target(path);
    // The chosen path is split into folder and name, the two parts the engine takes.
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    // Connected before accept, so that no finish is missed.
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] {
        if (download->isFinished())
            ended(download);
    });
    download->accept();
    // Only accepted downloads enter the list.
    m_downloads.append(download);
    Q_EMIT added(download);
}

void BrowserDownloads::ended(QWebEngineDownloadRequest* download) {
    // The path is rebuilt from the folder and name the download ended with.
    const QString path = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    switch (download->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        qCInfo(lcDownloads).noquote() << "download complete:" << path;
        // A completed file is kept.
        return;
    // Interrupted and cancelled downloads both go on to the removal of their file below.
    case QWebEngineDownloadRequest::DownloadInterrupted:
        qCWarning(lcDownloads).noquote() << "download failed:" << path << download->interruptReasonString();
        break;
    default:
        qCInfo(lcDownloads).noquote() << "download cancelled:" << path;
        break;
    }
    // What arrived of a download that did not end is no file the agent can use.
    if (QFile::exists(path))
        QFile::remove(path);
}

QString BrowserDownloads::failureText(const QWebEngineDownloadRequest& download) {
    using R = QWebEngineDownloadRequest::DownloadInterruptReason;
    // Reasons without their own text fall back to a generic text carrying the engine's reason
    // string.
    switch (download.interruptReason()) {
    case R::FileFailed:
        return QStringLiteral("无法写入文件");
    case R::FileAccessDenied:
        return QStringLiteral("没有写入该文件夹的权限");
    case R::FileNoSpace:
        return QStringLiteral("磁盘空间不足");
    case R::FileNameTooLong:
        return QStringLiteral("文件名太长");
    case R::FileTooLarge:
        return QStringLiteral("文件太大");
    case R::FileTransientError:
        return QStringLiteral("文件暂时无法写入");
    case R::NetworkFailed:
    case R::NetworkDisconnected:
        return QStringLiteral("网络连接中断");
    case R::NetworkTimeout:
        return QStringLiteral("网络超时");
    case R::NetworkServerDown:
        return QStringLiteral("无法连接服务器");
    case R::ServerFailed:
        return QStringLiteral("服务器出错");
    case R::ServerBadContent:
        return QStringLiteral("服务器上没有这个文件");
    case R::ServerUnauthorized:
    case R::ServerForbidden:
        return QStringLiteral("服务器拒绝了下载");
    case R::ServerCertProblem:
        return QStringLiteral("服务器证书有问题");
    case R::UserCanceled:
        return QStringLiteral("已取消");
    default:
        return QStringLiteral("下载失败（%1）").arg(download.interruptReasonString());
    }
}

// Examples: -1 gives the unknown-size text, 1023 gives "1023 B", 1536 gives "1.5 KB", 20480 gives
// "20 KB" and 3145728 gives "3.0 MB"; KB shows a decimal only below 10 KB.
QString BrowserDownloads::sizeText(qint64 bytes) {
    if (bytes < 0)
        return QStringLiteral("未知大小");
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', bytes < 10 * 1024 ? 1 : 0);
    return QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

} // namespace movari
