/*
 * Decodes GBK bytes character by character, recording each character's starting byte, so mid,
 * append, replaced and split can cut and join text, bytes and offsets together and write unedited
 * bytes back as read.
 */
#include "GbkRawText.h"

#include "Gbk.h"

#include <QStringDecoder>

#include <cstdint>

namespace movari {

namespace {

constexpr char16_t Replacement = 0xFFFD;

// The one character that the bytes decode to, or U+FFFD when they are not
// exactly one valid GBK character. (The decoder's error flag stays set after
// resetState(), so the output itself is what tells.)
char16_t decodeOne(QStringDecoder& decoder, const char* bytes, qsizetype count) {
    const QString text = decoder.decode(QByteArrayView(bytes, count));
    decoder.resetState();
    // Anything other than exactly one character, such as the output for a lone lead byte, counts
    // as not one valid character.
    if (text.size() != 1)
        return Replacement;
    return text.at(0).unicode();
}

} // namespace

GbkRawText GbkRawText::fromBytes(const QByteArray& bytes) {
    GbkRawText result;
    result.m_bytes = bytes;
    result.m_text.reserve(bytes.size());
    result.m_offsets.reserve(bytes.size() + 1);
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        result.m_offsets.push_back(at);
        const auto byte = std::uint8_t(data[at]);
        // ASCII bytes, and every byte when GBK is unavailable, become the character with the same
        // code.
        if (byte < 0x80 || !decoder.isValid()) {
            result.m_text += QChar(char16_t(byte));
            ++at;
            continue;
        }
        // 0x80 and 0xFF stand alone; any other high byte leads a pair.
        char16_t ch = decodeOne(decoder, data + at, 1);
        qsizetype used = 1;
        // Only when the single byte fails and a second byte exists is the pair tried; if it fails
        // too, the first byte alone becomes U+FFFD.
        if (ch == Replacement && at + 1 < size) {
            ch = decodeOne(decoder, data + at, 2);
            used = ch == Replacement ? 1 : 2;
        }
        result.m_text += QChar(ch);
        at += used;
    }
    result.m_offsets.push_back(size);
    return result;
}

GbkRawText GbkRawText::fromText(const QString& text) {
    return fromBytes(toGbk(text));
}

qsizetype GbkRawText::offsetOf(qsizetype position) const {
    if (m_offsets.isEmpty())
        return 0;
    return m_offsets.at(qBound<qsizetype>(0, position, m_text.size()));
}

GbkRawText GbkRawText::mid(qsizetype position, qsizetype length) const {
    const qsizetype begin = qBound<qsizetype>(0, position, m_text.size());
    // Example: on 10 characters, mid(8, 5) clamps to [8, 10) and mid(12) gives an empty piece.
    const qsizetype end = length < 0 ? m_text.size() : qBound<qsizetype>(begin, begin + length, m_text.size());
    GbkRawText result;
    result.m_text = m_text.mid(begin, end - begin);
    const qsizetype byteBegin = offsetOf(begin);
    result.m_bytes = m_bytes.mid(byteBegin, offsetOf(end) - byteBegin);
    result.m_offsets.reserve(end - begin + 1);
    for (qsizetype i = begin; i <= end; ++i)
        result.m_offsets.push_back(offsetOf(i) - byteBegin);
    return result;
}

GbkRawText& GbkRawText::append(const GbkRawText& other) {
    if (other.m_bytes.isEmpty())
        return *this;
    const qsizetype base = m_bytes.size();
    // This text's end entry equals base, which is where other's first entry maps to, so it is
    // dropped; e.g. [0,1,2] plus [0,2] becomes [0,1,2,4].
    if (!m_offsets.isEmpty())
        m_offsets.removeLast();
    for (const qsizetype offset : other.m_offsets)
        m_offsets.push_back(base + offset);
    m_text += other.m_text;
    m_bytes += other.m_bytes;
    return *this;
}

GbkRawText GbkRawText::replaced(qsizetype position, qsizetype length, const QString& with) const {
    // The kept parts carry their original bytes; only the inserted text is encoded.
    GbkRawText result = left(position);
    result.append(with);
    result.append(mid(position + length));
    return result;
}

QList<GbkRawText> GbkRawText::split(QChar separator) const {
    QList<GbkRawText> pieces;
    qsizetype start = 0;
    for (;;) {
        // Separators are found in the decoded text; e.g. "a,,b" gives "a", "" and "b", and text
        // without one gives a single piece.
        const qsizetype at = m_text.indexOf(separator, start);
        if (at < 0) {
            pieces.push_back(mid(start));
            return pieces;
        }
        pieces.push_back(mid(start, at - start));
        start = at + 1;
    }
}

} // namespace movari
