#pragma once

#include "iplocation/QQWryDatabase.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace movari {

// Looks dotted IPv4 addresses up in a QQWry-format database ("\mvp.dat" in the
// program directory): country is the country or province and city, area the
// area or network. The file is mapped once per process and shared, and so are
// its decoded texts (see QQWryDatabase and QQWryTextCache); a IpLocator object itself
// is meant for one thread at a time. Copies of a IpLocator are independent.
class IpLocator {
public:
    enum Code { Found = 0, EmptyDatabase = 2, NotInRange = 3 };

    // The program directory's "\mvp.dat", with the placeholder text configured in its service.ini.
    IpLocator();
    IpLocator(const QString& databaseFile, const QString& placeholder);

    // Looks the address up and sets country and area. Returns Found when the
    // address lies inside the range found, NotInRange when it lies in a gap (the
    // texts are then those of the range below it), EmptyDatabase for a database
    // of one or two records. A missing or damaged file or an address of fewer
    // than four parts returns Found and leaves both texts as they were.
    int lookUp(const QString& address);

    // Sets country and area back to empty texts, as a new object has them;
    // the mapping and its texts stay. For a run of lookups in which each
    // address is to start from nothing.
    void clear();

    const QString& country() const { return *m_country; }
    const QString& area() const { return *m_area; }
    std::int64_t recordCount() const { return m_recordCount; }

    // a.b.c.d as a * 16777216 + b * 65536 + c * 256 + d; a part that is not a
    // number counts 0, a negative one its absolute value, one above 255 counts
    // 255. Nothing for fewer than four parts.
    static std::optional<std::uint32_t> addressToNumber(const QString& ip);
    static QString numberToAddress(std::uint32_t value);
    // Four parts whose leading numbers (0 where a part has none) lie in 0..255.
    static bool isAddress(const QString& ip);

private:
    // A finished text and the position after its bytes.
    using Text = QQWryTextCache::Text;
    // Which result a text is read for; where it is kept when the cache is full.
    enum Slot { CountrySlot = 0, AreaSlot = 1 };
    struct Uncached;

    bool refreshTexts();
    void readIndexRecord(std::int64_t n);
    void readEndRecord();
    Text readArea(std::int64_t offset, Slot slot);
    Text textAt(std::int64_t offset, Slot slot);
    std::int64_t readText(std::int64_t offset, QString& out) const;
    void readLocation(std::uint32_t ip);
    void finish(QString& text) const;

    std::uint8_t byteAt(std::int64_t offset) const;
    std::uint32_t u24At(std::int64_t offset) const;
    std::uint32_t u32At(std::int64_t offset) const;

    std::shared_ptr<QQWryDatabase> m_database;
    QString m_placeholder;
    // The text cache of the mapping last used, and that mapping's number.
    std::shared_ptr<QQWryTextCache> m_texts;
    std::uint64_t m_generation = 0;

    // The results point at texts in a cache, at constants, or at texts decoded
    // when the cache was full; m_results keeps whichever of these alive, so the
    // results survive a change of mapping and copies of the object share them.
    const QString* m_country;
    const QString* m_area;
    std::shared_ptr<const void> m_results;
    std::int64_t m_recordCount = 0;

    // State of the lookup in progress.
    const std::uint8_t* m_data = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_firstStartIp = 0;
    std::uint32_t m_startIp = 0;
    std::uint32_t m_endIp = 0;
    std::int64_t m_endIpOff = 0;
    std::uint8_t m_countryFlag = 0;
    const QString* m_nextCountry = nullptr;
    const QString* m_nextArea = nullptr;
    std::shared_ptr<Uncached> m_uncached; // texts of this lookup that the cache had no room for
};

} // namespace movari
