/*
 * Builds one object's pairs in a UTF-8 byte array. Each add starts a pair with startPair, which
 * writes the comma and the quoted key, and then writes the value. text() and appendTo() add the
 * braces.
 */
#include "store/JsonObjectText.h"

#include "core/TextEscape.h"

namespace movari {

JsonObjectText& JsonObjectText::add(const char* key, const QString& value) {
    startPair(key);
    m_pairs += '"';
    m_pairs += jsonEscape(value).toUtf8();
    m_pairs += '"';
    return *this;
}

JsonObjectText& JsonObjectText::add(const char* key, QByteArrayView utf8) {
    startPair(key);
    const qsizetype escaped = JsonStringEscape::escapedSize(utf8);
    const qsizetype start = m_pairs.size();
    // The array grows by exactly escapedSize plus two quotes, so write() fills the new bytes and
    // the closing quote lands on the last one.
    m_pairs.resize(start + escaped + 2);
    char* out = m_pairs.data() + start;
    *out++ = '"';
    out = JsonStringEscape::write(out, utf8);
    *out = '"';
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
    // The first pair reserves 512 bytes and takes no leading comma.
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
