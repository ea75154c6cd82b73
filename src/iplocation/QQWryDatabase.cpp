#include "QQWryDatabase.h"

#include <atomic>
#include <map>

#include <time.h>

namespace movari {

namespace {

std::atomic<std::int64_t> g_recheckMs{1000};
// The shipped file has about 132,000 distinct texts; 200,000 random addresses
// meet about 6,000 of them. A cache of this many texts takes a few MB at most.
std::atomic<std::size_t> g_textCacheLimit{16384};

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

void QQWryDatabase::setTextCacheLimit(std::size_t texts) {
    g_textCacheLimit.store(texts);
}

std::size_t QQWryDatabase::textCacheLimit() {
    return g_textCacheLimit.load();
}

QQWryDatabase::QQWryDatabase(const QString& path) : m_path(path) {}

std::shared_ptr<const MappedFile> QQWryDatabase::current() {
    const std::lock_guard lock(m_mutex);
    return currentLocked();
}

std::shared_ptr<const MappedFile> QQWryDatabase::currentLocked() {
    const std::int64_t interval = g_recheckMs.load(std::memory_order_relaxed);
    const std::int64_t now = coarseNowMs();
    if (interval > 0 && m_looked && now - m_lastLookMs < interval)
        return m_file;
    // The time of every look counts, also of those made while the interval was 0.
    m_lastLookMs = now;
    m_looked = true;

    const auto onDisk = MappedFile::identityOf(m_path);
    std::shared_ptr<const MappedFile> file;
    if (onDisk)
        file = m_file && m_file->identity() == *onDisk ? m_file : MappedFile::open(m_path);
    if (file != m_file) {
        m_file = std::move(file);
        m_texts.clear();
        m_generation.fetch_add(1, std::memory_order_relaxed);
    }
    m_nextLookMs.store(interval > 0 ? now + interval : now, std::memory_order_relaxed);
    return m_file;
}

std::shared_ptr<QQWryTextCache> QQWryDatabase::texts(const QString& placeholder, std::uint64_t* generation) {
    const std::lock_guard lock(m_mutex);
    const auto file = currentLocked();
    *generation = m_generation.load(std::memory_order_relaxed);
    if (!file)
        return nullptr;
    auto& cache = m_texts[placeholder];
    if (!cache)
        cache = std::make_shared<QQWryTextCache>(file, g_textCacheLimit.load(std::memory_order_relaxed));
    return cache;
}

bool QQWryDatabase::unchangedSince(std::uint64_t generation) const {
    // With an interval of 0 every lookup looks at the file.
    return g_recheckMs.load(std::memory_order_relaxed) > 0 &&
           coarseNowMs() < m_nextLookMs.load(std::memory_order_relaxed) &&
           m_generation.load(std::memory_order_relaxed) == generation;
}

} // namespace movari
