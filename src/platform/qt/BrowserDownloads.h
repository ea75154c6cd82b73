#pragma once

// The downloads of every browser of one profile (a link to a file, an
// attachment the agent clicks): the agent chooses where to save, starting in
// the desktop's download folder with the name the server suggests; each
// accepted download is listed until the client ends. A download that is
// cancelled or fails leaves no partial file. The page's own DownloadFile is
// another path (PageDownloads).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace movari {

class AgentQuestions;

class BrowserDownloads final : public QObject {
    Q_OBJECT
public:
    // programDir: the save dialog never starts there.
    BrowserDownloads(QWebEngineProfile* profile, QString programDir, AgentQuestions& questions,
                     QObject* parent = nullptr);

    QList<QWebEngineDownloadRequest*> downloads() const;

    // Why a download failed, in Chinese.
    static QString failureText(const QWebEngineDownloadRequest& download);
    // "1.5 MB", "320 KB", "12 B".
    static QString sizeText(qint64 bytes);

Q_SIGNALS:
    // A download was accepted and runs.
    void added(QWebEngineDownloadRequest* download);

private:
    void requested(QWebEngineDownloadRequest* download);
    void ended(QWebEngineDownloadRequest* download);

    QString m_dir;
    AgentQuestions& m_questions;
    QList<QPointer<QWebEngineDownloadRequest>> m_downloads;
};

} // namespace movari
