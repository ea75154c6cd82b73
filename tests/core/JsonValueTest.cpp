// Parsed values (JsonValue): member reads, member order and number conversion.

#include "core/JsonReader.h"

#include <gtest/gtest.h>

#include <cmath>

using movari::JsonReader;
using movari::JsonValue;

namespace {

TEST(JsonValueTest, MemberReads) {
    // The reader accepts unquoted keys and single-quoted strings. text() gives a string member
    // without its quotes, a number as its digits, null as the word null, and an object as compact
    // JSON with quoted keys.
    const auto value = JsonReader::parse(QStringLiteral("{Tname:'VBWxUse', WbData:1, WbEle:'', n:null, o:{x:1}}"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->text(QStringLiteral("Tname")), QStringLiteral("VBWxUse"));
    EXPECT_EQ(value->text(QStringLiteral("WbData")), QStringLiteral("1"));
    EXPECT_EQ(value->text(QStringLiteral("WbEle")), QString());
    // An empty string is a present value: text() gives an empty QString, not std::nullopt. Only an
    // absent member gives nullopt.
    EXPECT_TRUE(value->text(QStringLiteral("WbEle")).has_value());
    EXPECT_EQ(value->text(QStringLiteral("n")), QStringLiteral("null"));
    EXPECT_EQ(value->text(QStringLiteral("o")), QStringLiteral("{\"x\":1}"));
    EXPECT_FALSE(value->text(QStringLiteral("Jcontrl")).has_value());
    EXPECT_FALSE(value->has(QStringLiteral("Jcontrl")));
    EXPECT_TRUE(value->member(QStringLiteral("Jcontrl")).isUndefined());
    // keys() follows the order of the source, not sorted order.
    EXPECT_EQ(value->keys(), QStringList({"Tname", "WbData", "WbEle", "n", "o"}));
    // Members of a non-object read as absent.
    const auto array = JsonReader::parse(QStringLiteral("[1]"));
    EXPECT_FALSE(array->text(QStringLiteral("0")).has_value());
}

TEST(JsonValueTest, LargeObjectsKeepOrderAndFindEveryMember) {
    QString text = QStringLiteral("{");
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("k%1:%1,").arg(i);
    // The trailing k7 repeats a key. The count stays at 100, and k7 keeps its first position
    // (index 7) while its text is the later value.
    text += QStringLiteral("k7:'again'}");
    const auto value = JsonReader::parse(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->keys().size(), 100);
    EXPECT_EQ(value->keys().at(7), QStringLiteral("k7"));
    EXPECT_EQ(value->text(QStringLiteral("k7")), QStringLiteral("again"));
    for (int i : {0, 12, 13, 99})
        EXPECT_EQ(value->text(QStringLiteral("k%1").arg(i)), QString::number(i));
}

TEST(JsonValueTest, NumbersReadAsScriptNumbers) {
    const struct {
        const char* input;
        double number;
    } cases[] = {{"'42'", 42}, {"' 7 '", 7},   {"''", 0},     {"true", 1},        {"null", 0},
                 {"3.5", 3.5}, {"'0x10'", 16}, {"'017'", 17}, {"'-007.5'", -7.5}, {"' -Infinity '", -INFINITY}};
    for (const auto& c : cases)
        EXPECT_EQ(JsonReader::parse(QString::fromUtf8(c.input))->toNumber(), c.number) << c.input;
    // Trailing letters, a sign before 0x, a comment, brackets or a comma each make the whole
    // string NaN rather than a partly read number.
    for (const char* text : {"'4a'", "'-0x10'", "'1 /*c*/'", "'[]'", "'1,2'"})
        EXPECT_TRUE(std::isnan(JsonReader::parse(QString::fromUtf8(text))->toNumber())) << text;
    EXPECT_TRUE(std::isnan(JsonValue().toNumber()));
}

} // namespace
