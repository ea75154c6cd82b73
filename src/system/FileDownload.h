#pragma once

#include <QString>

namespace movari {

// Downloads an http(s) address into the downloads folder of the program
// directory (DownloadTarget), waiting for the answer: run it on a worker
// (PageDownloads). An existing file is never replaced: the download takes the
// next free name. Nothing is left behind on failure.
class FileDownload {
public:
    static constexpr int DefaultTimeoutMs = 60000;
    static constexpr qint64 DefaultMaxBytes = 512LL * 1024 * 1024;

    // maxBytes: a larger answer is stopped as it arrives and counts as failed.
    explicit FileDownload(QString programDir, int timeoutMs = DefaultTimeoutMs, qint64 maxBytes = DefaultMaxBytes);

    // True when the file was written; savedPath() then says where.
    bool download(const QString& address, const QString& requestedName);
    const QString& savedPath() const { return m_savedPath; }
    const QString& lastError() const { return m_lastError; }

private:
    QString m_dir;
    int m_timeoutMs;
    qint64 m_maxBytes;
    QString m_savedPath;
    QString m_lastError;
};

} // namespace movari
