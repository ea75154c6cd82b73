#pragma once

#include "core/TextEscape.h"
#include "store/JsonObjectText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>

namespace movari {

// A record list as the record classes return it: objects joined by commas,
// without enclosing brackets; no objects give empty text.
//
// Objects are written straight into one UTF-8 buffer, pair by pair:
// beginObject(), add() and addRaw() in key order, endObject(). Column values
// are copied from the engine's bytes (Statement::utf8) and escaped on the way;
// the whole list is decoded to text once, by text(). Keys are fixed names of
// the record classes and are written as they are.
class JsonListText {
public:
    void append(const JsonObjectText& object);

    void beginObject() {
        char* out = room(2);
        *out = ',';
        out += m_size > 0 ? 1 : 0;
        *out++ = '{';
        m_size = out - m_data;
        m_firstPair = true;
    }

    // A string value given as UTF-8. Inlined so that the fixed key is copied
    // as a constant.
    [[gnu::always_inline]] void add(QByteArrayView key, QByteArrayView utf8) {
        // Escaping makes at most six bytes of one ("\u001f"); values that
        // could outgrow the spare room take the measured way.
        if (m_capacity - m_size < key.size() + 6 * utf8.size() + 6) {
            addMeasured(key, utf8);
            return;
        }
        char* out = writeKey(m_data + m_size, key);
        *out++ = '"';
        if (!utf8.isEmpty())
            out = JsonStringEscape::write(out, utf8);
        *out++ = '"';
        m_size = out - m_data;
    }

    // A value written without quotes (a fixed number).
    void addRaw(QByteArrayView key, QByteArrayView utf8) {
        char* out = writeKey(room(key.size() + utf8.size() + 4), key);
        if (!utf8.isEmpty())
            std::memcpy(out, utf8.data(), size_t(utf8.size()));
        m_size = out + utf8.size() - m_data;
    }

    void endObject() {
        *room(1) = '}';
        ++m_size;
    }

    bool isEmpty() const { return m_size == 0; }
    QString text() const { return QString::fromUtf8(m_data, m_size); }

private:
    // Room for n more bytes; returns where they go.
    char* room(qsizetype n) { return m_capacity - m_size >= n ? m_data + m_size : grow(n); }
    char* grow(qsizetype n);
    void addMeasured(QByteArrayView key, QByteArrayView utf8);

    [[gnu::always_inline]] char* writeKey(char* out, QByteArrayView key) {
        *out = ',';
        out += m_firstPair ? 0 : 1;
        m_firstPair = false;
        *out++ = '"';
        std::memcpy(out, key.data(), size_t(key.size()));
        out += key.size();
        *out++ = '"';
        *out++ = ':';
        return out;
    }

    QByteArray m_buffer; // holds the bytes; m_data and m_capacity describe it
    char* m_data = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
    bool m_firstPair = true;
};

} // namespace movari
