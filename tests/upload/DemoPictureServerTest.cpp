/*
 * Runs the demo service's picture server on a free local port and talks to it in two ways.
 * SocketUpload sends a screenshot file to the upload.movari path, while a QNetworkAccessManager
 * fetches pages and posts the upload.jsp form. Stored files are served again under /pic1/ plus the
 * answered path, and the form refuses files over DemoPictureServer::MaxFileBytes. waitFor keeps
 * the event loop running so both clients and the in-process server make progress.
 */
#include "service/DemoPictureServer.h"
#include "service/DemoService.h"
#include "upload/SocketUpload.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Processes events in slices of up to 20 ms until the condition holds or 15 s (by default) pass.
// It returns a last check of the condition, so a success at the deadline still counts.
bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
    const QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class DemoPictureServerTest : public ::testing::Test {
protected:
    // Port 0 lets the service choose a free port; a zero result fails the setup.
    void SetUp() override { ASSERT_NE(service.listen(0), 0); }

    QByteArray get(const QString& path) {
        // The reply is owned here and deleted when the call returns, after its body has been read.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(service.baseUrl() + path))));
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
        return reply->readAll();
    }
    // Posts the upload page's form with a file of the given content.
    QByteArray postForm(const QByteArray& content, const QString& fileName) {
        // One form part named FileName carries the file, with the given name as its filename.
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"FileName\"; filename=\"%1\"").arg(fileName));
        file.setBody(content);
        form->append(file);
        std::unique_ptr<QNetworkReply> reply(
            network.post(QNetworkRequest(QUrl(service.baseUrl() + QStringLiteral("/pic1/upload.jsp"))), form));
        // Parenting the form to the reply keeps the multipart body alive for the whole upload and
        // frees it along with the reply.
        form->setParent(reply.get());
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
        return reply->readAll();
    }
    static QString answerText(const QByteArray& page) { return QString::fromUtf8(page); }

    demo::DemoService service{ServiceConfig::defaults()};
    QNetworkAccessManager network;
};

} // namespace

TEST_F(DemoPictureServerTest, ScreenshotUploadIsStoredAndServed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.jpg"));
    QFile file(path);
    // A 16-byte chunk repeated 1000 times gives a 16000-byte file that starts and ends with the
    // JPEG markers.
    const QByteArray content = QByteArray("\xFF\xD8 jpeg bytes \xFF\xD9", 16).repeated(1000);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    SocketUpload upload;
    ASSERT_TRUE(upload.start(service.baseUrl() + QStringLiteral("/pic1/upload.movari"), path));
    ASSERT_TRUE(waitFor([&] { return !upload.completeAnswer().isEmpty(); }));
    const QString answer = upload.completeAnswer();
    // The answer is a short stored name, at most 30 characters, that keeps the .jpg ending; the
    // same bytes must come back both from the store and over HTTP.
    EXPECT_LE(answer.size(), 30);
    EXPECT_TRUE(answer.endsWith(QStringLiteral(".jpg"))) << answer.toStdString();
    EXPECT_EQ(service.pictures().file(answer), content);
    EXPECT_EQ(get(QStringLiteral("/pic1/") + answer), content);
}

TEST_F(DemoPictureServerTest, UploadPageTakesAFileAndAnswersItsPath) {
    const QByteArray page = get(QStringLiteral("/pic1/upload.jsp"));
    EXPECT_TRUE(page.contains("name=\"FileName\" id=\"Filename\""));
    EXPECT_TRUE(page.contains("name=\"submit\""));

    const QByteArray answer = postForm("notes of the day\n", QStringLiteral("notes.txt"));
    const QString path = answerText(answer);
    // The whole response page must equal what answerPage builds for the path its text gives, and
    // the path stays under files/ with the upload's extension.
    EXPECT_EQ(answer, demo::DemoPictureServer::answerPage(path));
    EXPECT_TRUE(path.startsWith(QStringLiteral("files/")) && path.endsWith(QStringLiteral(".txt")));
    EXPECT_EQ(get(QStringLiteral("/pic1/") + path), "notes of the day\n");
}

TEST_F(DemoPictureServerTest, UploadPageRefusesFilesOverFiveMegabytes) {
    // One byte over the limit is refused with TooLargeText and nothing is stored, while exactly
    // MaxFileBytes is accepted, so the limit is inclusive.
    const QByteArray answer =
        postForm(QByteArray(demo::DemoPictureServer::MaxFileBytes + 1, 'x'), QStringLiteral("big.zip"));
    EXPECT_EQ(answerText(answer), demo::DemoPictureServer::TooLargeText);
    EXPECT_EQ(service.pictures().uploads(), 0);
    const QString path =
        answerText(postForm(QByteArray(demo::DemoPictureServer::MaxFileBytes, 'x'), QStringLiteral("ok.zip")));
    EXPECT_EQ(service.pictures().file(path).size(), demo::DemoPictureServer::MaxFileBytes);
}
