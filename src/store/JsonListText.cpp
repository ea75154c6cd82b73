/*
 * Out-of-line growth and writes of the record list: room() calls grow() when it runs short, add()
 * falls back to addMeasured(), and append() copies an object that is already built.
 */
#include "store/JsonListText.h"

#include <algorithm>

namespace movari {

namespace {
// First allocation: a page of twenty records of a few hundred bytes each.
constexpr qsizetype InitialRoom = 8192;
} // namespace

char* JsonListText::grow(qsizetype n) {
    // Capacity 8192, size 8100 and n 300 give max(16384, 8400, 8192) = 16384 bytes.
    m_buffer.resize(std::max({m_capacity * 2, m_size + n, InitialRoom}));
    // Resizing may move the bytes, so the pointer is read again.
    m_data = m_buffer.data();
    m_capacity = m_buffer.size();
    return m_data + m_size;
}

void JsonListText::addMeasured(QByteArrayView key, QByteArrayView utf8) {
    // ',' '"' key '"' ':' '"' value '"'
    char* out = writeKey(room(key.size() + JsonStringEscape::escapedSize(utf8) + 6), key);
    *out++ = '"';
    out = JsonStringEscape::write(out, utf8);
    *out++ = '"';
    m_size = out - m_data;
}

void JsonListText::append(const JsonObjectText& object) {
    QByteArray bytes;
    object.appendTo(bytes);
    char* out = room(bytes.size() + 1);
    *out = ',';
    // The comma is kept only after an earlier object.
    out += m_size > 0 ? 1 : 0;
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    m_size = out + bytes.size() - m_data;
}

} // namespace movari
