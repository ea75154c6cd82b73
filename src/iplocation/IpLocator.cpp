#include "IpLocator.h"

#include "core/ProgramDirectory.h"
#include "iplocation/GbkText.h"
#include "iplocation/IpLocationLog.h"
#include "iplocation/IpPlaceholder.h"

#include <QStringList>

namespace movari {

namespace {

// Thrown by the readers when the file does not hold what the format promises
// (an offset past its end, a redirect chain that does not end, a text without
// its end); lookUp turns it into "no answer".
struct DamagedFile {
    const char* what;
};

// A redirect chain of the real database is two steps long; anything much
// longer is a loop.
constexpr int MaxRedirects = 16;
// Offsets below this point into the header and the first end IP, never at a text.
constexpr std::int64_t FirstTextOffset = 12;
constexpr std::uint32_t DescriptionFirstIp = 0xFFFFFF00; // 255.255.255.0
constexpr std::uint32_t DescriptionLastIp = 0xFFFFFFFF;  // 255.255.255.255

inline std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline std::uint32_t u24(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

[[noreturn, gnu::noinline, gnu::cold]] void damaged(const char* what) {
    throw DamagedFile{what};
}

constexpr const char* PastTheEnd = "a record points past the end of the file";

const QString& unknownText() {
    static const QString text = QStringLiteral("未知");
    return text;
}

const QString& emptyText() {
    static const QString text;
    return text;
}

inline std::uint32_t saturated(std::uint32_t part) {
    return part > 255 ? 255 : part;
}

// Addresses nearly always come as four parts of one to three digits and
// nothing else; those are read here in one pass. Anything else (blanks, signs,
// empty or long parts, more than four parts) is left to the general reader.
inline std::optional<std::uint32_t> plainAddress(const QChar* text, qsizetype size) {
    if (size < 7 || size > 15)
        return std::nullopt;
    const QChar* p = text;
    const QChar* const end = text + size;
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != QLatin1Char('.'))
                return std::nullopt;
            ++p;
        }
        std::uint32_t number = 0;
        const QChar* const first = p;
        for (; p != end && p - first < 4; ++p) {
            const std::uint32_t digit = std::uint32_t(p->unicode()) - '0';
            if (digit > 9)
                break;
            number = number * 10 + digit;
        }
        if (p == first || p - first > 3)
            return std::nullopt;
        value = value << 8 | saturated(number);
    }
    if (p != end)
        return std::nullopt;
    return value;
}

// The number at the start of the part: blanks, an optional sign, digits.
// Digits beyond any address part's range saturate.
std::int64_t leadingNumber(QStringView part, bool* wholePart) {
    qsizetype i = 0;
    while (i < part.size() && part.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < part.size() && (part.at(i) == QLatin1Char('-') || part.at(i) == QLatin1Char('+'))) {
        negative = part.at(i) == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    std::int64_t value = 0;
    while (i < part.size() && part.at(i) >= QLatin1Char('0') && part.at(i) <= QLatin1Char('9')) {
        if (value < 100000)
            value = value * 10 + (part.at(i).unicode() - '0');
        ++i;
    }
    const bool hasDigits = i > digitsStart;
    while (i < part.size() && part.at(i) == QLatin1Char(' '))
        ++i;
    if (wholePart)
        *wholePart = hasDigits && i == part.size();
    return negative ? -value : value;
}

} // namespace

// Texts of one lookup that the full text cache could not take, with the cache
// that holds the others.
struct IpLocator::Uncached {
    std::shared_ptr<QQWryTextCache> texts;
    QString text[2];
};

IpLocator::IpLocator() : IpLocator(programFile(QStringLiteral("\\mvp.dat")), ipPlaceholder(programDirectory())) {}

IpLocator::IpLocator(const QString& databaseFile, const QString& placeholder)
    : m_database(QQWryDatabase::forFile(databaseFile)), m_placeholder(placeholder), m_country(&emptyText()),
      m_area(&emptyText()) {}

void IpLocator::clear() {
    m_country = &emptyText();
    m_area = &emptyText();
}

std::optional<std::uint32_t> IpLocator::addressToNumber(const QString& ip) {
    const QChar* const text = ip.constData();
    const qsizetype size = ip.size();
    if (const auto plain = plainAddress(text, size))
        return plain;
    std::uint32_t value = 0;
    int parts = 0;
    qsizetype begin = 0;
    for (qsizetype i = 0; parts < 4 && i <= size; ++i) {
        if (i < size && text[i] != QLatin1Char('.'))
            continue;
        bool isNumber = false;
        std::int64_t n = leadingNumber(QStringView(text + begin, i - begin), &isNumber);
        if (!isNumber)
            n = 0;
        if (n < 0)
            n = -n;
        if (n > 255)
            n = 255;
        value = value * 256 + std::uint32_t(n);
        ++parts;
        begin = i + 1;
    }
    if (parts < 4)
        return std::nullopt;
    return value;
}

QString IpLocator::numberToAddress(std::uint32_t value) {
    std::uint32_t parts[4];
    for (int i = 3; i > 0; --i) {
        parts[i] = value % 256;
        value /= 256;
    }
    parts[0] = value;
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

bool IpLocator::isAddress(const QString& ip) {
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        const std::int64_t n = leadingNumber(part, nullptr);
        if (n < 0 || n > 255)
            return false;
    }
    return true;
}

inline std::uint8_t IpLocator::byteAt(std::int64_t offset) const {
    if (offset < 0 || offset >= m_size) [[unlikely]]
        damaged(PastTheEnd);
    return m_data[offset];
}

inline std::uint32_t IpLocator::u24At(std::int64_t offset) const {
    if (offset < 0 || offset + 3 > m_size) [[unlikely]]
        damaged(PastTheEnd);
    return u24(m_data + offset);
}

inline std::uint32_t IpLocator::u32At(std::int64_t offset) const {
    if (offset < 0 || offset + 4 > m_size) [[unlikely]]
        damaged(PastTheEnd);
    return u32(m_data + offset);
}

inline void IpLocator::readIndexRecord(std::int64_t n) {
    const std::int64_t at = m_firstStartIp + 7 * n;
    m_startIp = u32At(at);
    m_endIpOff = u24At(at + 4);
}

inline void IpLocator::readEndRecord() {
    m_endIp = u32At(m_endIpOff);
    m_countryFlag = byteAt(m_endIpOff + 4);
}

bool IpLocator::refreshTexts() {
    m_texts = m_database->texts(m_placeholder, &m_generation);
    return m_texts != nullptr;
}

int IpLocator::lookUp(const QString& address) {
    const auto ip = addressToNumber(address);
    if (!ip)
        return Found;
    // The mapping and text cache of the last lookup serve until the file is due
    // to be looked at again or has been seen to change.
    if ((!m_texts || !m_database->unchangedSince(m_generation)) && !refreshTexts())
        return Found;
    m_data = m_texts->file().data();
    m_size = m_texts->file().size();
    m_uncached.reset();
    try {
        m_firstStartIp = u32At(0);
        const std::int64_t lastStartIp = u32At(4);
        const std::int64_t difference = lastStartIp - m_firstStartIp;
        // Rounded down, also for a header whose last record lies before its first.
        m_recordCount = difference >= 0 ? difference / 7 : -((-difference + 6) / 7);
        if (m_recordCount <= 1) {
            m_country = &unknownText();
            m_data = nullptr;
            return EmptyDatabase;
        }

        // The bisection reads records 0 to recordCount - 1; check once that
        // they all lie inside the file, then read them directly.
        if (m_firstStartIp + 7 * m_recordCount > m_size)
            damaged("the index runs past the end of the file");
        const std::uint8_t* const index = m_data + m_firstStartIp;
        std::int64_t lo = 0;
        std::int64_t hi = m_recordCount;
        while (lo < hi - 1) {
            const std::int64_t mid = (lo + hi) / 2;
            const std::uint32_t startIp = u32(index + 7 * mid);
            if (*ip == startIp) {
                lo = mid;
                break;
            }
            if (*ip > startIp)
                lo = mid;
            else
                hi = mid;
        }
        readIndexRecord(lo);
        readEndRecord();
        const int code = m_startIp <= *ip && *ip <= m_endIp ? Found : NotInRange;

        readLocation(*ip);
        m_country = m_nextCountry;
        m_area = m_nextArea;
        if (m_uncached)
            m_results = std::move(m_uncached);
        else if (m_results.get() != m_texts.get())
            m_results = m_texts;
        m_data = nullptr;
        return code;
    } catch (const DamagedFile& damage) {
        m_data = nullptr;
        m_uncached.reset();
        // Reported once per mapping, as a damaged file may fail lookup after lookup.
        if (m_texts->firstDamageReport())
            qCWarning(lcIpLocation).nospace() << "IP database " << m_database->path() << " is damaged (" << damage.what
                                              << "); lookups that meet the damage give no area";
        return Found;
    }
}

IpLocator::Text IpLocator::readArea(std::int64_t offset, Slot slot) {
    std::int64_t next = offset + 1;
    for (int hops = 0;; ++hops) {
        const std::uint8_t mode = byteAt(offset);
        if (mode != 1 && mode != 2)
            break;
        if (hops == MaxRedirects)
            damaged("a chain of redirects does not end");
        const std::int64_t target = u24At(offset + 1);
        next = offset + 4;
        if (mode == 2) {
            m_countryFlag = 2;
            m_endIpOff = offset - 4;
        }
        offset = target;
    }
    if (offset < FirstTextOffset)
        return Text{&emptyText(), next};
    return textAt(offset, slot);
}

// The finished text at offset: from the cache, or decoded and put there.
IpLocator::Text IpLocator::textAt(std::int64_t offset, Slot slot) {
    if (const auto cached = m_texts->find(offset))
        return *cached;
    QString decoded;
    const std::int64_t next = readText(offset, decoded);
    finish(decoded);
    if (const auto stored = m_texts->insert(offset, next, std::move(decoded)))
        return *stored;
    if (!m_uncached)
        m_uncached = std::make_shared<Uncached>(Uncached{m_texts, {}});
    QString& kept = m_uncached->text[slot];
    kept = std::move(decoded);
    return Text{&kept, next};
}

std::int64_t IpLocator::readText(std::int64_t offset, QString& out) const {
    if (offset < 0 || offset >= m_size)
        damaged(PastTheEnd);
    const std::uint8_t* const begin = m_data + offset;
    const std::uint8_t* const fileEnd = m_data + m_size;
    const std::uint8_t* p = begin;
    // A byte of 128 or more takes the next byte with it, even a zero byte.
    while (true) {
        if (p >= fileEnd)
            damaged("a text runs off the end of the file");
        if (*p == 0)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (p + 1 >= fileEnd)
            break; // a lead byte at the very end of the file ends the text
        p += 2;
    }
    GbkText::append(out, begin, p);
    return p < fileEnd ? (p - m_data) + 1 : m_size;
}

void IpLocator::readLocation(std::uint32_t ip) {
    const std::uint8_t m = m_countryFlag;
    Text country = readArea(m_endIpOff + 4, CountrySlot);
    Text local{};
    if (m == 1 || m == 2) {
        if (m_countryFlag == 1) {
            local = readArea(country.next, AreaSlot);
            if (ip >= DescriptionFirstIp && ip <= DescriptionLastIp) {
                // The database's own description record.
                local = readArea(m_endIpOff + 21, AreaSlot);
                country = readArea(m_endIpOff + 12, CountrySlot);
            }
        } else {
            local = readArea(m_endIpOff + 8, AreaSlot);
        }
    } else {
        local = readArea(country.next, AreaSlot);
    }
    m_nextCountry = country.text;
    m_nextArea = local.text;
}

// Trims blanks; a text holding the publisher's placeholder (which may carry
// blanks of its own, so it is looked for before trimming) reads as unknown.
void IpLocator::finish(QString& text) const {
    if (!m_placeholder.isEmpty() && text.size() >= m_placeholder.size() && text.contains(m_placeholder)) {
        text = unknownText();
        return;
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    qsizetype begin = 0;
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    if (begin > 0)
        text.remove(0, begin);
}

} // namespace movari
