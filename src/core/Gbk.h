#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace movari {

// GBK (code page 936) is the narrow code page of every file and of every code
// computed per character, as on the agents' Windows machines.
QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);

// The narrow code of each UTF-16 unit of the text, as a signed 16-bit number:
// a single-byte character gives its byte (0..255), a double-byte character gives
// lead * 256 + trail, which is negative because GBK lead bytes are 0x81..0xFE.
// A unit that GBK cannot express counts as "?".
std::vector<std::int16_t> gbkCodes(const QString& text);

} // namespace movari
