#pragma once

#include "iplocation/MappedFile.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace movari {

// The process-wide view of one QQWry database file: mapped once and shared by
// every lookup, and mapped anew when the file on disk changes (another inode,
// size or modification time). Safe to use from any thread.
class QQWryDatabase {
public:
    // The one instance for this path (created on first use).
    static std::shared_ptr<QQWryDatabase> forFile(const QString& path);

    // How often current() looks at the file on disk. Looking costs a system
    // call, so lookups in a burst share one look; 0 looks on every call.
    static void setRecheckInterval(std::chrono::milliseconds interval);
    static std::chrono::milliseconds recheckInterval();

    explicit QQWryDatabase(const QString& path);

    // The mapping of the file as it is now; null while it is missing or unreadable.
    // A mapping handed out stays valid for as long as the caller holds it, even
    // after the file has been replaced.
    std::shared_ptr<const MappedFile> current();

    const QString& path() const { return m_path; }

private:
    const QString m_path;
    std::mutex m_mutex;
    std::shared_ptr<const MappedFile> m_file;
    bool m_looked = false;
    std::int64_t m_lastLookMs = 0;
};

} // namespace movari
