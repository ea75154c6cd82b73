/*
 * Adds texts to the cache whose lookups take no lock. insert() takes the mutex, checks again for
 * the offset, and grows the open-addressing table to twice its size when one more text would make
 * it more than half full. It then stores the text in the deque and publishes its slot. A slot's
 * key is stored last with release, so a find() that loads that key with acquire also sees the
 * slot's text and end.
 */
#include "QQWryTextCache.h"

#include <climits>
#include <limits>

namespace movari {

namespace {

// The first table has 2^10 = 1024 slots, so 512 texts fit in it; the 513th doubles it, because 2 *
// 513 = 1026 > 1024.
constexpr int FirstTableBits = 10;

// Keys are offset + 1, so that 0 can mark a free slot (as in find()).
std::optional<std::uint32_t> keyOf(std::int64_t offset) {
    // The highest offset taken is UINT32_MAX - 1, which gives key UINT32_MAX. One more would wrap
    // to 0, the free mark. This is the same bound that find() checks.
    if (offset < 0 || offset >= std::int64_t(UINT32_MAX))
        return std::nullopt;
    return std::uint32_t(offset + 1);
}

} // namespace

// The shift keeps the top `bits` bits of the 64-bit product in home(). For 10 bits the shift is 54
// and the mask is 1023.
QQWryTextCache::Table::Table(int bits)
    : shift(64 - bits), mask((std::size_t(1) << bits) - 1), cells(new Slot[std::size_t(1) << bits]) {}

QQWryTextCache::QQWryTextCache(std::shared_ptr<const MappedFile> file, std::size_t maxTexts)
    : m_file(std::move(file)), m_maxTexts(maxTexts) {
    m_tables.push_back(std::make_unique<Table>(FirstTableBits));
    m_table.store(m_tables.back().get(), std::memory_order_release);
}

QQWryTextCache::~QQWryTextCache() = default;

// Called only under the mutex, or on a table not yet published. Half fullness makes sure the probe
// always reaches a free slot.
void QQWryTextCache::place(const Table& table, std::uint32_t key, std::uint32_t next, const QString* text) {
    std::size_t i = home(table, key);
    while (table.cells[i].key.load(std::memory_order_relaxed) != 0)
        i = (i + 1) & table.mask;
    Slot& slot = table.cells[i];
    slot.next.store(next, std::memory_order_relaxed);
    slot.text.store(text, std::memory_order_relaxed);
    slot.key.store(key, std::memory_order_release);
}

std::optional<QQWryTextCache::Text> QQWryTextCache::insert(std::int64_t offset, std::int64_t next, QString&& text) {
    const auto key = keyOf(offset);
    // next must fit the 32-bit field of a Slot.
    if (!key || next < 0 || next > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    const std::lock_guard lock(m_mutex);
    // A thread that lost the race gets the stored text, and its own text is left unmoved.
    if (const auto stored = find(offset))
        return stored;
    if (m_texts.size() >= m_maxTexts)
        return std::nullopt;

    const Table* table = m_table.load(std::memory_order_relaxed);
    // At most half full, so that probe runs stay short and a free slot always ends them.
    if (2 * (m_texts.size() + 1) > table->mask + 1) {
        // 64 - shift is the current bit count, so the new table has one bit more: twice the slots.
        const int bits = 64 - table->shift + 1;
        auto bigger = std::make_unique<Table>(bits);
        for (std::size_t i = 0; i <= table->mask; ++i) {
            const Slot& slot = table->cells[i];
            const std::uint32_t k = slot.key.load(std::memory_order_relaxed);
            if (k != 0)
                place(*bigger, k, slot.next.load(std::memory_order_relaxed), slot.text.load(std::memory_order_relaxed));
        }
        table = bigger.get();
        m_tables.push_back(std::move(bigger));
        // Published only after every live slot is copied. The old table stays in m_tables for
        // readers still probing it.
        m_table.store(table, std::memory_order_release);
    }

    text.squeeze();
    const QString* stored = &m_texts.emplace_back(std::move(text));
    place(*table, *key, std::uint32_t(next), stored);
    return Text{stored, next};
}

std::size_t QQWryTextCache::size() const {
    const std::lock_guard lock(m_mutex);
    return m_texts.size();
}

} // namespace movari
