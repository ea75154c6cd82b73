/*
 * Converts text to and from GBK bytes, falling back to Latin-1 when no GBK converter is available,
 * and gives each UTF-16 unit its GBK code as a signed 16-bit number.
 */
#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace movari {

QByteArray toGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString fromGbk(const QByteArray& bytes) {
    QStringDecoder decoder("GBK");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

std::vector<std::int16_t> gbkCodes(const QString& text) {
    std::vector<std::int16_t> codes;
    codes.reserve(size_t(text.size()));
    // Stateless, so each character is encoded on its own with nothing carried over between calls.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    for (const QChar ch : text) {
        const ushort unit = ch.unicode();
        if (unit < 0x80) {
            codes.push_back(std::int16_t(unit));
            continue;
        }
        QByteArray bytes;
        // A surrogate half cannot be encoded alone, so each half of a character beyond the BMP
        // yields '?'.
        if (!ch.isSurrogate() && encoder.isValid()) {
            bytes = encoder.encode(QStringView(&ch, 1));
            if (encoder.hasError()) {
                // resetState() leaves the error flag set, which would turn every
                // later character into "?": start over with a fresh encoder.
                encoder = QStringEncoder("GBK", QStringConverter::Flag::Stateless);
                bytes.clear();
            }
        }
        // Example: bytes 0xB0 0xA1 give 0xB0A1 = 45217, which as int16 is -20319.
        if (bytes.size() == 1)
            codes.push_back(std::int16_t(std::uint8_t(bytes[0])));
        else if (bytes.size() == 2)
            codes.push_back(std::int16_t(std::uint16_t(std::uint8_t(bytes[0]) << 8 | std::uint8_t(bytes[1]))));
        else
            codes.push_back(std::int16_t('?'));
    }
    return codes;
}

} // namespace movari
