/*
 * Tests the parser for the first sign-in stage's answer and its helpers. parse pulls the result
 * code, the URL with &amp; unescaped, and the notice title and text out of JSON-like members
 * inside HTML. consoleServerNumber takes the digits after the host's leading w. fixUtf8Text
 * repairs UTF-8 bytes that were decoded as GBK. frameNoticeText pads a notice and cuts it to
 * length.
 */
#include "signin/FirstStageAnswer.h"
#include "core/Gbk.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace movari;

TEST(FirstStageAnswer, ReadsEveryMember) {
    const auto a = FirstStageAnswer::parse(QStringLiteral(
        "<html><body>{\"url\":\"http://w7.svc.test/c.jsp?a=1&amp;b=2\",\"uname\":\"x\",\"islogin\":\"1\","
        "\"adtitle\":\"T\",\"adtxt\":\"body,text\",\"adurl\":\"http://u\"}</body></html>"));
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.url, QStringLiteral("http://w7.svc.test/c.jsp?a=1&b=2"));
    EXPECT_EQ(a.noticeTitle, QStringLiteral("T"));
    // The comma inside adtxt is dropped, so body,text reads back as bodytext.
    EXPECT_EQ(a.noticeText, QStringLiteral("bodytext"));
}

TEST(FirstStageAnswer, ResultCodes) {
    const struct {
        const char* markup;
        int code;
    } cases[] = {
        {"{\"islogin\":\"2\",\"adtitle\":\"\"}", 2},
        {"{islogin:\"12\"}", 12},
        {"{\"islogin\":\"x\"}", 0},
        {"<html>nothing</html>", 0},
    };
    // A non-numeric islogin, or no islogin at all, gives 0; an unquoted key still parses.
    for (const auto& c : cases)
        EXPECT_EQ(FirstStageAnswer::parse(QString::fromUtf8(c.markup)).result, c.code) << c.markup;
}

TEST(FirstStageAnswer, ConsoleServerNumber) {
    EXPECT_EQ(consoleServerNumber(QStringLiteral("http://w7.svc.test/c.jsp")), QStringLiteral("7"));
    EXPECT_EQ(consoleServerNumber(QStringLiteral("http://w12.localhost:18610/x?a=1")), QStringLiteral("12"));
}

TEST(FirstStageAnswer, RepairsUtf8ReadAsNarrowText) {
    const QString original = QStringLiteral("系统维护通知");
    // The bytes of the UTF-8 text shown through the narrow code page.
    QStringDecoder gbk("GBK");
    // Encoding the text as UTF-8 and then decoding those bytes as GBK produces the garbled text
    // that the repair must undo.
    const QString misread = gbk.decode(original.toUtf8());
    ASSERT_NE(misread, original);
    EXPECT_EQ(fixUtf8Text(misread), original);
    // A correctly decoded text stays as it is.
    EXPECT_EQ(fixUtf8Text(original), original);
    EXPECT_EQ(fixUtf8Text(QStringLiteral("plain text")), QStringLiteral("plain text"));
}

TEST(FirstStageAnswer, NoticeFrame) {
    EXPECT_EQ(frameNoticeText(QStringLiteral("abc")), QStringLiteral("   abc..."));
    // A 100-character text is cut to 74 characters between the three-space prefix and the
    // three-dot suffix, 80 characters in all.
    EXPECT_EQ(frameNoticeText(QString(100, QLatin1Char('x'))).size(), 3 + 74 + 3);
}
