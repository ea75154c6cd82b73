#pragma once

#include <QString>

#include <cstdint>

namespace movari {

// Password encoding of the sign-in request: each character's narrow code
// (GBK, one signed 16-bit code for a double-byte character) XOR the key, in
// upper-case hex; four-digit groups stand as they are, any other group gets
// "00" in front.
QString ly_jiami(const QString& text, std::uint8_t key);

// Relay-server value scrambling: the same per-character rule as ly_jiami. A
// negative result is written as its four 16-bit hex digits.
QString XorHex(const QString& text, std::uint8_t key);

} // namespace movari
