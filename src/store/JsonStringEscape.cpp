#include "store/JsonStringEscape.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace movari {

namespace {

// Marks the first byte of U+2028/U+2029 (E2 80 A8/A9), which needs a look ahead.
constexpr std::uint8_t LineSeparatorLead = 0xFF;

// Bytes that escaping adds for each input byte: 1 for the two-character
// escapes, 5 for "\u00XX", 0 for bytes copied as they are.
constexpr std::array<std::uint8_t, 256> makeExtraBytes() {
    std::array<std::uint8_t, 256> extra{};
    for (int c = 0; c < 0x20; ++c)
        extra[c] = 5;
    for (unsigned char c : {'"', '\\', '\n', '\r', '\t', '\b', '\f'})
        extra[c] = 1;
    extra[0xE2] = LineSeparatorLead;
    return extra;
}

constexpr std::array<std::uint8_t, 256> ExtraBytes = makeExtraBytes();

bool isLineSeparator(const unsigned char* p, const unsigned char* end) {
    return end - p >= 3 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}

// True when one of the eight bytes at p is a control character, a quote, a
// backslash or 0xE2 (a possible U+2028/U+2029). Uses the exact "has a zero
// byte" and "has a byte below n" tests on a 64-bit word.
bool mayNeedEscape(const unsigned char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    const auto hasZero = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below = (v - ones * 0x20) & ~v & highs;
    return (below | hasZero(v ^ (ones * '"')) | hasZero(v ^ (ones * '\\')) | hasZero(v ^ (ones * 0xE2))) != 0;
}

char* writeUnicodeEscape(char* out, unsigned code) {
    static const char hex[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'u';
    *out++ = hex[(code >> 12) & 0xF];
    *out++ = hex[(code >> 8) & 0xF];
    *out++ = hex[(code >> 4) & 0xF];
    *out++ = hex[code & 0xF];
    return out;
}

// The escape of an ASCII byte that needs one.
char* writeEscape(char* out, unsigned char c) {
    *out++ = '\\';
    switch (c) {
    case '"':
    case '\\':
        *out++ = char(c);
        return out;
    case '\n':
        *out++ = 'n';
        return out;
    case '\r':
        *out++ = 'r';
        return out;
    case '\t':
        *out++ = 't';
        return out;
    case '\b':
        *out++ = 'b';
        return out;
    case '\f':
        *out++ = 'f';
        return out;
    default:
        return writeUnicodeEscape(out - 1, c);
    }
}

} // namespace

qsizetype JsonStringEscape::escapedSize(QByteArrayView utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    qsizetype extra = 0;
    for (; p < end; ++p) {
        while (end - p >= 8 && !mayNeedEscape(p))
            p += 8;
        if (p == end)
            break;
        const std::uint8_t add = ExtraBytes[*p];
        if (add == 0)
            continue;
        if (add != LineSeparatorLead) {
            extra += add;
        } else if (isLineSeparator(p, end)) {
            extra += 3; // three bytes become "\u2028"
            p += 2;
        }
    }
    return utf8.size() + extra;
}

char* JsonStringEscape::write(char* out, QByteArrayView utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    // Bytes are copied as they are scanned: eight at a time while none of
    // them needs a closer look, otherwise one by one up to the next escape.
    for (;;) {
        while (end - p >= 8 && !mayNeedEscape(p)) {
            std::memcpy(out, p, 8);
            out += 8;
            p += 8;
        }
        const auto* stop = end - p > 8 ? p + 8 : end;
        while (p < stop && ExtraBytes[*p] == 0)
            *out++ = char(*p++);
        if (p == end)
            return out;
        if (p == stop)
            continue;
        const unsigned char c = *p;
        if (ExtraBytes[c] != LineSeparatorLead) {
            out = writeEscape(out, c);
            ++p;
        } else if (isLineSeparator(p, end)) {
            out = writeUnicodeEscape(out, p[2] == 0xA8 ? 0x2028 : 0x2029);
            p += 3;
        } else {
            *out++ = char(c);
            ++p;
        }
    }
}

} // namespace movari
