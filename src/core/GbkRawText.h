#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace movari {

// Text of a GBK file together with the bytes each character came from, so that
// the parts of a file that are not edited are written back exactly as they were
// read, bytes that are not valid GBK included (each such byte reads as U+FFFD).
// Only the text that an edit puts in is encoded anew.
class GbkRawText {
public:
    GbkRawText() = default;

    // Decodes the bytes, keeping them.
    static GbkRawText fromBytes(const QByteArray& bytes);
    // New text: encoded to GBK (characters GBK lacks become "?").
    static GbkRawText fromText(const QString& text);

    const QString& text() const { return m_text; }
    const QByteArray& bytes() const { return m_bytes; }
    qsizetype size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Characters [position, position + length) with their bytes; length -1: to the end.
    GbkRawText mid(qsizetype position, qsizetype length = -1) const;
    GbkRawText left(qsizetype length) const { return mid(0, length); }

    GbkRawText& append(const GbkRawText& other);
    GbkRawText& append(const QString& text) { return append(fromText(text)); }

    // The characters [position, position + length) replaced by the new text.
    GbkRawText replaced(qsizetype position, qsizetype length, const QString& with) const;

    // Pieces between the separator characters, with their bytes.
    QList<GbkRawText> split(QChar separator) const;

    bool operator==(const GbkRawText& other) const { return m_bytes == other.m_bytes; }

private:
    QString m_text;
    QByteArray m_bytes;
    // Byte offset of each character, and the byte count at the end (size() + 1
    // entries once there is any text).
    QList<qsizetype> m_offsets;

    qsizetype offsetOf(qsizetype position) const;
};

} // namespace movari
