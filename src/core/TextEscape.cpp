#include "core/TextEscape.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace movari {

namespace {

// "\uXXXX" for a UTF-16 unit, written at out; returns the end.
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

} // namespace

// --- text (UTF-16) ---

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void appendUnicodeEscape(QString& out, char16_t c) {
    char escape[6];
    writeUnicodeEscape(escape, c);
    out.append(QLatin1String(escape, 6));
}

// True when the UTF-16 unit at i is half of a broken surrogate pair.
bool isLoneSurrogate(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (isHighSurrogate(c))
        return i + 1 >= text.size() || !isLowSurrogate(text[i + 1].unicode());
    if (isLowSurrogate(c))
        return i == 0 || !isHighSurrogate(text[i - 1].unicode());
    return false;
}

// Copies text into out, runs of characters that need no escape in one piece;
// escape(out, c) writes the escape of a character for which needs(c) holds and
// returns false when the character is to be copied after all.
template <typename Needs, typename Escape> void escapeInto(QString& out, QStringView text, Needs needs, Escape escape) {
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needs(c))
            continue;
        if (!escape(out, c, i, runStart))
            continue;
        runStart = i + 1;
    }
    out.append(text.mid(runStart));
}

// Flushes the pending run [runStart, i) before an escape is written.
void flushRun(QString& out, QStringView text, qsizetype i, qsizetype runStart) {
    out.append(text.mid(runStart, i - runStart));
}

// Appends the JSON escaping of text to out.
void appendJsonEscaped(QString& out, QStringView view) {
    const auto needs = [](char16_t c) {
        return c < 0x20 || c == u'"' || c == u'\\' || c == 0x2028 || c == 0x2029 || (c & 0xF800) == 0xD800;
    };
    escapeInto(out, view, needs, [&](QString& o, char16_t c, qsizetype i, qsizetype runStart) {
        // Valid surrogate pairs stay as they are.
        if ((c & 0xF800) == 0xD800 && !isLoneSurrogate(view, i))
            return false;
        flushRun(o, view, i, runStart);
        switch (c) {
        case u'"':
            o.append(QLatin1String("\\\""));
            break;
        case u'\\':
            o.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            o.append(QLatin1String("\\n"));
            break;
        case u'\r':
            o.append(QLatin1String("\\r"));
            break;
        case u'\t':
            o.append(QLatin1String("\\t"));
            break;
        case u'\b':
            o.append(QLatin1String("\\b"));
            break;
        case u'\f':
            o.append(QLatin1String("\\f"));
            break;
        default:
            // Other control characters, the script line separators and
            // broken surrogate halves, so the result is valid JSON and script.
            appendUnicodeEscape(o, c);
        }
        return true;
    });
}

} // namespace

QString jsonEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    appendJsonEscaped(out, text);
    return out;
}

QString jsonQuoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 18);
    out.append(QLatin1Char('"'));
    appendJsonEscaped(out, text);
    out.append(QLatin1Char('"'));
    return out;
}

QString jsStringLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    out.append(QLatin1Char('\''));
    const QStringView view(text);
    // Inside single quotes a double quote needs no escape; JSON answers are full of them.
    const auto needs = [](char16_t c) {
        if (c < 0x80)
            return c < 0x20 || c == u'\'' || c == u'\\' || c == u'<' || c == 0x7F;
        return c == 0x2028 || c == 0x2029 || (c & 0xF800) == 0xD800;
    };
    escapeInto(out, view, needs, [&](QString& o, char16_t c, qsizetype i, qsizetype runStart) {
        if ((c & 0xF800) == 0xD800 && !isLoneSurrogate(view, i))
            return false;
        flushRun(o, view, i, runStart);
        switch (c) {
        case u'\'':
            o.append(QLatin1String("\\'"));
            break;
        case u'\\':
            o.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            o.append(QLatin1String("\\n"));
            break;
        case u'\r':
            o.append(QLatin1String("\\r"));
            break;
        case u'\t':
            o.append(QLatin1String("\\t"));
            break;
        case u'<':
            // "</script" and "<!--" must not appear when the script sits in a page.
            o.append(QLatin1String("\\x3C"));
            break;
        default:
            appendUnicodeEscape(o, c);
        }
        return true;
    });
    out.append(QLatin1Char('\''));
    return out;
}

// --- UTF-8 bytes ---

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
