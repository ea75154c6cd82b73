// The client's browser behaviour on the real engine, against servers on
// 127.0.0.1 (plain HTTP with a file of 20 MB and one that stalls, and HTTPS
// with self-signed certificates): downloads and their window, new windows,
// certificate errors, script dialogs and printing. The agent's answers come
// from a fake.

#include "FakeAgentQuestions.h"
#include "TempHome.h"
#include "WebTestSupport.h"

#include "console/view/ClientBrowserWindow.h"
#include "console/view/ClientBrowsing.h"
#include "console/view/DownloadsWindow.h"
#include "platform/qt/BrowserDownloads.h"
#include "platform/qt/WebEngineBrowser.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

// 20 MiB: 20 * 1024 * 1024 = 20971520 bytes.
constexpr qint64 BigSize = 20 * 1024 * 1024;

// Xorshift with shifts 13, 17 and 5 from a fixed seed gives the same pseudo-random bytes on every
// run, so the saved file can be compared byte for byte with big().
QByteArray bigContent() {
    QByteArray bytes(BigSize, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < BigSize; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Two links fill fixed boxes: blank covers x 0..300, y 0..100 and opens /window.html on the same
// server; out covers y 200..300 and opens an address on another host. Clicks at (50, 50) and (50,
// 250) land in each.
const QByteArray PageHtml = QByteArrayLiteral(
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>page</title></head><body style='margin:0'>"
    "<a id='blank' target='_blank' href='/window.html' "
    "style='position:absolute;left:0;top:0;width:300px;height:100px;display:block;background:#ccc'>new</a>"
    "<a id='out' target='_blank' href='http://other.invalid:9/x' "
    "style='position:absolute;left:0;top:200px;width:300px;height:100px;display:block;background:#ddd'>out</a>"
    "</body></html>");

// Plain HTTP on 127.0.0.1: "/page", "/window.html", "/big" (20 MB as an
// attachment) and "/stall" (announces 10 MB, sends 64 KB and then nothing).
class FileServer : public QObject {
public:
    // The big content is built in the initializer list, before the server starts listening, so
    // every request sees it whole.
    FileServer() : m_big(bigContent()) {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal can stand for several.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QByteArray& big() const { return m_big; }

private:
    void serve(QTcpSocket* socket) {
        // Each socket's bytes collect in m_requests until the blank line after the headers
        // arrives.
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated token: "GET /big HTTP/1.1" gives "/big".
        const QByteArray path = request.split(' ').value(1);
        // Connection: close and the disconnect end each reply, so every request gets its own
        // connection.
        const auto answer = [socket](const QByteArray& head, const QByteArray& body) {
            socket->write("HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        if (path == "/page")
            answer("Content-Type: text/html; charset=utf-8\r\n", PageHtml);
        else if (path == "/window.html")
            answer("Content-Type: text/html\r\n", "<html><head><title>new window</title></head><body>w</body></html>");
        else if (path == "/big")
            dribble(socket, "Content-Type: application/octet-stream\r\n"
                            "Content-Disposition: attachment; filename=\"big.bin\"\r\n");
        else if (path == "/stall")
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                "Content-Disposition: attachment; filename=\"stall.bin\"\r\nContent-Length: 10485760\r\n\r\n" +
                QByteArray(64 * 1024, 'x'));
        else
            answer("Content-Type: text/plain\r\n", "none");
    }

    // The 20 MB body a megabyte at a time, so that the download has a course to report.
    void dribble(QTcpSocket* socket, const QByteArray& head) {
        // The header goes out at once with the full length; the body follows 1 MiB (1 << 20) every
        // 100 ms, 20 chunks over about two seconds.
        socket->write("HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + QByteArray::number(m_big.size()) +
                      "\r\nConnection: close\r\n\r\n");
        // Parented to the socket, so the timer goes away with it.
        auto* timer = new QTimer(socket);
        // sent is the lambda's own counter, starting at 0 for each download; once it reaches the
        // full size the timer stops and the socket is closed.
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent = qsizetype(0)]() mutable {
            const QByteArray chunk = m_big.mid(sent, 1 << 20);
            socket->write(chunk);
            sent += chunk.size();
            if (sent >= m_big.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(100);
    }

    QTcpServer m_server;
    QByteArray m_big;
    QHash<QTcpSocket*, QByteArray> m_requests;
};

// HTTPS on 127.0.0.1 with a self-signed certificate from the test data.
class SecureServer : public QObject {
public:
    explicit SecureServer(const QString& name) {
        // When either file cannot be read the server stays unconfigured and the certificate null,
        // which the certificate test checks first.
        QFile crt(testDataDir() + QStringLiteral("/selfsigned-%1.crt").arg(name));
        QFile key(testDataDir() + QStringLiteral("/selfsigned-%1.key").arg(name));
        if (!crt.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return;
        m_certificate = QSslCertificate(crt.readAll());
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(m_certificate);
        config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        m_server.setSslConfiguration(config);
        // Each connection answers its first read that holds a full header block with a fixed page
        // titled "secure", then closes.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, this, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    const QByteArray body = "<html><head><title>secure</title></head><body>ok</body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(m_server.serverPort())); }
    const QSslCertificate& certificate() const { return m_certificate; }

private:
    QSslServer m_server;
    QSslCertificate m_certificate;
};

class BrowserBehaviour : public TempHome, public BrowsingSurroundings {
protected:
    bool sameSite(const QUrl& url) const override {
        return url.host() == QLatin1String("127.0.0.1") && url.port() == QUrl(m_files.base()).port();
    }
    // Records where a new window would go outside the client instead of opening it.
    void openOutside(const QString& address) override { m_outside << address; }
    // Settings live in a hash, so the zoom test can read back what was written.
    QString readSetting(const QString& key) const override { return m_settings.value(key); }
    void writeSetting(const QString& key, const QString& value) override { m_settings[key] = value; }
    QWidget* fallbackOwner() const override { return nullptr; }

    void SetUp() override {
        TempHome::SetUp();
        m_downloads = dir() + QStringLiteral("/saved");
        QDir().mkpath(m_downloads);
        // ClientBrowsing gets the temporary home, the fake agent questions and this fixture as its
        // surroundings.
        m_browsing = std::make_unique<ClientBrowsing>(dir(), m_questions, *this);
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_browser = std::make_unique<WebEngineBrowser>(m_window.get());
        layout->addWidget(m_browser->widget());
        // Shown at 800 x 600, so the links' boxes are on screen for the clicks.
        m_window->resize(800, 600);
        m_window->show();
        // Equipping ties the browser to ClientBrowsing under the settings key zoomTest, which the
        // zoom test reads back.
        m_browsing->equip(*m_browser, QStringLiteral("zoomTest"));
    }
    void TearDown() override {
        // Reverse of creation: the browser, then the window it sits in, then the ClientBrowsing
        // that equipped it.
        m_browser.reset();
        m_window.reset();
        m_browsing.reset();
        TempHome::TearDown();
    }
    // Waits up to 30 s for loadFinished and returns its success flag; the connection is dropped
    // before returning, so its reference captures are never used after this call.
    bool load(const QUrl& url) {
        bool finished = false;
        bool ok = false;
        auto c = QObject::connect(m_browser->view(), &QWebEngineView::loadFinished, [&](bool success) {
            finished = true;
            ok = success;
        });
        m_browser->navigate(url);
        waitFor([&] { return finished; }, 30000);
        QObject::disconnect(c);
        return ok;
    }
    // A left click of the agent at a point of the page.
    void click(QPoint at) {
        // Mouse events go to the view's focus proxy, the widget that takes the page's input.
        QWidget* target = m_browser->view()->focusProxy();
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }
    QWebEngineDownloadRequest* startDownload(const QString& path) {
        // Catches the first download ClientBrowsing reports after the script navigates; stays
        // nullptr if none starts within 30 s, which is how a cancelled save dialog shows.
        QWebEngineDownloadRequest* started = nullptr;
        auto c = QObject::connect(&m_browsing->downloads(), &BrowserDownloads::added,
                                  [&](QWebEngineDownloadRequest* d) { started = d; });
        m_browser->runScript(QStringLiteral("location.href=%1").arg(QStringLiteral("'") + m_files.base() + path + "'"));
        waitFor([&] { return started != nullptr; }, 30000);
        QObject::disconnect(c);
        return started;
    }

    FileServer m_files;
    FakeAgentQuestions m_questions;
    QStringList m_outside;
    QHash<QString, QString> m_settings;
    QString m_downloads;
    std::unique_ptr<ClientBrowsing> m_browsing;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<WebEngineBrowser> m_browser;
};

TEST_F(BrowserBehaviour, ADownloadOf20MBArrivesByteExactWithProgressAndACancelledOneLeavesNothing) {
    ASSERT_TRUE(load(QUrl(m_files.base() + QStringLiteral("/page"))));
    // The path the fake returns from the save dialog; the space in the name checks that it is kept
    // as given.
    m_questions.savePath = m_downloads + QStringLiteral("/big copy.bin");
    QWebEngineDownloadRequest* big = startDownload(QStringLiteral("/big"));
    ASSERT_NE(big, nullptr);
    // The save dialog starts in the desktop's download folder with the server's name, never in the program directory.
    ASSERT_EQ(m_questions.saveSuggestions.size(), 1);
    // The suggestion ends in the server's file name and lies outside the temporary program
    // directory.
    EXPECT_TRUE(m_questions.saveSuggestions.first().endsWith(QStringLiteral("/big.bin")));
    EXPECT_FALSE(m_questions.saveSuggestions.first().startsWith(dir() + QLatin1Char('/')));
    QList<qint64> progress;
    // Every change of received bytes is recorded; dribbled over about two seconds, the transfer
    // gives at least two.
    QObject::connect(big, &QWebEngineDownloadRequest::receivedBytesChanged, [&] { progress << big->receivedBytes(); });
    ASSERT_TRUE(waitFor([&] { return big->isFinished(); }, 60000));
    EXPECT_EQ(big->state(), QWebEngineDownloadRequest::DownloadCompleted);
    QFile saved(m_questions.savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared with == inside EXPECT_TRUE, so a mismatch prints only the message and not 20 MB of
    // bytes.
    EXPECT_TRUE(saved.readAll() == m_files.big()) << "the saved file differs from the server's";
    EXPECT_GE(progress.size(), 2) << "progress was reported along the way";
    // The window lists it: name, full progress, state with its size.
    DownloadsWindow& window = m_browsing->downloadsWindow();
    EXPECT_TRUE(window.isVisible());
    auto* row = window.findChild<QWidget*>(QStringLiteral("downloadRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("name"))->text(), QStringLiteral("big copy.bin"));
    EXPECT_EQ(row->findChild<QProgressBar*>(QStringLiteral("progress"))->value(), 1000);
    // The state label shows completion with 20.0 MB of 20.0 MB; open is enabled and cancel
    // disabled once finished.
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("state"))->text(), QStringLiteral("已完成  20.0 MB / 20.0 MB"));
    EXPECT_TRUE(row->findChild<QPushButton*>(QStringLiteral("openButton"))->isEnabled());
    EXPECT_FALSE(row->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isEnabled());

    // A download that the agent cancels from the window leaves no partial file.
    QFile::remove(m_questions.savePath);
    m_questions.savePath = m_downloads + QStringLiteral("/stall.bin");
    QWebEngineDownloadRequest* stall = startDownload(QStringLiteral("/stall"));
    ASSERT_NE(stall, nullptr);
    // Waiting for the first bytes makes the cancel come in the middle of the transfer.
    ASSERT_TRUE(waitFor([&] { return stall->receivedBytes() > 0; }, 30000));
    // By now the window holds more than one row; the one named stall.bin carries the cancel button
    // to press.
    const QList<QWidget*> newest = window.findChildren<QWidget*>(QStringLiteral("downloadRow"));
    QPushButton* cancel = nullptr;
    for (QWidget* r : newest)
        if (r->findChild<QLabel*>(QStringLiteral("name"))->text() == QLatin1String("stall.bin"))
            cancel = r->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(waitFor([&] { return stall->isFinished(); }, 30000));
    EXPECT_EQ(stall->state(), QWebEngineDownloadRequest::DownloadCancelled);
    // Half a second more before the folder is listed, so a late removal still counts.
    QTest::qWait(500);
    // Hidden files are listed too, so a hidden partial file would show.
    EXPECT_EQ(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A save dialog that the agent cancels starts nothing.
    m_questions.savePath.clear();
    EXPECT_EQ(startDownload(QStringLiteral("/big")), nullptr);
}

TEST_F(BrowserBehaviour, NewWindowsOfTheSameSiteOpenInTheClientOthersOutsideAndNoneWithoutAGesture) {
    ASSERT_TRUE(load(QUrl(m_files.base() + QStringLiteral("/page"))));
    // A page's window.open of its own, without the agent: refused.
    evaluate(*m_browser, QStringLiteral("(function(){window.open('/window.html');return 1;})()"));
    // Half a second for a window that must not appear.
    QTest::qWait(500);
    EXPECT_TRUE(m_browsing->clientWindows().isEmpty());
    EXPECT_TRUE(m_outside.isEmpty());

    // Inside the blank link's box: the same-site target opens a client window.
    click(QPoint(50, 50));
    ASSERT_TRUE(waitFor([&] { return !m_browsing->clientWindows().isEmpty(); }, 15000));
    ClientBrowserWindow* opened = m_browsing->clientWindows().first();
    EXPECT_TRUE(opened->isVisible());
    EXPECT_TRUE(waitFor([&] { return opened->browser().url().path() == QLatin1String("/window.html"); }, 15000))
        << opened->browser().url().toString().toStdString();
    ASSERT_TRUE(waitFor([&] { return opened->windowTitle() == QLatin1String("new window"); }, 15000));

    // Inside the out link's box: the other host goes to openOutside, and no second client window
    // appears.
    click(QPoint(50, 250));
    ASSERT_TRUE(waitFor([&] { return !m_outside.isEmpty(); }, 15000));
    EXPECT_EQ(m_outside, QStringList{QStringLiteral("http://other.invalid:9/x")});
    EXPECT_EQ(m_browsing->clientWindows().size(), 1);
}

TEST_F(BrowserBehaviour, ASelfSignedCertificateIsShownAndLoadsOnceTrustedAndAChangedOneAsksAgain) {
    SecureServer first(QStringLiteral("a"));
    // The certificate is null when its files could not be read.
    ASSERT_FALSE(first.certificate().isNull());
    // Refused: nothing loads, and nothing is kept.
    m_questions.trustCertificates = false;
    EXPECT_FALSE(load(first.url()));
    // One question, owned by the browser's widget, with host, issuer, reason, fingerprint and
    // validity filled in.
    ASSERT_EQ(m_questions.certificates.size(), 1u);
    const CertificateQuestion& asked = m_questions.certificates[0].question;
    EXPECT_EQ(m_questions.certificates[0].owner, m_browser->widget());
    EXPECT_EQ(asked.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(asked.issuer, QStringLiteral("127.0.0.1 (MOVARI test a)"));
    EXPECT_EQ(asked.reason, QStringLiteral("证书的颁发机构不受信任（例如自签名证书）"));
    EXPECT_EQ(asked.fingerprint, CertificateTrust::fingerprint(first.certificate()));
    EXPECT_FALSE(asked.changed);
    EXPECT_FALSE(asked.validFrom.isEmpty());
    // Nothing is written to the program directory after a refusal.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("/trusted-certificates.txt"))));

    // Trusted: the page loads, and the fingerprint is kept in the program directory.
    m_questions.trustCertificates = true;
    ASSERT_TRUE(load(first.url()));
    EXPECT_EQ(evaluate(*m_browser, QStringLiteral("document.title")), QStringLiteral("secure"));
    // Asked again, since the earlier refusal was not kept.
    EXPECT_EQ(m_questions.certificates.size(), 2u);
    // A fresh CertificateTrust on the same directory finds the kept fingerprint, so the decision
    // outlasts the browsing objects.
    EXPECT_EQ(CertificateTrust(dir()).decide(QStringLiteral("127.0.0.1"), first.certificate()),
              CertificateTrust::Decision::Trusted);

    // The same host with another certificate: asked again, marked as changed.
    SecureServer second(QStringLiteral("b"));
    m_questions.trustCertificates = false;
    EXPECT_FALSE(load(second.url()));
    ASSERT_EQ(m_questions.certificates.size(), 3u);
    EXPECT_TRUE(m_questions.certificates[2].question.changed);
    EXPECT_TRUE(m_questions.certificates[2].question.text().contains(QStringLiteral("与您以前信任的证书不同")));
}

TEST_F(BrowserBehaviour, ScriptDialogsReachTheAgentAndALoopOfThemCanBeStopped) {
    ASSERT_TRUE(load(QUrl(m_files.base() + QStringLiteral("/page"))));
    // Prompts and alerts are accepted, confirms refused, the prompt answer is fixed text, and the
    // page is stopped whenever stopping is offered.
    m_questions.dialogAnswer = [](const FakeAgentQuestions::Dialog& d) {
        AgentQuestions::DialogAnswer a;
        a.accepted = d.kind != AgentQuestions::DialogKind::Confirm;
        a.text = QStringLiteral("回答");
        a.stopPage = d.offeredStop; // the agent stops the page as soon as offered
        return a;
    };
    // The prompt returns the fake's text; the refused confirm returns false.
    EXPECT_EQ(evaluate(*m_browser, QStringLiteral("(function(){var p=prompt('名字?','x');return String(p);})()")),
              QStringLiteral("回答"));
    EXPECT_EQ(evaluate(*m_browser, QStringLiteral("String(confirm('确定吗?'))")), QStringLiteral("false"));
    ASSERT_EQ(m_questions.dialogs.size(), 2u);
    EXPECT_EQ(m_questions.dialogs[0].kind, AgentQuestions::DialogKind::Prompt);
    EXPECT_EQ(m_questions.dialogs[0].text, QStringLiteral("名字?"));
    EXPECT_EQ(m_questions.dialogs[0].owner, m_browser->widget());
    // The title is the page's host followed by a fixed suffix.
    EXPECT_EQ(m_questions.dialogs[0].title, QStringLiteral("127.0.0.1 显示"));
    EXPECT_FALSE(m_questions.dialogs[0].offeredStop);
    // The first dialog of the page offers no stop; the second does, and the fake takes it.
    EXPECT_TRUE(m_questions.dialogs[1].offeredStop);
    // Stopped: a loop of alerts shows none, until the next document.
    EXPECT_EQ(
        evaluate(*m_browser, QStringLiteral("(function(){for(var i=0;i<50;++i)alert('循环'+i);return 'done';})()")),
        QStringLiteral("done"));
    // Fifty alerts ran through to 'done' and none of them reached the agent.
    EXPECT_EQ(m_questions.dialogs.size(), 2u);
    // A new document lifts the stop, so one alert reaches the agent again.
    ASSERT_TRUE(load(QUrl(m_files.base() + QStringLiteral("/page"))));
    evaluate(*m_browser, QStringLiteral("(function(){alert('又一个');return 1;})()"));
    EXPECT_EQ(m_questions.dialogs.size(), 3u);
}

TEST_F(BrowserBehaviour, PrintGoesThroughThePrintDialogAndPrintsToPdf) {
    ASSERT_TRUE(load(QUrl(m_files.base() + QStringLiteral("/page"))));
    // Where the fake agent's print dialog sends the output.
    m_questions.printToPdf = dir() + QStringLiteral("/page.pdf");
    QSignalSpy finished(m_browser->view(), &QWebEngineView::printFinished);
    m_browser->runScript(QStringLiteral("window.print()"));
    // First a non-empty file, then a PDF signature in its first five bytes, then printFinished,
    // once and with success.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(m_questions.printToPdf).size() > 0; }, 30000));
    EXPECT_EQ(m_questions.printDialogs, 1);
    QFile pdf(m_questions.printToPdf);
    ASSERT_TRUE(waitFor([&] { return pdf.open(QIODevice::ReadOnly) && pdf.peek(5) == "%PDF-"; }, 10000));
    // The engine's worker ends its painting after the file begins: the browser stays until it has.
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 30000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

TEST_F(BrowserBehaviour, CtrlWheelZoomsAndTheZoomIsKeptForTheWindow) {
    ASSERT_TRUE(load(QUrl(m_files.base() + QStringLiteral("/page"))));
    QWidget* target = m_browser->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    // Sends a control-wheel event straight to the focus proxy; 120 is one notch, positive zooming
    // in.
    const auto wheel = [target](int delta) {
        QWheelEvent event(QPointF(50, 50), target->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    // Two notches up from 100 reach 125 and one down returns to 110, so the steps are uneven; the
    // zoom is stored as a percentage string under the key given to equip.
    wheel(120);
    wheel(120);
    EXPECT_EQ(m_browsing->zoomOf(*m_browser), 125);
    EXPECT_DOUBLE_EQ(m_browser->view()->zoomFactor(), 1.25);
    EXPECT_EQ(m_settings.value(QStringLiteral("zoomTest")), QStringLiteral("125"));
    wheel(-120);
    EXPECT_EQ(m_settings.value(QStringLiteral("zoomTest")), QStringLiteral("110"));
    // The next document keeps the window's zoom.
    ASSERT_TRUE(load(QUrl(m_files.base() + QStringLiteral("/window.html"))));
    // The zoom of 110 carries over to the next document in the same browser.
    EXPECT_DOUBLE_EQ(m_browser->view()->zoomFactor(), 1.1);
}

} // namespace
