#include "core/TextCodecs.h"
#include "core/Gbk.h"

#include <gtest/gtest.h>

using namespace movari;

namespace {

struct CodecCase {
    const char* name;
    QString text;
    int key;
    QString expected;
};

class HexCodecs : public ::testing::TestWithParam<CodecCase> {};

TEST_P(HexCodecs, LyJiamiAndXorHexAgree) {
    const CodecCase& c = GetParam();
    EXPECT_EQ(ly_jiami(c.text, std::uint8_t(c.key)), c.expected);
    EXPECT_EQ(XorHex(c.text, std::uint8_t(c.key)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexCodecs,
    ::testing::Values(CodecCase{"empty", QString(), 0x5A, QString()},
                      // 'a' 0x61 ^ 0x5A = 0x3B: two digits get "00" in front.
                      CodecCase{"ascii_two_digits", QStringLiteral("a"), 0x5A, QStringLiteral("003B")},
                      // 0x05 ^ 0 = 5: one digit also gets "00" in front, giving three characters.
                      CodecCase{"one_digit_group", QString(QChar(5)), 0, QStringLiteral("005")},
                      CodecCase{"zero_result", QStringLiteral("Z"), 0x5A, QStringLiteral("000")},
                      // GBK D6D0 is one signed 16-bit code; XOR keeps it negative: four digits.
                      CodecCase{"gbk_double_byte", QStringLiteral("中"), 0, QStringLiteral("D6D0")},
                      CodecCase{"gbk_double_byte_keyed", QStringLiteral("中"), 0x5A, QStringLiteral("D68A")},
                      CodecCase{"one_group_per_character", QStringLiteral("a中1"), 0x01,
                                QStringLiteral("0060D6D10030")},
                      // No GBK code: counts as '?' (0x3F).
                      CodecCase{"unmappable", QStringLiteral("😀"), 0, QStringLiteral("003F003F")},
                      // A character GBK lacks does not spoil the ones after it.
                      CodecCase{"unmappable_then_gbk", QStringLiteral("ก中"), 0, QStringLiteral("003FD6D0")}),
    [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

TEST(Gbk, RoundTripsChineseText) {
    const QString text = QStringLiteral("最小化继续运行中,单击图标或F8打开!");
    const QByteArray bytes = toGbk(text);
    EXPECT_EQ(bytes.size(), 15 * 2 + 4); // 15 double-byte characters and ",F8!"
    EXPECT_EQ(fromGbk(bytes), text);
}

TEST(Gbk, CodesAreSignedForDoubleByteCharacters) {
    const auto codes = gbkCodes(QStringLiteral("A中"));
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], 0x41);
    EXPECT_EQ(codes[1], std::int16_t(0xD6D0));
    EXPECT_LT(codes[1], 0);
}

} // namespace
