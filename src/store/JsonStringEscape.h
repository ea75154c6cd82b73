#pragma once

#include <QByteArrayView>

namespace movari {

// JSON string escaping done on UTF-8 bytes, so that column values go from the
// engine into a result without a round trip through QString. The escapes are
// those of jsonEscape(): quote, backslash, control characters and U+2028/U+2029,
// which script parsers take as line ends. Other bytes are copied as they are,
// including bytes that are not valid UTF-8; the decoding of the whole result
// turns those into U+FFFD.
class JsonStringEscape {
public:
    // The size of utf8 once escaped; equal to utf8.size() when nothing needs escaping.
    static qsizetype escapedSize(QByteArrayView utf8);
    // Writes utf8 escaped at out, which has room for escapedSize(utf8) bytes;
    // returns the end of what was written.
    static char* write(char* out, QByteArrayView utf8);
};

} // namespace movari
