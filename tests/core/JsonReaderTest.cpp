/*
 * Checks JsonReader's static parse and parseUtf8, its Load and Read path reader, member and number
 * access on JsonValue, and the helpers jsonEscape and jsStringLiteral. The parse tests are
 * table-driven: each input either yields a value whose toText matches or is refused with an error.
 * Path reads run against one loaded object and tell an empty result, an absent last step, from no
 * result, a malformed path or a step through something absent or null. The escaping tests share
 * one set of awkward texts and read each result back, through QJsonDocument for JSON and through
 * parse for the script literal.
 */
#include "core/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

using movari::jsonEscape;
using movari::JsonReader;
using movari::JsonValue;
using movari::jsStringLiteral;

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
// toText equals the expected text, and if the parse fails the parser's error is printed.
TEST(JsonReaderTest, ParsesScriptLiteralsAndRefusesTheRest) {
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
        // trailing NUL appended.
        if (QByteArray(c.input).endsWith("\\0'"))
            expected += QChar(u'\0');
        EXPECT_EQ(value->toText(), expected) << c.input;
    }
}

// MaxDepth brackets is the deepest accepted input and one more is the first refused; for example,
// if MaxDepth were 3, "[[[]]]" parses while "[[[[]]]]" fails with an error mentioning "deep".
TEST(JsonReaderTest, NestingIsBoundedWithoutExhaustingTheStack) {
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
// sequence must be refused with an error.
TEST(JsonReaderTest, Utf8InputMustBeValid) {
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
        EXPECT_FALSE(JsonReader::parseUtf8(bytes, &error).has_value()) << bytes.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// text returns a member's value as text; an empty string, null and nested objects each have their
// own form, and an absent member gives no value.
TEST(JsonReaderTest, MemberReads) {
    const auto value = JsonReader::parse(QStringLiteral("{Tname:'VBWxUse', WbData:1, WbEle:'', n:null, o:{x:1}}"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->text(QStringLiteral("Tname")), QStringLiteral("VBWxUse"));
    EXPECT_EQ(value->text(QStringLiteral("WbData")), QStringLiteral("1"));
    EXPECT_EQ(value->text(QStringLiteral("WbEle")), QString());
    // An empty string member still has a value, which is how a caller tells it from an absent one.
    EXPECT_TRUE(value->text(QStringLiteral("WbEle")).has_value());
    EXPECT_EQ(value->text(QStringLiteral("n")), QStringLiteral("null"));
    // A nested object comes back as compact JSON text, not as an error.
    EXPECT_EQ(value->text(QStringLiteral("o")), QStringLiteral("{\"x\":1}"));
    EXPECT_FALSE(value->text(QStringLiteral("Jcontrl")).has_value());
    EXPECT_FALSE(value->has(QStringLiteral("Jcontrl")));
    EXPECT_TRUE(value->member(QStringLiteral("Jcontrl")).isUndefined());
    // keys keeps source order, not sorted order.
    EXPECT_EQ(value->keys(), QStringList({"Tname", "WbData", "WbEle", "n", "o"}));
    // Members of a non-object read as absent.
    const auto array = JsonReader::parse(QStringLiteral("[1]"));
    // Index-like names do not reach array elements through text, which only looks up object
    // members.
    EXPECT_FALSE(array->text(QStringLiteral("0")).has_value());
}

// Builds {k0:0,...,k99:99,k7:'again'}: the repeated k7 keeps its first position, index 7, but
// takes the last value, so there are still 100 keys.
TEST(JsonReaderTest, LargeObjectsKeepOrderAndFindEveryMember) {
    QString text = QStringLiteral("{");
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("k%1:%1,").arg(i);
    text += QStringLiteral("k7:'again'}");
    const auto value = JsonReader::parse(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->keys().size(), 100);
    EXPECT_EQ(value->keys().at(7), QStringLiteral("k7"));
    EXPECT_EQ(value->text(QStringLiteral("k7")), QStringLiteral("again"));
    // These spot checks spread across the object so that a lookup which only found early members
    // would fail.
    for (int i : {0, 12, 13, 99})
        EXPECT_EQ(value->text(QStringLiteral("k%1").arg(i)), QString::number(i));
}

struct PathCase {
    const char* path;
    const char* expected; // nullptr: the read fails
};

// Read takes a path rooted at "Data" into whatever Load last accepted and returns text, an empty
// string, or no value.
TEST(JsonReaderTest, PathReads) {
    JsonReader reader;
    // Before any Load there is nothing to read, so even a well-formed path gives no value.
    EXPECT_FALSE(reader.Read(QStringLiteral("Data.errcode")).has_value()); // nothing loaded
    ASSERT_TRUE(reader.Load(
        QStringLiteral("{errcode:0, data:{openid:'o1'}, datalist:[{a:'x'},{a:'y'},{},{a:3.25}], s:'abc', 'odd key':1, "
                       "total:12345678901, n:null}")));
    // "length" gives the size of arrays and strings; brackets accept padded indexes and quoted
    // keys. A missing last member or index reads as "", while stepping past something absent or
    // null, or any other root name or call or statement syntax, gives no value.
    const PathCase cases[] = {
        {"Data.errcode", "0"},
        {"Data.data.openid", "o1"},
        {"Data.datalist.length", "4"},
        {"Data.datalist[3].a", "3.25"},
        {"Data.datalist[0].a", "x"},
        {"Data.datalist[ 1 ].a", "y"},
        {"Data.datalist[2].a", ""}, // last member absent
        {"Data.missing", ""},       // last member absent
        {"Data.s.length", "3"},
        {"Data.s[1]", "b"},
        {"Data['odd key']", "1"},
        {"Data[\"data\"].openid", "o1"},
        {"Data.total", "12345678901"},
        {"Data.n", "null"},
        {"Data.datalist[9]", ""},
        {"Data.data.length", ""},        // objects have no length
        {"Data.datalist[9].a", nullptr}, // through an absent element
        {"Data.missing.x", nullptr},     // through an absent member
        {"Data.n.x", nullptr},           // through null
        {"Data.", nullptr},
        {"Data.datalist[", nullptr},
        {"Data.datalist[x]", nullptr},
        {"Other.errcode", nullptr},
        {"Data;alert(1)", nullptr},
        {"Data.a()", nullptr},
    };
    // Failing paths print what they returned so an accepted bad path shows its text.
    for (const auto& c : cases) {
        const auto got = reader.Read(QString::fromUtf8(c.path));
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << c.path << " gave " << got.value_or(QString()).toStdString();
        } else {
            ASSERT_TRUE(got.has_value()) << c.path;
            EXPECT_EQ(*got, QString::fromUtf8(c.expected)) << c.path;
        }
    }
    // Reading the bare root gives the whole object as compact JSON; its first 11 characters are
    // {"errcode": with quoted keys.
    EXPECT_EQ(reader.Read(QStringLiteral("Data")).value_or(QString()).left(11), QStringLiteral("{\"errcode\":"));
    // A failed load clears what was loaded.
    EXPECT_FALSE(reader.Load(QStringLiteral("{errcode:")));
    EXPECT_FALSE(reader.Read(QStringLiteral("Data.errcode")).has_value());
}

// toNumber follows script Number conversion: strings are trimmed, '' gives 0, true 1, null 0, and
// a 0x prefix reads as hex. '017' gives 17 because a leading zero in a string stays decimal,
// unlike the literal 017, which parses as 15.
TEST(JsonReaderTest, NumbersReadAsScriptNumbers) {
    const struct {
        const char* input;
        double number;
    } cases[] = {{"'42'", 42}, {"' 7 '", 7},   {"''", 0},     {"true", 1},        {"null", 0},
                 {"3.5", 3.5}, {"'0x10'", 16}, {"'017'", 17}, {"'-007.5'", -7.5}, {"' -Infinity '", -INFINITY}};
    for (const auto& c : cases)
        EXPECT_EQ(JsonReader::parse(QString::fromUtf8(c.input))->toNumber(), c.number) << c.input;
    // Trailing junk, a signed hex string, a comment, brackets or a comma inside the string all
    // give NaN rather than a partial number.
    for (const char* text : {"'4a'", "'-0x10'", "'1 /*c*/'", "'[]'", "'1,2'"})
        EXPECT_TRUE(std::isnan(JsonReader::parse(QString::fromUtf8(text))->toNumber())) << text;
    // A default-constructed JsonValue also converts to NaN.
    EXPECT_TRUE(std::isnan(JsonValue().toNumber()));
}

// Texts that exercise every escape: quotes, backslash, line breaks, script
// line separators, control characters, markup and astral characters.
const QString awkwardTexts[] = {
    QString(),
    QStringLiteral("plain 中文"),
    QStringLiteral("it's \"quoted\""),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("line\nbreak\r\nand\ttab"),
    QString::fromUtf16(u"sep\u2028ara\u2029tors"),
    QStringLiteral("</script><script>alert(1)</script><!--"),
    QStringLiteral("');alert(1);('"),
    QString::fromUtf8("emoji \xF0\x9F\x98\x80 \x01\x1f\x7f"),
    QString(QChar(0)) + QStringLiteral("nul"),
};

// Each escaped text is wrapped as ["..."] and parsed by QJsonDocument. It must parse without
// error, read back equal to the original, and contain no raw newline or U+2028.
TEST(JsonReaderTest, JsonEscapeGivesValidJsonThatReadsBack) {
    for (const QString& text : awkwardTexts) {
        const QString json = QLatin1Char('[') + QLatin1Char('"') + jsonEscape(text) + QLatin1String("\"]");
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
        EXPECT_EQ(doc.array().at(0).toString(), text);
        EXPECT_FALSE(json.contains(QChar(u'\n')));
        EXPECT_FALSE(json.contains(QChar(0x2028)));
    }
    // A broken surrogate half is written as an escape so the JSON stays valid text.
    EXPECT_EQ(jsonEscape(QString(QChar(0xD800)) + QLatin1Char('x')), QStringLiteral("\\ud800x"));
    // A complete surrogate pair is valid text and is left unescaped.
    EXPECT_EQ(jsonEscape(QString::fromUtf8("\xF0\x9F\x98\x80")), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

// jsStringLiteral must produce a single quoted literal that reads back as exactly the text, with
// no way to close a script element or break its line.
TEST(JsonReaderTest, JsStringLiteralIsOneInertLiteral) {
    for (const QString& text : awkwardTexts) {
        const QString literal = jsStringLiteral(text);
        // It reads back as exactly the text, as one value with nothing after it.
        const auto back = JsonReader::parse(literal);
        ASSERT_TRUE(back.has_value()) << literal.toStdString();
        EXPECT_EQ(back->type(), JsonValue::Type::String);
        EXPECT_EQ(back->toText(), text);
        // Nothing that could end a script element or the literal's line.
        EXPECT_FALSE(literal.contains(QLatin1String("</"))) << literal.toStdString();
        EXPECT_FALSE(literal.contains(QLatin1String("<!--")));
        // Any of these raw line terminators would end a single-quoted script string early.
        for (QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
            EXPECT_FALSE(literal.contains(c));
        // The only unescaped quotes are the two that enclose it.
        for (qsizetype i = 1; i + 1 < literal.size(); ++i) {
            // Only interior quotes are checked; the loop bounds skip the enclosing quotes at index
            // 0 and at the last index.
            if (literal.at(i) == u'\'') {
                qsizetype slashes = 0;
                // j > 0 stops before the opening quote, and the run of backslashes right before
                // the quote is counted.
                for (qsizetype j = i - 1; j > 0 && literal.at(j) == u'\\'; --j)
                    ++slashes;
                // An odd count means the quote itself is escaped; for example \' has one
                // backslash, but \\' has two, which escape each other and leave the quote free to
                // end the literal.
                EXPECT_EQ(slashes % 2, 1) << literal.toStdString();
            }
        }
    }
}

} // namespace
