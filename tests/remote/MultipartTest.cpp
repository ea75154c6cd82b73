/*
 * Checks MultipartUpload, which collects form fields and files into a multipart/form-data body and
 * sends it through HttpClient. The tests compare the exact body bytes, the boundary format and the
 * headers, along with charset conversion and what a repeated post sends. setCharset decides how
 * field text and file names become bytes, as the GBK file name shows. bodyBytes and boundaryValue
 * expose the built state, so the tests compare bytes directly instead of parsing them.
 */
#include "remote/HttpClient.h"
#include "remote/MultipartUpload.h"
#include "standins/StandinServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace movari;
using namespace movari::standins;

TEST(MultipartTest, BodyIsByteForByteOneFormPartThenOneFilePart) {
    StandinServer server([](const RecordedRequest&) { return StandinReply::json("{\"media_id\":\"M1\"}"); });
    ASSERT_NE(server.start(), 0);
    HttpClient http(5000);
    MultipartUpload up(http);
    up.setCharset(QStringLiteral("gbk"));
    // The explicit length 10 keeps the leading zero byte. The CR LF inside checks that file bytes
    // go out unchanged, even where they look like a line break.
    const QByteArray fileBytes("\x00\x01\xFF\xD8jpeg\r\n", 10);
    const QString fileName = QStringLiteral("/home/客服/截图.jpg");
    up.addField(QStringLiteral("Test"), QStringLiteral("123456"));
    up.addFile(QStringLiteral("filename"), fileName, QStringLiteral("image/pjpeg"), fileBytes);
    EXPECT_EQ(up.post(server.baseUrl() + "/cgi-bin/media/upload?access_token=T&type=image"),
              QStringLiteral("{\"media_id\":\"M1\"}"));

    const QByteArray d = up.boundaryValue().toLatin1();
    // The value matches the pattern below: 29 dashes, then 7da, then 10 lowercase letters or
    // digits, which makes 29 + 3 + 10 = 42 bytes.
    ASSERT_EQ(d.size(), 42);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-{29}7da[a-z0-9]{10}$")).match(up.boundaryValue()).hasMatch());
    // Each part is the boundary line, its headers, a blank line, then its content and CR LF. The
    // body ends with the boundary followed by two dashes. The file name must appear in the chosen
    // charset's bytes, not in UTF-8.
    const QByteArray expected = d + "\r\n" + "Content-Disposition: form-data; name=\"Test\"\r\n\r\n123456\r\n" + d +
                                "\r\n" + "Content-Disposition: form-data; name=\"filename\"; filename=\"" +
                                QByteArray("/home/\xBF\xCD\xB7\xFE/\xBD\xD8\xCD\xBC.jpg") +
                                "\"\r\nContent-Type: image/pjpeg\r\n\r\n" + fileBytes + "\r\n" + d + "--\r\n";
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, expected);
    // The header's boundary drops the first two dashes of boundaryValue; the lines in the body
    // carry them.
    EXPECT_EQ(requests[0].header("Content-Type"), "multipart/form-data; boundary=" + d.mid(2));
    EXPECT_EQ(requests[0].header("Content-Length"), QByteArray::number(expected.size()));
}

TEST(MultipartTest, SecondUploadResendsTheBodyWithAnotherClosingAfterIt) {
    StandinServer server([](const RecordedRequest&) { return StandinReply::json("{}"); });
    ASSERT_NE(server.start(), 0);
    HttpClient http(5000);
    MultipartUpload up(http);
    up.addField(QStringLiteral("Test"), QStringLiteral("1"));
    up.addFile(QStringLiteral("f"), QStringLiteral("a.png"), QStringLiteral("image/png"), QByteArray("PNG"));
    up.post(server.baseUrl() + "/u");
    up.post(server.baseUrl() + "/u");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    // The second post resends everything from the first post and adds one more closing boundary
    // line. So each post appends a closing line to the stored body instead of rebuilding it.
    const QByteArray closing = "\r\n" + up.boundaryValue().toLatin1() + "--\r\n";
    EXPECT_TRUE(requests[1].body.startsWith(requests[0].body));
    EXPECT_EQ(requests[1].body.mid(requests[0].body.size()), closing);
}

TEST(MultipartTest, AnswerWithoutBodyGivesEmptyText) {
    StandinServer server([](const RecordedRequest&) { return StandinReply::json(""); });
    ASSERT_NE(server.start(), 0);
    HttpClient http(5000);
    MultipartUpload up(http);
    up.addField(QStringLiteral("Test"), QStringLiteral("1"));
    EXPECT_EQ(up.post(server.baseUrl() + "/u"), QString());
}

TEST(MultipartTest, CharsetConversionWritesNoByteOrderMark) {
    const struct {
        const char* charset;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", QByteArray("\xE4\xB8\xAD"
                             "a")},
        {"GBK", QByteArray("\xD6\xD0"
                           "a")},
        {"gbk", QByteArray("\xD6\xD0"
                           "a")},
        {"Unicode", QByteArray("\x2D\x4E\x61\x00", 4)},
    };
    // Each case checks the conversion both ways: toBytes must give the listed bytes with no
    // byte-order mark, and toText must turn those bytes back into the same text. The lowercase gbk
    // case shows the charset name matches regardless of case.
    for (const auto& c : cases) {
        const QString charset = QString::fromLatin1(c.charset);
        EXPECT_EQ(MultipartUpload::toBytes(QStringLiteral("中a"), charset), c.bytes) << c.charset;
        EXPECT_EQ(MultipartUpload::toText(c.bytes, charset), QStringLiteral("中a")) << c.charset;
    }
}

TEST(MultipartTest, UnreadableFileAppendsNothing) {
    HttpClient http(5000);
    MultipartUpload up(http);
    up.addField(QStringLiteral("Test"), QStringLiteral("1"));
    // Comparing bodyBytes before and after shows that a failed read leaves no partial part headers
    // behind.
    const QByteArray before = up.bodyBytes();
    EXPECT_FALSE(up.addFileFromPath(QStringLiteral("f"), QStringLiteral("x"), QStringLiteral("image/pjpeg"),
                                    QStringLiteral("/nonexistent/picture.jpg")));
    EXPECT_EQ(up.bodyBytes(), before);
}
