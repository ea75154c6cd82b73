#pragma once

#include <QByteArrayView>
#include <QString>

namespace movari {

// The client's one family of text escaping, for text that goes into JSON or
// into a script. Every form escapes quote, backslash, control characters,
// U+2028/U+2029 (which script parsers take as line ends) and broken surrogate
// halves, so the result is valid JSON or script whatever the text holds.

// JSON string contents, without the quotes: quote, backslash and control
// characters as JSON writes them ("\n", "\u001f"), U+2028/U+2029 and broken
// surrogate halves as "\uXXXX". Used to build JSON results.
QString jsonEscape(const QString& text);
// The text as a whole JSON string, quotes included: '"' + jsonEscape(text) + '"'.
QString jsonQuoted(const QString& text);

// JavaScript string literal, single quotes included, inert inside a <script>
// element too ("<" is written "\x3C"). A double quote is left as it is: JSON
// answers are full of them. Used to build scripts for the page.
QString jsStringLiteral(const QString& text);

// The same JSON string escaping done on UTF-8 bytes, so that column values go
// from the database engine into a result without a round trip through QString
// (the record lists of the store). It scans eight bytes at a time while none
// needs a closer look. Other bytes are copied as they are, including bytes that
// are not valid UTF-8; the decoding of the whole result turns those into U+FFFD.
class JsonStringEscape {
public:
    // The size of utf8 once escaped; equal to utf8.size() when nothing needs escaping.
    static qsizetype escapedSize(QByteArrayView utf8);
    // Writes utf8 escaped at out, which has room for escapedSize(utf8) bytes;
    // returns the end of what was written.
    static char* write(char* out, QByteArrayView utf8);
};

} // namespace movari
