#pragma once

#include "iplocation/MappedFile.h"

#include <QString>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace movari {

// The finished texts (decoded, trimmed, placeholder replaced) of one mapping of
// a QQWry file, keyed by the file offset where each text starts. Many ranges
// share their texts through redirects, so a text is decoded once and then
// handed out by address. Lookups take no lock and write nothing shared; adding
// takes a lock. Texts are never removed or changed while the cache lives, so a
// pointer from find() or insert() stays valid for as long as the cache does.
class QQWryTextCache {
public:
    struct Text {
        const QString* text;
        std::int64_t next; // the position after the text's bytes and its end
    };

    QQWryTextCache(std::shared_ptr<const MappedFile> file, std::size_t maxTexts);
    ~QQWryTextCache();
    QQWryTextCache(const QQWryTextCache&) = delete;
    QQWryTextCache& operator=(const QQWryTextCache&) = delete;

    const MappedFile& file() const { return *m_file; }

    std::optional<Text> find(std::int64_t offset) const {
        if (offset < 0 || offset >= std::int64_t(UINT32_MAX))
            return std::nullopt;
        const std::uint32_t key = std::uint32_t(offset + 1);
        const Table& table = *m_table.load(std::memory_order_acquire);
        for (std::size_t i = home(table, key);; i = (i + 1) & table.mask) {
            const Slot& slot = table.cells[i];
            const std::uint32_t k = slot.key.load(std::memory_order_acquire);
            if (k == key)
                return Text{slot.text.load(std::memory_order_relaxed), slot.next.load(std::memory_order_relaxed)};
            if (k == 0)
                return std::nullopt;
        }
    }
    // Stores the text at offset unless another thread stored it first (then
    // that one is returned). Nothing when the cache holds maxTexts already or
    // the offset cannot be a key; text is taken only when it is stored.
    std::optional<Text> insert(std::int64_t offset, std::int64_t next, QString&& text);
    std::size_t size() const;
    // True the first time it is asked, so that a damaged file is reported once per mapping.
    bool firstDamageReport() { return !m_damageReported.exchange(true, std::memory_order_relaxed); }

private:
    // An open-addressing table: keys are offset + 1 (0 marks a free slot). A
    // slot is written once, text and end first, then its key with release.
    struct Slot {
        std::atomic<std::uint32_t> key{0};
        std::atomic<std::uint32_t> next{0};
        std::atomic<const QString*> text{nullptr};
    };
    struct Table {
        explicit Table(int bits);
        int shift;
        std::size_t mask;
        std::unique_ptr<Slot[]> cells;
    };

    static std::size_t home(const Table& table, std::uint32_t key) {
        // Fibonacci hashing: offsets of neighbouring texts land far apart.
        return std::size_t((std::uint64_t(key) * 0x9E3779B97F4A7C15ull) >> table.shift);
    }
    static void place(const Table& table, std::uint32_t key, std::uint32_t next, const QString* text);

    const std::shared_ptr<const MappedFile> m_file;
    const std::size_t m_maxTexts;
    std::atomic<const Table*> m_table;
    std::atomic<bool> m_damageReported{false};

    mutable std::mutex m_mutex; // guards what follows and every change to the table
    // Outgrown tables stay until the cache goes, as a lookup may still be reading one.
    std::vector<std::unique_ptr<Table>> m_tables;
    std::deque<QString> m_texts; // a deque does not move its elements as it grows
};

} // namespace movari
