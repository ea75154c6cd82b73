#include "QQWryDatabase.h"

#include <atomic>
#include <map>

#include <time.h>

namespace movari {

namespace {

std::atomic<std::int64_t> g_recheckMs{1000};

// Milliseconds of the coarse monotonic clock: a few nanoseconds to read, and
// its tick (a few milliseconds) is fine for an interval of a second.
std::int64_t coarseNowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

std::shared_ptr<QQWryDatabase> QQWryDatabase::forFile(const QString& path) {
    static std::mutex registryMutex;
    static std::map<QString, std::shared_ptr<QQWryDatabase>> registry;
    const std::lock_guard lock(registryMutex);
    auto& slot = registry[path];
    if (!slot)
        slot = std::make_shared<QQWryDatabase>(path);
    return slot;
}

void QQWryDatabase::setRecheckInterval(std::chrono::milliseconds interval) {
    g_recheckMs.store(interval.count());
}

std::chrono::milliseconds QQWryDatabase::recheckInterval() {
    return std::chrono::milliseconds(g_recheckMs.load());
}

QQWryDatabase::QQWryDatabase(const QString& path) : m_path(path) {}

std::shared_ptr<const MappedFile> QQWryDatabase::current() {
    const std::lock_guard lock(m_mutex);
    const std::int64_t interval = g_recheckMs.load(std::memory_order_relaxed);
    if (interval > 0) {
        const std::int64_t now = coarseNowMs();
        if (m_looked && now - m_lastLookMs < interval)
            return m_file;
        m_lastLookMs = now;
    }
    m_looked = true;

    const auto onDisk = MappedFile::identityOf(m_path);
    if (!onDisk) {
        m_file.reset();
        return m_file;
    }
    if (!m_file || !(m_file->identity() == *onDisk))
        m_file = MappedFile::open(m_path);
    return m_file;
}

} // namespace movari
