#pragma once

#include "iplocation/QQWryDatabase.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace movari {

// Looks dotted IPv4 addresses up in a QQWry-format database ("\mvp.dat" in the
// program directory): Country is the country or province and city, LocalStr the
// area or network. The file is mapped once per process and shared (see
// QQWryDatabase); a CIP object itself is meant for one thread at a time.
class CIP {
public:
    enum Code { Found = 0, EmptyDatabase = 2, NotInRange = 3 };

    // The program directory's "\mvp.dat", with the placeholder text configured in its service.ini.
    CIP();
    CIP(const QString& databaseFile, const QString& placeholder);

    // Looks the address up and sets Country and LocalStr. Returns Found when the
    // address lies inside the range found, NotInRange when it lies in a gap (the
    // texts are then those of the range below it), EmptyDatabase for a database
    // of one or two records. A missing or damaged file or an address of fewer
    // than four parts returns Found and leaves both texts as they were.
    int QQWry(const QString& dotIp);

    const QString& Country() const { return m_country; }
    const QString& LocalStr() const { return m_localStr; }
    std::int64_t RecordCount() const { return m_recordCount; }

    // a.b.c.d as a * 16777216 + b * 65536 + c * 256 + d; a part that is not a
    // number counts 0, a negative one its absolute value, one above 255 counts
    // 255. Nothing for fewer than four parts.
    static std::optional<std::uint32_t> Iptoint(const QString& ip);
    static QString IntToIP(std::uint32_t value);
    // Four parts whose leading numbers (0 where a part has none) lie in 0..255.
    static bool IsIp(const QString& ip);

private:
    void ReadIndexRecord(std::int64_t n);
    void ReadEndRecord();
    // Read the text at offset into out (replacing what it held); return the
    // position after what was read.
    std::int64_t ReadArea(std::int64_t offset, QString& out);
    std::int64_t ReadText(std::int64_t offset, QString& out) const;
    void ReadLocation(std::uint32_t ip, QString& country, QString& localStr);
    void finish(QString& text) const;

    std::uint8_t byteAt(std::int64_t offset) const;
    std::uint32_t u24At(std::int64_t offset) const;
    std::uint32_t u32At(std::int64_t offset) const;

    std::shared_ptr<QQWryDatabase> m_database;
    QString m_placeholder;
    QString m_country;
    QString m_localStr;
    // Where a lookup builds its texts before they become the results; swapped
    // with the results, so repeated lookups reuse the same buffers.
    QString m_nextCountry;
    QString m_nextLocalStr;
    std::int64_t m_recordCount = 0;

    // State of the lookup in progress.
    const std::uint8_t* m_data = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_firstStartIp = 0;
    std::uint32_t m_startIp = 0;
    std::uint32_t m_endIp = 0;
    std::int64_t m_endIpOff = 0;
    std::uint8_t m_countryFlag = 0;
};

} // namespace movari
