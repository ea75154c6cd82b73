/*
 * Checks the two pieces an upload is built from: UploadAddress::parse, which splits a URL into
 * host, port, path and query, and PictureUploadRequest::build. Build turns an address, a local
 * file name, a file size and sixteen boundary characters into a request header, part headers and
 * closing bytes. Its output is compared with literal templates and then read back with
 * readMultipart, so both the exact text and its multipart structure are checked. A last test
 * covers the random boundary characters.
 */
#include "upload/PictureUploadRequest.h"

#include "MultipartReader.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace movari;

// A port that is not a number falls back to 80, a URL with no scheme or path gets the path "/",
// and the query comes back without its question mark.
TEST(UploadAddress, SplitsHostPortPathAndQuery) {
    const struct {
        const char* url;
        const char* host;
        quint16 port;
        const char* path;
        const char* query;
    } cases[] = {
        {"http://pic3.example.com/upload.movari", "pic3.example.com", 80, "/upload.movari", ""},
        {"http://127.0.0.1:8080/upload.movari", "127.0.0.1", 8080, "/upload.movari", ""},
        {"http://host:abc/x", "host", 80, "/x", ""},
        {"host.example", "host.example", 80, "/", ""},
        {"http://h/a/b?c=1&d=2", "h", 80, "/a/b", "c=1&d=2"},
    };
    for (const auto& c : cases) {
        const UploadAddress address = UploadAddress::parse(QString::fromLatin1(c.url));
        EXPECT_EQ(address.host, QLatin1String(c.host)) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.path, QLatin1String(c.path)) << c.url;
        EXPECT_EQ(address.query, QLatin1String(c.query)) << c.url;
    }
}

TEST(PictureUploadRequest, BytesFollowTheTemplatesExactly) {
    // 22 bytes with high bytes at both ends and a CR LF inside, so the reader must not end the
    // content at a bare line break.
    const QByteArray file("\xFF\xD8 picture \r\n bytes \xFF\xD9", 22);
    const PictureUploadRequest request =
        PictureUploadRequest::build(UploadAddress::parse(QStringLiteral("http://pic.example:8080/upload.movari")),
                                    QStringLiteral("/opt/movari/temp.jpg"), file.size(), "AbCdEfGh12345678");
    // The delimiter is "--" plus the header's boundary, which is itself "----WebKitFormBoundary"
    // followed by the sixteen given characters.
    const QByteArray d = "------WebKitFormBoundaryAbCdEfGh12345678";
    const QByteArray parts = d + "\r\nContent-Disposition: form-data; name=\"MAX_FILE_SIZE\"\r\n\r\n3440880\r\n" + d +
                             "\r\nContent-Disposition: form-data; name=\"uploadimg\"; filename=\"/opt/movari/temp.jpg\""
                             "\r\nContent-Type: image/pjpeg\r\n\r\n";
    const QByteArray closing = "\r\n" + d + "--";
    EXPECT_EQ(request.delimiter, d);
    EXPECT_EQ(request.partHeaders, parts);
    EXPECT_EQ(request.closing, closing);
    // Content-Length counts only the body: part headers, file bytes and closing, without the HTTP
    // header; here that is parts.size() + 22 + closing.size().
    const QByteArray length = QByteArray::number(parts.size() + file.size() + closing.size());
    EXPECT_EQ(request.header, "POST /upload.movari HTTP/1.1\r\nHost: pic.example\r\n"
                              "Content-Type: multipart/form-data, boundary=----WebKitFormBoundaryAbCdEfGh12345678\r\n"
                              "Content-Length: " +
                                  length + "\r\n\r\n");

    // Read back by a multipart reader: the header's boundary finds both parts.
    const QByteArray body = request.partHeaders + file + request.closing;
    // The assembled body must be exactly as long as the header says.
    EXPECT_EQ(QByteArray::number(body.size()), length);
    QList<MultipartPart> read;
    // The boundary passed here is the header's, without the leading "--"; finding both parts shows
    // that header and body agree.
    ASSERT_TRUE(readMultipart(body, "----WebKitFormBoundaryAbCdEfGh12345678", &read));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].headers["content-disposition"], "form-data; name=\"MAX_FILE_SIZE\"");
    EXPECT_EQ(read[0].content, "3440880");
    EXPECT_EQ(read[1].headers["content-type"], "image/pjpeg");
    EXPECT_EQ(read[1].content, file);
}

TEST(PictureUploadRequest, NameIsGbkAndDoubledBackslashesAreReduced) {
    // The path has a doubled backslash after the drive and a single one later; the expected file
    // name has single backslashes only, with the directory name as the fixed bytes shown.
    const PictureUploadRequest request =
        PictureUploadRequest::build(UploadAddress::parse(QStringLiteral("http://h/upload.movari")),
                                    QStringLiteral("C:\\\\程序\\temp.jpg"), 0, "0000000000000000");
    EXPECT_TRUE(request.partHeaders.contains(QByteArray("filename=\"C:\\\xB3\xCC\xD0\xF2\\temp.jpg\"")));
}

TEST(PictureUploadRequest, BoundaryCharactersAreLettersAndDigitsAndDiffer) {
    const QByteArray first = PictureUploadRequest::randomBoundaryCharacters();
    const QByteArray second = PictureUploadRequest::randomBoundaryCharacters();
    // Sixteen characters, each a digit or an ASCII letter, and two calls in a row give different
    // results.
    EXPECT_EQ(first.size(), 16);
    EXPECT_NE(first, second);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-Za-z]{16}$")).match(QString::fromLatin1(first)).hasMatch());
}
