#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

namespace movari {

// The page's downloads ("DownloadFile"), each run by FileDownload on a worker
// so that the window's thread never waits for the server; done runs on the
// thread that started the download once the file is complete on disk (true)
// or has failed (false). Destroying the object waits for downloads that run.
class PageDownloads final : public QObject {
    Q_OBJECT
public:
    // maxBytes: the largest file taken (0: FileDownload's default).
    explicit PageDownloads(QString programDir, qint64 maxBytes = 0, int timeoutMs = 0, QObject* parent = nullptr);
    ~PageDownloads() override;

    void start(const QString& address, const QString& localFile, std::function<void(bool)> done);

private:
    QString m_dir;
    qint64 m_maxBytes;
    int m_timeoutMs;
    QThreadPool m_workers;
};

} // namespace movari
