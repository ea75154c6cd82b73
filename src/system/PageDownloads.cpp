#include "system/PageDownloads.h"

#include "system/FileDownload.h"

#include <QMetaObject>

namespace movari {

namespace {
// Downloads that may run at once; more wait for a free worker.
constexpr int Workers = 2;
} // namespace

PageDownloads::PageDownloads(QString programDir, qint64 maxBytes, int timeoutMs, QObject* parent)
    : QObject(parent), m_dir(std::move(programDir)),
      m_maxBytes(maxBytes > 0 ? maxBytes : FileDownload::DefaultMaxBytes),
      m_timeoutMs(timeoutMs > 0 ? timeoutMs : FileDownload::DefaultTimeoutMs) {
    m_workers.setMaxThreadCount(Workers);
}

PageDownloads::~PageDownloads() {
    m_workers.clear();
    m_workers.waitForDone();
}

void PageDownloads::start(const QString& address, const QString& localFile, std::function<void(bool)> done) {
    m_workers.start([this, address, localFile, done = std::move(done), dir = m_dir, timeoutMs = m_timeoutMs,
                     maxBytes = m_maxBytes]() mutable {
        FileDownload download(dir, timeoutMs, maxBytes);
        const bool ok = download.download(address, localFile);
        // This object outlives its workers: the destructor waits for them.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), ok] { if (done) done(ok); }, Qt::QueuedConnection);
    });
}

} // namespace movari
