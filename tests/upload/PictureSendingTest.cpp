/*
 * Tests PictureSending and SocketUpload against PictureServer, a local HTTP listener that keeps
 * each complete request and answers it with a reply the test can change. The fixture ties one
 * PictureSending to a recording page, a fake timer source, a callback that collects failure
 * notices and a counter of hand-overs. It supplies the picture server's address through a
 * function, so a test can replace it with a closed port before sending. A test sends a generated
 * image and pumps the event loop until the upload holds an answer. It then advances the fake
 * timers so the sending delivers to the page, and reads the request back with readMultipart to
 * compare part headers and file bytes.
 */
#include "upload/PictureSending.h"
#include "upload/SocketUpload.h"

#include "FakeTimerSource.h"
#include "MultipartReader.h"
#include "pagerecorder/RecordingPage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace movari;

namespace {

// Pumps events in slices of at most 20 ms until the condition holds or the deadline passes, then
// checks the condition once more so a success at the last moment still counts; by default it gives
// up after 10 seconds.
bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    const QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A picture server on 127.0.0.1: takes one whole request per connection and answers it.
class PictureServer {
public:
    // Port 0 lets the system choose a free port; address() reads the chosen one back from
    // serverPort(), so no test hard-codes it.
    PictureServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // Each connection gets its own buffer, shared by the copies of the readyRead lambda,
            // so a request split over several reads is joined before it is judged.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end);
                const qsizetype at = head.indexOf("Content-Length: ");
                // The value starts 16 characters after "Content-Length: " and runs to the next CR;
                // for "Content-Length: 1234\r\n" this reads 1234.
                const qsizetype length = head.mid(at + 16, head.indexOf('\r', at) - at - 16).toLongLong();
                // The body so far is everything after the 4-byte blank line; until it reaches the
                // announced length the handler waits for more reads, so only whole requests are
                // recorded and answered.
                if (buffer->size() - end - 4 < length)
                    return;
                requests.append(*buffer);
                socket->write(answer);
                socket->disconnectFromHost();
            });
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // The body is 25 characters and a newline, 26 bytes, matching its Content-Length; the first
    // test expects it appended to the server address without the newline.
    QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n2026/12/13/ab12cd34ef.jpg\n";
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
};

// A gradient rather than a flat colour, so the encoded picture has varying content; x and y wrap
// at 256 to stay within a colour channel.
QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x % 256, y % 256, 90));
    return image;
}

class PictureSendingTest : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so page and server already exist when
    // their addresses and lambdas are handed over; the address comes from a function, which lets
    // the unreachable-server test replace it before sending.
    PictureSendingTest() {
        sending.setPage(&page);
        sending.setPictureServer([this] { return server.address(); });
        sending.setFailureNotice([this](const QString& reason) { notices.append(reason); });
        sending.setHandedOver([this] { ++handed; });
    }
    QString tempJpg() const { return QDir(dir.path()).filePath(QStringLiteral("temp.jpg")); }
    // The multipart parts of the last request the server took.
    QList<MultipartPart> lastParts() {
        const QByteArray request = server.requests.last();
        const qsizetype end = request.indexOf("\r\n\r\n");
        const QByteArray head = request.left(end);
        // "boundary=" is 9 characters; the boundary runs from there to the end of its header line,
        // and readMultipart adds the leading "--" itself.
        const qsizetype at = head.indexOf("boundary=") + 9;
        const QByteArray boundary = head.mid(at, head.indexOf('\r', at) - at);
        QList<MultipartPart> parts;
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a failed read still returns the parts read so far.
        EXPECT_TRUE(readMultipart(request.mid(end + 4), boundary, &parts));
        return parts;
    }

    QTemporaryDir dir;
    PictureServer server;
    FakeTimerSource timers;
    SocketUpload upload;
    // Its constructor arguments come from members declared above it (dir, timers, upload), which
    // are therefore built first; declaring it above them would hand it objects not yet
    // constructed.
    PictureSending sending{timers, upload, dir.path()};
    RecordingPage page;
    QStringList notices;
    int handed = 0;
};

} // namespace

TEST_F(PictureSendingTest, PictureGoesUpAndItsAddressReachesThePage) {
    // The start reaches the page at once as one script event; the upload itself runs in the
    // background.
    sending.send(pattern(120, 80));
    ASSERT_EQ(page.events.size(), 1);
    EXPECT_EQ(page.events[0].value, QStringLiteral("mvclient.uploading()"));
    ASSERT_TRUE(waitFor([&] { return !upload.completeAnswer().isEmpty(); }));
    // Nothing reaches the page before the watch's tick.
    EXPECT_EQ(page.events.size(), 1);
    // One 500 ms step of the fake timers is enough for the finished answer to be taken up:
    // capture, then the address, then the send script, in that order.
    timers.advance(500);
    ASSERT_EQ(page.events.size(), 4);
    EXPECT_EQ(page.events[1].target, QStringLiteral("capture"));
    EXPECT_EQ(page.events[1].value, QStringLiteral("3"));
    EXPECT_EQ(page.events[2].target, QStringLiteral("capture_url"));
    // The address is the server's base joined to the answer's body with its trailing newline
    // dropped.
    EXPECT_EQ(page.events[2].value, server.address() + QStringLiteral("/2026/12/13/ab12cd34ef.jpg"));
    EXPECT_EQ(page.events[3].value, QStringLiteral("sendcapture()"));
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(sending.waitingForAnswer());

    ASSERT_EQ(server.requests.size(), 1);
    // The request line carries the path /upload.movari, and the Host header holds the host alone,
    // without the port.
    EXPECT_TRUE(server.requests[0].startsWith("POST /upload.movari HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    const auto parts = lastParts();
    // Two parts: a first form field, then the file, whose content must be exactly the bytes of
    // temp.jpg on disk.
    ASSERT_EQ(parts.size(), 2);
    QFile file(tempJpg());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(parts[1].content, file.readAll());
    // The file name is the full local path of the temporary file in the local 8-bit file-name
    // encoding.
    EXPECT_EQ(parts[1].headers["content-disposition"],
              "form-data; name=\"uploadimg\"; filename=\"" + QFile::encodeName(tempJpg()) + "\"");
}

TEST(SocketUpload, FilesAroundTheChunkSizeArriveWholeWithTheirLength) {
    QTemporaryDir dir;
    PictureServer server;
    SocketUpload upload;
    // Sizes 0, 8191, 8192, 8193 and 100000 take in an empty file, both sides of 8192 and a file of
    // many such spans; one SocketUpload is reused and closed after each answer.
    for (int size : {0, 8191, 8192, 8193, 100000}) {
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i)
            content[i] = char(i * 31 + 7);
        const QString path = dir.filePath(QStringLiteral("f%1.jpg").arg(size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == size);
        file.close();
        ASSERT_TRUE(upload.start(server.address() + QStringLiteral("/upload.movari"), path));
        ASSERT_TRUE(waitFor([&] { return !upload.completeAnswer().isEmpty(); })) << size;
        upload.close();
        const QByteArray request = server.requests.last();
        const qsizetype end = request.indexOf("\r\n\r\n");
        const QByteArray body = request.mid(end + 4);
        // Content-Length must equal the body the server actually received, part headers and
        // closing delimiter included.
        EXPECT_TRUE(request.left(end).contains(QByteArray("Content-Length: " + QByteArray::number(body.size()))))
            << size;
        EXPECT_TRUE(body.endsWith("--")) << size;
        // Three occurrences: the delimiter before each of the two parts and the closing one.
        EXPECT_EQ(body.count("------WebKitFormBoundary"), 3) << size;
        // "image/pjpeg" followed by CR LF CR LF is 15 characters, so at lands on the file's first
        // byte.
        const qsizetype at = body.indexOf("image/pjpeg\r\n\r\n") + 15;
        EXPECT_EQ(body.mid(at, size), content) << size;
    }
    // Every upload has a boundary of its own.
    const auto boundaryOf = [](const QByteArray& request) {
        // 50 bytes from "boundary=" cover its 9 characters, the 22 of "----WebKitFormBoundary" and
        // the 16 random ones, 47 in all, so the random part takes part in the comparison.
        const qsizetype at = request.indexOf("boundary=");
        return request.mid(at, 50);
    };
    EXPECT_NE(boundaryOf(server.requests[0]), boundaryOf(server.requests[1]));
}

TEST_F(PictureSendingTest, RefusedUploadTellsTheAgentAndThePageAndKeepsTheFile) {
    // With a 500 answer the page still gets capture and the send script, the agent gets a notice,
    // and temp.jpg stays on disk.
    server.answer = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror";
    sending.send(pattern(40, 30));
    ASSERT_TRUE(waitFor([&] { return !notices.isEmpty(); }));
    ASSERT_EQ(page.events.size(), 3);
    EXPECT_EQ(page.events[1].target, QStringLiteral("capture"));
    EXPECT_EQ(page.events[2].value, QStringLiteral("sendcapture()"));
    EXPECT_FALSE(sending.waitingForAnswer());
    EXPECT_TRUE(QFile::exists(tempJpg()));
    // Advancing well past a tick after the failure adds no events, so the result is not reported a
    // second time.
    timers.advance(2000);
    EXPECT_EQ(page.events.size(), 3);
}

TEST_F(PictureSendingTest, UnreachableServerTellsTheAgentAndThePage) {
    quint16 closedPort;
    {
        // The probe takes a free port and gives it back when it leaves the block, leaving a port
        // where nothing listens for the send to fail on.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    sending.setPictureServer([closedPort] { return QStringLiteral("http://127.0.0.1:%1").arg(closedPort); });
    sending.send(pattern(40, 30));
    ASSERT_TRUE(waitFor([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(page.events.last().value, QStringLiteral("sendcapture()"));
    // The hand-over is counted even though the upload failed.
    EXPECT_EQ(handed, 1);
    EXPECT_TRUE(QFile::exists(tempJpg()));
}

TEST_F(PictureSendingTest, ClosingTheUploadDropsItsAnswer) {
    sending.send(pattern(40, 30));
    ASSERT_TRUE(waitFor([&] { return !upload.completeAnswer().isEmpty(); }));
    // The answer is already complete, but closing before the fake timers tick means the tick finds
    // nothing: no page event beyond the first and no notice.
    sending.closeUpload();
    timers.advance(2000);
    EXPECT_EQ(page.events.size(), 1);
    EXPECT_TRUE(notices.isEmpty());
}

// The second answer is 40 characters; its last 30 start after "<html>0123", giving
// "456789/abcdefghijklmnopqrs.jpg". The first, shorter than 30, is only trimmed. Both are joined
// to the base with one slash.
TEST(PictureSending, AddressTakesTheAnswersLast30CharactersTrimmed) {
    EXPECT_EQ(PictureSending::pictureAddress(QStringLiteral("http://p"), QStringLiteral("  a.jpg \n")),
              QStringLiteral("http://p/a.jpg"));
    EXPECT_EQ(PictureSending::pictureAddress(QStringLiteral("http://p"),
                                             QStringLiteral("<html>0123456789/abcdefghijklmnopqrs.jpg")),
              QStringLiteral("http://p/456789/abcdefghijklmnopqrs.jpg"));
}
