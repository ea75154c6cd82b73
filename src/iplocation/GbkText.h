#pragma once

#include <QString>

#include <cstdint>

namespace movari {

// Decodes texts of the IP database: a byte below 128 is one character, a byte
// of 128 or more forms one character with the byte after it, as code page 936
// has it (a pair that code page does not map gives U+FFFD). The 32768 pairs are
// decoded once through fromGbk into a table, so a lookup decodes without
// creating a converter.
class GbkText {
public:
    // The character of the pair lead, trail (lead >= 128).
    static char16_t pair(std::uint8_t lead, std::uint8_t trail);
    // Appends the decoding of bytes [begin, end) to out. A lead byte as the last
    // byte of the range is dropped.
    static void append(QString& out, const std::uint8_t* begin, const std::uint8_t* end);
};

} // namespace movari
