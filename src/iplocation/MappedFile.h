#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace movari {

// A whole file mapped read-only into memory, with the identity it had when it
// was opened so that a caller can tell when the file on disk has changed. The
// mapping is of a private copy taken at the open: whatever later happens to
// the file (replaced, rewritten in place, truncated) never touches it.
class MappedFile {
public:
    // What tells one version of a file from another: a file replaced by rename
    // has another inode, a file rewritten in place another size or mtime.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t mtimeNs = 0;
        bool operator==(const Identity&) const = default;
    };

    // The identity of the file at path now; nothing when it cannot be read.
    static std::optional<Identity> identityOf(const QString& path);
    // Maps the file; null when it is missing or cannot be mapped. An empty file
    // gives a mapping of size 0.
    static std::shared_ptr<const MappedFile> open(const QString& path);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* data() const { return m_data; }
    std::int64_t size() const { return m_size; }
    const Identity& identity() const { return m_identity; }

private:
    MappedFile() = default;

    const std::uint8_t* m_data = nullptr;
    std::int64_t m_size = 0;
    Identity m_identity;
};

} // namespace movari
