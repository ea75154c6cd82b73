// The text escaping family (TextEscape.h): JSON strings as text and as UTF-8
// bytes, and JavaScript string literals.

#include "core/TextEscape.h"

#include "core/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using movari::jsonEscape;
using movari::jsonQuoted;
using movari::JsonReader;
using movari::JsonStringEscape;
using movari::JsonValue;
using movari::jsStringLiteral;

namespace {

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

TEST(TextEscapeTest, JsonEscapeGivesValidJsonThatReadsBack) {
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
    EXPECT_EQ(jsonEscape(QString::fromUtf8("\xF0\x9F\x98\x80")), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST(TextEscapeTest, JsStringLiteralIsOneInertLiteral) {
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
        for (QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
            EXPECT_FALSE(literal.contains(c));
        // The only unescaped quotes are the two that enclose it.
        for (qsizetype i = 1; i + 1 < literal.size(); ++i) {
            if (literal.at(i) == u'\'') {
                qsizetype slashes = 0;
                for (qsizetype j = i - 1; j > 0 && literal.at(j) == u'\\'; --j)
                    ++slashes;
                EXPECT_EQ(slashes % 2, 1) << literal.toStdString();
            }
        }
    }
}

// The exact escapes each form writes.
TEST(TextEscapeTest, EachFormWritesItsOwnEscapes) {
    const QString text = QString::fromUtf16(u"a\"b'c\\d\n\r\t\b\f\x01\x1f\x7f<\u2028\u2029\u4e2d");
    EXPECT_EQ(jsonEscape(text),
              QString::fromUtf16(u"a\\\"b'c\\\\d\\n\\r\\t\\b\\f\\u0001\\u001f\x7f<\\u2028\\u2029\u4e2d"));
    EXPECT_EQ(jsonQuoted(text), QLatin1Char('"') + jsonEscape(text) + QLatin1Char('"'));
    EXPECT_EQ(jsonQuoted(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(
        jsStringLiteral(text),
        QString::fromUtf16(u"'a\"b\\'c\\\\d\\n\\r\\t\\u0008\\u000c\\u0001\\u001f\\u007f\\x3C\\u2028\\u2029\u4e2d'"));
    EXPECT_EQ(jsStringLiteral(QString()), QStringLiteral("''"));
    // Broken surrogate halves are escaped in every text form; whole pairs stay.
    const QString broken = QString(QChar(0xDC00)) + QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(0xD83D);
    EXPECT_EQ(jsonEscape(broken),
              QStringLiteral("\\udc00") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\\ud83d"));
    EXPECT_EQ(jsStringLiteral(broken),
              QStringLiteral("'\\udc00") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\\ud83d'"));
}

// The byte form writes the same JSON escaping as the text form, and the size
// it measures is the size it writes.
TEST(TextEscapeTest, ByteFormMatchesTheTextForm) {
    std::vector<QString> texts(std::begin(awkwardTexts), std::end(awkwardTexts));
    // Runs longer than the eight-byte scan, with the escape at every position of a word.
    for (int at = 0; at < 20; ++at)
        texts.push_back(QString(at, QLatin1Char('x')) + QString::fromUtf16(u"\u2028") + QString(19 - at, u'\u4e2d'));
    for (int at = 0; at < 20; ++at)
        texts.push_back(QString(at, QLatin1Char('y')) + QLatin1Char('"') + QString(at, QLatin1Char('\x1f')));
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        const qsizetype size = JsonStringEscape::escapedSize(utf8);
        QByteArray out(size + 8, '#');
        const char* end = JsonStringEscape::write(out.data(), utf8);
        ASSERT_EQ(end - out.constData(), size) << text.toStdString();
        EXPECT_EQ(QString::fromUtf8(out.constData(), size), jsonEscape(text)) << text.toStdString();
        EXPECT_EQ(out.mid(size), QByteArray(8, '#'));
    }
    // A lead byte of a line separator that is not one is copied as it is.
    const QByteArray notSeparator("\xE2\x80\xA7\xE2\x80");
    QByteArray out(JsonStringEscape::escapedSize(notSeparator), Qt::Uninitialized);
    EXPECT_EQ(out.size(), notSeparator.size());
    JsonStringEscape::write(out.data(), notSeparator);
    EXPECT_EQ(out, notSeparator);
}

} // namespace
