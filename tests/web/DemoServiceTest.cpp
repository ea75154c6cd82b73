// The demo service's login server over plain HTTP: what each demo account
// answers at both stages, the notice page modes and the console page.

#include "WebTestSupport.h"

#include "core/ServiceConfig.h"
#include "core/TextCodecs.h"
#include "service/DemoService.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace movari;
using movari::webtest::httpGet;
using movari::webtest::waitFor;

namespace {

class DemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_service.listen(0), 0); }

    QString firstStage(const QString& account, const QString& password, int* status = nullptr,
                       QByteArray* location = nullptr) {
        const QString encoded = ly_jiami(password, ServiceConfig::defaults().loginKey);
        return QString::fromUtf8(
            httpGet(QUrl(m_service.baseUrl() + QStringLiteral("/microsoft-lo.jsp?zh=") + account +
                         QStringLiteral("&gh=mv&password=") + encoded + QStringLiteral("&client=vb&m=1")),
                    status, location));
    }
    static QString member(const QString& page, const QString& key) {
        const auto m = QRegularExpression(QLatin1Char('"') + key + QStringLiteral("\":\"([^\"]*)\"")).match(page);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
    }
    QString secondStage(const QString& firstPage) {
        QUrl check(member(firstPage, QStringLiteral("url")).remove(QStringLiteral("amp;")) +
                   QStringLiteral("&banbenhao=2.5.9"));
        check.setHost(QStringLiteral("127.0.0.1"));
        const QString page = QString::fromUtf8(httpGet(check));
        const auto m = QRegularExpression(QStringLiteral("id=\"islogin\" value=\"([^\"]*)\"")).match(page);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
    }

    demo::DemoService m_service{ServiceConfig::defaults()};
};

TEST_F(DemoServiceTest, EveryScenarioAccountAnswersItsCodes) {
    struct Case {
        const char* account;
        const char* password;
        const char* first;  // islogin of the first stage
        const char* second; // islogin of the second stage ("" when there is none)
    };
    const Case cases[] = {
        {"demo", "demo123", "1", "1"},    {"13800000000", "demo123", "1", "1"}, {"demo", "wrong", "2", ""},
        {"nobody", "demo123", "2", ""},   {"refused", "demo123", "0", ""},      {"odd", "demo123", "3", ""},
        {"anomaly", "demo123", "1", "0"}, {"busy", "demo123", "1", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const QString page = firstStage(QString::fromUtf8(c.account), QString::fromUtf8(c.password));
        EXPECT_EQ(member(page, QStringLiteral("islogin")), QString::fromUtf8(c.first));
        // The client reads the keys in this order.
        const QStringList keys = {QStringLiteral("\"url\""),     QStringLiteral("\"uname\""),
                                  QStringLiteral("\"islogin\""), QStringLiteral("\"adtitle\""),
                                  QStringLiteral("\"adtxt\""),   QStringLiteral("\"adurl\"")};
        qsizetype at = -1;
        for (const QString& key : keys) {
            const qsizetype next = page.indexOf(key);
            EXPECT_GT(next, at) << key.toStdString();
            at = next;
        }
        if (*c.second) {
            EXPECT_TRUE(member(page, QStringLiteral("url")).startsWith(QStringLiteral("http://w")));
            EXPECT_TRUE(member(page, QStringLiteral("url")).contains(QStringLiteral("&amp;")));
            EXPECT_EQ(secondStage(page), QString::fromUtf8(c.second));
        }
    }
}

TEST_F(DemoServiceTest, ErrorPageScenarios) {
    EXPECT_TRUE(firstStage(QStringLiteral("nofile"), QStringLiteral("demo123"))
                    .contains(QStringLiteral("系统找不到指定的文件")));
    int status = 0;
    QByteArray location;
    firstStage(QStringLiteral("unreachable"), QStringLiteral("demo123"), &status, &location);
    EXPECT_EQ(status, 302);
    EXPECT_EQ(location, QByteArrayLiteral("http://127.0.0.1:9/"));
}

TEST_F(DemoServiceTest, NoticePageModes) {
    const auto version = [this] {
        const QString page = QString::fromUtf8(httpGet(QUrl(m_service.baseUrl() + QStringLiteral("/ad.jsp"))));
        const auto m = QRegularExpression(QStringLiteral("\"last_version\":\"([^\"]*)\"")).match(page);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    EXPECT_EQ(version(), demo::DemoService::CurrentVersion);
    httpGet(QUrl(m_service.baseUrl() + QStringLiteral("/demo/ad?mode=upgrade")));
    EXPECT_EQ(version(), demo::DemoService::NewerVersion);

    // A held notice request is answered only when the mode changes.
    m_service.setAdMode(demo::DemoService::AdMode::Hang);
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(m_service.baseUrl() + QStringLiteral("/ad.jsp"))));
    waitFor([] { return false; }, 700);
    EXPECT_FALSE(reply->isFinished());
    m_service.setAdMode(demo::DemoService::AdMode::Normal);
    EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }, 5000));
    EXPECT_TRUE(reply->readAll().contains("var ad = "));
    delete reply;
}

TEST_F(DemoServiceTest, ConsolePageNeedsAConfirmedSession) {
    int status = 0;
    httpGet(QUrl(m_service.baseUrl() + QStringLiteral("/console/index.html?t=forged")), &status);
    EXPECT_EQ(status, 403);

    const QUrl console = webtest::signInOverHttp(m_service, QStringLiteral("demo"), QStringLiteral("demo123"));
    ASSERT_TRUE(console.toString().startsWith(QStringLiteral("http://w1.localhost:")));
    QUrl local = console;
    local.setHost(QStringLiteral("127.0.0.1"));
    const QString page = QString::fromUtf8(httpGet(local, &status));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(page.contains(QStringLiteral("var movariSession = {")));
    EXPECT_TRUE(page.contains(QStringLiteral("src=\"about:blank\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("name=\"beh_safe_page\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("value=\"演示客服\"")));

    // The page's own files, and nothing outside them.
    httpGet(QUrl(m_service.baseUrl() + QStringLiteral("/console/console.js")), &status);
    EXPECT_EQ(status, 200);
    httpGet(QUrl(m_service.baseUrl() + QStringLiteral("/console/..%2Fservice.ini")), &status);
    EXPECT_EQ(status, 404);
}

// Clients that give up before a delayed answer is due: the service drops the
// answer and goes on serving everyone else.
TEST(DemoServiceDroppedClients, DelayedAnswersToVanishedClientsAreDropped) {
    constexpr int DelayMs = 400;
    demo::DemoService service(ServiceConfig::defaults(),
                              demo::DemoService::Options{std::chrono::milliseconds(DelayMs)});
    ASSERT_NE(service.listen(0), 0);
    const QString encoded = ly_jiami(QStringLiteral("x"), ServiceConfig::defaults().loginKey);
    const QByteArray slowTarget = "/microsoft-lo.jsp?zh=slow&gh=1&password=" + encoded.toLatin1() + "&client=vb";

    // Sends the request on a connection of its own and drops the connection once
    // the service has taken the request.
    const auto requestAndHangUp = [&service](const QByteArray& target, const QString& path) {
        const int before = service.requestCount(path);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, service.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_TRUE(waitFor([&] { return service.requestCount(path) > before; }, 5000));
        socket.abort();
    };

    // One client waits for the slow answer, one gives up on it, and one gives up
    // on a held notice page.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> patient(
        manager.get(QNetworkRequest(QUrl(service.baseUrl() + QString::fromLatin1(slowTarget)))));
    requestAndHangUp(slowTarget, QStringLiteral("/microsoft-lo.jsp"));
    service.setAdMode(demo::DemoService::AdMode::Hang);
    requestAndHangUp("/ad.jsp", QStringLiteral("/ad.jsp"));
    // Let the service see the connections close before the answers are due.
    waitFor([] { return false; }, 200);
    service.setAdMode(demo::DemoService::AdMode::Normal);

    EXPECT_TRUE(waitFor([&] { return patient->isFinished(); }, DelayMs * 20));
    EXPECT_TRUE(patient->readAll().contains("islogin"));
    waitFor([] { return false; }, DelayMs);

    // Still serving.
    int status = 0;
    const QByteArray notice = httpGet(QUrl(service.baseUrl() + QStringLiteral("/ad.jsp")), &status);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(notice.contains("var ad = "));
}

// The service's connections over real sockets: a body over the limit is
// refused from its length before it is read, one within it is served, and a
// connection is closed once it has been idle, but never while it waits for
// its answer.
TEST(DemoServiceConnections, BodiesOverTheLimitAreRefusedAndIdleConnectionsClosed) {
    demo::DemoService::Options options;
    options.slowSignInDelay = std::chrono::milliseconds(900);
    options.connections.maxBodyBytes = 1024;
    options.connections.idleTime = std::chrono::milliseconds(300);
    demo::DemoService service(ServiceConfig::defaults(), options);
    ASSERT_NE(service.listen(0), 0);

    struct Client {
        QTcpSocket socket;
        QByteArray received;
    };
    const auto open = [&service](Client& client) {
        QObject::connect(&client.socket, &QTcpSocket::readyRead,
                         [&client] { client.received += client.socket.readAll(); });
        client.socket.connectToHost(QHostAddress::LocalHost, service.port());
        return waitFor([&client] { return client.socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    };
    const auto closed = [](Client& client) {
        return waitFor([&client] { return client.socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    };
    const QByteArray post = "POST /save_error.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";

    // A gigabyte announced: only the head and a little of the body are sent,
    // and the refusal comes without the rest.
    Client big;
    ASSERT_TRUE(open(big));
    big.socket.write(post + "Content-Length: 1073741824\r\n\r\n" + QByteArray(512, 'x'));
    EXPECT_TRUE(waitFor([&big] { return big.received.contains("\r\n\r\n"); }, 5000));
    EXPECT_TRUE(big.received.startsWith("HTTP/1.1 413 ")) << big.received.toStdString();
    EXPECT_TRUE(closed(big));

    // Within the limit: served on a connection that is kept, until it is idle.
    Client small;
    ASSERT_TRUE(open(small));
    const QByteArray form = "account=demo&error_type=crash";
    small.socket.write(post + "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    EXPECT_TRUE(waitFor([&small] { return small.received.startsWith("HTTP/1.1 200 "); }, 5000))
        << small.received.toStdString();
    EXPECT_EQ(service.requestCount(QStringLiteral("/save_error.jsp")), 1);
    EXPECT_EQ(service.errorReports().size(), 1);
    EXPECT_TRUE(closed(small));

    // A connection that sends nothing is closed as well.
    Client silent;
    ASSERT_TRUE(open(silent));
    EXPECT_TRUE(closed(silent));

    // An answer held longer than the idle time still comes: the connection waits for it, it is not idle.
    Client patient;
    ASSERT_TRUE(open(patient));
    const QString encoded = ly_jiami(QStringLiteral("demo123"), ServiceConfig::defaults().loginKey);
    patient.socket.write("GET /microsoft-lo.jsp?zh=slow&gh=mv&password=" + encoded.toLatin1() +
                         "&client=vb HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(waitFor([&patient] { return patient.received.contains("islogin"); }, 5000))
        << patient.received.toStdString();
    EXPECT_TRUE(closed(patient));
}

} // namespace
