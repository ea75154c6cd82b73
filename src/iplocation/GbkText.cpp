#include "GbkText.h"

#include "core/Gbk.h"

#include <array>
#include <mutex>

namespace movari {

namespace {

constexpr char16_t Unmapped = 0xFFFD;

bool isGbkTrail(int trail) {
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

char16_t decodeOnePair(std::uint8_t lead, std::uint8_t trail) {
    const char bytes[2] = {char(lead), char(trail)};
    const QString text = fromGbk(QByteArray(bytes, 2));
    return text.size() == 1 ? char16_t(text.at(0).unicode()) : Unmapped;
}

// Rows of 256 characters per lead byte 128..255, filled one row at a time on
// first use of that lead byte.
class PairTable {
public:
    char16_t at(std::uint8_t lead, std::uint8_t trail) {
        const int row = lead - 0x80;
        std::call_once(m_rowOnce[row], [this, lead, row] { fill(lead, m_rows[row]); });
        return m_rows[row][trail];
    }

private:
    static void fill(std::uint8_t lead, std::array<char16_t, 256>& row) {
        row.fill(Unmapped);
        if (lead < 0x81 || lead > 0xFE)
            return;
        // Decode every well-formed pair of the row in one call; when the
        // converter answers one character per pair they line up, otherwise
        // decode the row pair by pair.
        QByteArray bytes;
        int pairs = 0;
        for (int trail = 0; trail < 256; ++trail) {
            if (!isGbkTrail(trail))
                continue;
            bytes.append(char(lead));
            bytes.append(char(trail));
            ++pairs;
        }
        const QString text = fromGbk(bytes);
        const bool aligned = text.size() == pairs;
        int i = 0;
        for (int trail = 0; trail < 256; ++trail) {
            if (!isGbkTrail(trail))
                continue;
            row[trail] = aligned ? char16_t(text.at(i).unicode()) : decodeOnePair(lead, std::uint8_t(trail));
            ++i;
        }
    }

    std::array<std::once_flag, 128> m_rowOnce;
    std::array<std::array<char16_t, 256>, 128> m_rows{};
};

PairTable& table() {
    static PairTable t;
    return t;
}

} // namespace

char16_t GbkText::pair(std::uint8_t lead, std::uint8_t trail) {
    return table().at(lead, trail);
}

void GbkText::append(QString& out, const std::uint8_t* begin, const std::uint8_t* end) {
    const qsizetype start = out.size();
    out.resize(start + (end - begin));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* const first = dst;
    PairTable& t = table();
    for (const std::uint8_t* p = begin; p < end;) {
        if (*p < 0x80) {
            *dst++ = *p++;
        } else if (p + 1 < end) {
            *dst++ = t.at(p[0], p[1]);
            p += 2;
        } else {
            break;
        }
    }
    out.resize(start + (dst - first));
}

} // namespace movari
