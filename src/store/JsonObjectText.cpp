#include "store/JsonObjectText.h"

#include "core/JsonReader.h"

namespace movari {

namespace {

// True when UTF-8 text holds a character that JSON strings must escape: a
// control character, a quote, a backslash, or U+2028/U+2029 (E2 80 A8/A9),
// which script parsers take as line ends.
bool needsEscape(QByteArrayView utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = bytes[i];
        if (c < 0x20 || c == '"' || c == '\\')
            return true;
        if (c == 0xE2 && i + 2 < n && bytes[i + 1] == 0x80 && (bytes[i + 2] == 0xA8 || bytes[i + 2] == 0xA9))
            return true;
    }
    return false;
}

} // namespace

JsonObjectText& JsonObjectText::add(const char* key, const QString& value) {
    startPair(key);
    m_pairs += '"';
    m_pairs += jsonEscape(value).toUtf8();
    m_pairs += '"';
    return *this;
}

JsonObjectText& JsonObjectText::add(const char* key, QByteArrayView utf8) {
    startPair(key);
    m_pairs += '"';
    if (needsEscape(utf8))
        m_pairs += jsonEscape(QString::fromUtf8(utf8)).toUtf8();
    else
        m_pairs += utf8;
    m_pairs += '"';
    return *this;
}

JsonObjectText& JsonObjectText::addRaw(const char* key, const QString& value) {
    startPair(key);
    m_pairs += value.toUtf8();
    return *this;
}

QString JsonObjectText::text() const {
    QString out;
    out.reserve(m_pairs.size() + 2);
    out += QLatin1Char('{');
    out += QString::fromUtf8(m_pairs);
    out += QLatin1Char('}');
    return out;
}

void JsonObjectText::appendTo(QByteArray& out) const {
    out += '{';
    out += m_pairs;
    out += '}';
}

void JsonObjectText::startPair(const char* key) {
    if (m_pairs.isEmpty())
        m_pairs.reserve(512);
    else
        m_pairs += ',';
    // Keys are fixed names of the record classes and need no escaping.
    m_pairs += '"';
    m_pairs += key;
    m_pairs += "\":";
}

} // namespace movari
