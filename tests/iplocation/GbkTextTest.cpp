#include "iplocation/GbkText.h"
#include "core/Gbk.h"

#include <gtest/gtest.h>

using movari::GbkText;

// The table is filled a row at a time; every pair must read as code page 936
// decodes that pair alone. 0x80 and 0xFF lead no pair in that code page.
TEST(GbkText, EveryPairDecodesAsTheCodePageDoes) {
    int mismatches = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            const QString alone = movari::fromGbk(QByteArray(bytes, 2));
            const bool lead936 = lead >= 0x81 && lead <= 0xFE;
            const char16_t expected = lead936 && alone.size() == 1 ? char16_t(alone.at(0).unicode()) : char16_t(0xFFFD);
            if (GbkText::pair(std::uint8_t(lead), std::uint8_t(trail)) != expected && ++mismatches < 5)
                ADD_FAILURE() << std::hex << lead << " " << trail;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(GbkText, AppendsSingleBytesAndPairs) {
    const QByteArray bytes = "IP " + movari::toGbk(QStringLiteral("数据库")) + " v2";
    QString out = QStringLiteral(">");
    GbkText::append(out, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size());
    EXPECT_EQ(out, QStringLiteral(">IP 数据库 v2"));

    // A lead byte closing the range has no partner and is dropped.
    const QByteArray cut = movari::toGbk(QStringLiteral("网")) + '\xB1';
    QString tail;
    GbkText::append(tail, reinterpret_cast<const std::uint8_t*>(cut.constData()),
                    reinterpret_cast<const std::uint8_t*>(cut.constData()) + cut.size());
    EXPECT_EQ(tail, QStringLiteral("网"));
}
