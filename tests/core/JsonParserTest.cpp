// The literal parser (JsonParser), through the reader's entry point.

#include "core/JsonReader.h"

#include <gtest/gtest.h>

using movari::JsonReader;

namespace {

// One table row; the input is UTF-8 and is decoded with QString::fromUtf8 before it reaches
// JsonReader::parse.
struct ParseCase {
    const char* input;
    const char* text; // toText of the parsed value; nullptr when the input must be refused
};

// What a script object literal gives, written as toText sees it.
const ParseCase parseCases[] = {
    {R"({"a":1,"b":"x"})", R"({"a":1,"b":"x"})"},
    {R"({a:1, b:'x'})", R"({"a":1,"b":"x"})"},
    {R"({ $k_1 : true, 'q"t':null })", R"({"$k_1":true,"q\"t":null})"},
    {"{1: 'one', 2.50: 'two'}", R"({"1":"one","2.5":"two"})"},
    {"{a:1,a:2,b:3}", R"({"a":2,"b":3})"},
    {"{a:1,}", R"({"a":1})"},
    {"[1,2,]", "[1,2]"},
    {"{a:undefined,b:2}", R"({"b":2})"},
    {"  /* note */ {a:1} // tail", R"({"a":1})"},
    {"'it\\'s'", "it's"},
    {R"("tab\tnl\nq\"bs\\sl\/")", "tab\tnl\nq\"bs\\sl/"},
    {R"('\x41\u0042\u{43}\u{1F600}\101\0')", "ABC\xF0\x9F\x98\x80"
                                             "A\0"},
    {"'line\\\ncontinued'", "linecontinued"},
    {"'\xE4\xB8\xAD\xE6\x96\x87'", "\xE4\xB8\xAD\xE6\x96\x87"},
    {"-5", "-5"},
    {"+5", "5"},
    {"0x1F", "31"},
    {"017", "15"},
    {"019", "19"},
    {".5", "0.5"},
    {"5.", "5"},
    {"1e21", "1e+21"},
    {"123456789012345678901", "123456789012345680000"},
    {"1.5e-7", "1.5e-7"},
    {"0.000001", "0.000001"},
    {"-0", "0"},
    {"0.1", "0.1"},
    {"1e400", "Infinity"},
    {"-1e400", "-Infinity"},
    {"1e-400", "0"},
    {"NaN", "NaN"},
    {"-Infinity", "-Infinity"},
    {"true", "true"},
    {"null", "null"},
    {"[]", "[]"},
    {"{}", "{}"},
    {"{\"a\":[1,{\"b\":[\"c\"]}]}", "{\"a\":[1,{\"b\":[\"c\"]}]}"},
    // refused
    {"", nullptr},
    {"   ", nullptr},
    {"{a:1", nullptr},
    {"{a:1,,b:2}", nullptr},
    {"[1,,2]", nullptr},
    {"'open", nullptr},
    {"\"open", nullptr},
    {"'a\nb'", nullptr},
    {"{a:1} x", nullptr},
    {"{a:1};{b:2}", nullptr},
    {"{a:alert(1)}", nullptr},
    {"{a:f()}", nullptr},
    {"{a:1+1}", nullptr},
    {"(function(){})()", nullptr},
    {"/* open", nullptr},
    {"0x", nullptr},
    {"1e", nullptr},
    {"12abc", nullptr},
    {"-'5'", nullptr},
    {"'\\xZZ'", nullptr},
    {"'\\u12'", nullptr},
    {"'\\u{110000}'", nullptr},
    {"{a b}", nullptr},
    {"{[a]:1}", nullptr},
};

// A refused row must give no value and a non-empty error. An accepted row must give a value whose
// toText equals the expected text, and if the parse fails the parser's error is printed next to
// the input.
TEST(JsonParserTest, ParsesScriptLiteralsAndRefusesTheRest) {
    for (const auto& c : parseCases) {
        const QString input = QString::fromUtf8(c.input);
        QString error;
        const auto value = JsonReader::parse(input, &error);
        if (!c.text) {
            EXPECT_FALSE(value.has_value()) << "accepted: " << c.input;
            EXPECT_FALSE(error.isEmpty()) << c.input;
            continue;
        }
        ASSERT_TRUE(value.has_value()) << c.input << ": " << error.toStdString();
        // The \0 case ends in a NUL character that the C string cannot hold.
        QString expected = QString::fromUtf8(c.text);
        // Only the escape row's input ends in the characters \0' so only that row gets the
        // trailing NUL appended; every other row keeps its C-string expectation unchanged.
        if (QByteArray(c.input).endsWith("\\0'"))
            expected += QChar(u'\0');
        EXPECT_EQ(value->toText(), expected) << c.input;
    }
}

// MaxDepth brackets is the deepest accepted input and one more is the first refused; for example,
// if MaxDepth were 3, "[[[]]]" parses while "[[[[]]]]" fails with an error mentioning "deep".
TEST(JsonParserTest, NestingIsBoundedWithoutExhaustingTheStack) {
    const int limit = JsonReader::MaxDepth;
    const QString atLimit = QString(limit, u'[') + QString(limit, u']');
    EXPECT_TRUE(JsonReader::parse(atLimit).has_value());
    const QString overLimit = QString(limit + 1, u'[') + QString(limit + 1, u']');
    QString error;
    EXPECT_FALSE(JsonReader::parse(overLimit, &error).has_value());
    EXPECT_TRUE(error.contains(QLatin1String("deep"))) << error.toStdString();
    // A hostile million-deep opening run fails the same way.
    EXPECT_FALSE(JsonReader::parse(QString(1000000, u'{')).has_value());
    EXPECT_FALSE(JsonReader::parse(QString(1000000, u'[')).has_value());
}

// parseUtf8 takes raw bytes: the valid case must decode to the expected name, and each malformed
// sequence must be refused with an error rather than passed through or replaced.
TEST(JsonParserTest, Utf8InputMustBeValid) {
    const auto good = JsonReader::parseUtf8(QByteArray("{n:'\xE5\xBC\xA0\xE4\xB8\x89'}"));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->member(QStringLiteral("n")).toText(), QStringLiteral("张三"));

    const QByteArray bad[] = {
        QByteArray("{n:'\xE5\xBC'}"),     // truncated sequence
        QByteArray("{n:'\xC0\xAF'}"),     // overlong
        QByteArray("{n:'\xED\xA0\x80'}"), // encoded surrogate
        QByteArray("{n:'\xFF'}"),
    };
    for (const QByteArray& bytes : bad) {
        QString error;
        // The bytes are printed as hex so a failure shows which sequence was wrongly accepted.
        EXPECT_FALSE(JsonReader::parseUtf8(bytes, &error).has_value()) << bytes.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
