#pragma once

#include "iplocation/MappedFile.h"
#include "iplocation/QQWryTextCache.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace movari {

// The process-wide view of one QQWry database file: mapped once and shared by
// every lookup, and mapped anew when the file on disk changes (another inode,
// size or modification time). Each mapping carries caches of its decoded texts,
// one per placeholder text, which go with it. Safe to use from any thread.
class QQWryDatabase {
public:
    // The one instance for this path (created on first use).
    static std::shared_ptr<QQWryDatabase> forFile(const QString& path);

    // How often current() looks at the file on disk. Looking costs a system
    // call, so lookups in a burst share one look; 0 looks on every call.
    static void setRecheckInterval(std::chrono::milliseconds interval);
    static std::chrono::milliseconds recheckInterval();
    // How many texts one text cache keeps at most (a bound on its memory);
    // texts beyond it are decoded for every lookup.
    static void setTextCacheLimit(std::size_t texts);
    static std::size_t textCacheLimit();

    explicit QQWryDatabase(const QString& path);

    // The mapping of the file as it is now; null while it is missing or unreadable.
    // A mapping handed out stays valid for as long as the caller holds it, even
    // after the file has been replaced.
    std::shared_ptr<const MappedFile> current();
    // The text cache of the current mapping for this placeholder (created on
    // first use); null while the file is missing. *generation receives the
    // number of the mapping, for unchangedSince().
    std::shared_ptr<QQWryTextCache> texts(const QString& placeholder, std::uint64_t* generation);
    // True when the mapping numbered `generation` is still the current one and
    // the file is not yet due to be looked at again: a lookup may then keep
    // using what texts() gave it without taking the lock.
    bool unchangedSince(std::uint64_t generation) const;

    const QString& path() const { return m_path; }

private:
    std::shared_ptr<const MappedFile> currentLocked();

    const QString m_path;
    std::mutex m_mutex;
    std::shared_ptr<const MappedFile> m_file;
    std::map<QString, std::shared_ptr<QQWryTextCache>> m_texts; // for m_file, by placeholder
    bool m_looked = false;
    std::int64_t m_lastLookMs = 0;
    // Numbers the mappings (0: none yet); with the time of the next look, read without the lock.
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<std::int64_t> m_nextLookMs{0};
};

} // namespace movari
