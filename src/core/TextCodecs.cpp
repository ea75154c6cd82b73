#include "TextCodecs.h"

#include "Gbk.h"

namespace movari {

namespace {

QString hexGroups(const QString& text, std::uint8_t key) {
    QString out;
    const auto codes = gbkCodes(text);
    out.reserve(qsizetype(codes.size()) * 4);
    for (const std::int16_t code : codes) {
        const auto mixed = std::uint16_t(std::uint16_t(code) ^ key);
        const QString group = QString::number(mixed, 16).toUpper();
        if (group.size() != 4)
            out += QLatin1String("00");
        out += group;
    }
    return out;
}

} // namespace

QString ly_jiami(const QString& text, std::uint8_t key) {
    return hexGroups(text, key);
}

QString XorHex(const QString& text, std::uint8_t key) {
    return hexGroups(text, key);
}

} // namespace movari
