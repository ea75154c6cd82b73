/*
 * Checks HttpClient against a local StandinServer. get and postForm must return the reply body as
 * text whatever the status code. They must return empty text when nothing came back, when the URL
 * cannot be used, or when the time limit passes. Each test starts its own server on a port the
 * system picks, then reads back the requests that server recorded. The last test runs the client
 * on a worker thread and counts timer ticks on the starting thread, which shows the waiting
 * happens off that thread.
 */
#include "remote/HttpClient.h"
#include "standins/StandinServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using movari::HttpClient;
using namespace movari::standins;

namespace {

QString baseOf(const StandinServer& s) {
    return s.baseUrl();
}

// A port on which nothing listens.
quint16 closedPort() {
    // Listening on port 0 lets the system pick a free port. Closing it right away leaves a port
    // where connections are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

TEST(HttpClientTest, ReturnsBodyWhateverTheStatusAndEmptyTextWhenNothingCameBack) {
    struct Case {
        const char* name;
        StandinReply reply;
        QString expected;
    };
    // The expected text is the original text, so the client must decode the body with the charset
    // declared in Content-Type rather than as UTF-8.
    StandinReply gbk = StandinReply::text(QStringLiteral("中文 ok"), "GBK");
    StandinReply bom;
    bom.contentType = "text/plain";
    // The body starts with a UTF-8 byte-order mark, and the expected text does not, so the client
    // must drop the mark when decoding.
    bom.body = QByteArray("\xEF\xBB\xBF") + QStringLiteral("无标记").toUtf8();
    StandinReply undeclared;
    undeclared.contentType = "text/plain";
    undeclared.body = QStringLiteral("默认").toUtf8();
    const Case cases[] = {
        {"plain json", StandinReply::json("{\"a\":1}"), QStringLiteral("{\"a\":1}")},
        {"server error keeps its body", StandinReply::json("{\"error\":\"boom\"}", 500),
         QStringLiteral("{\"error\":\"boom\"}")},
        {"not found keeps its body", StandinReply::notFound(), QStringLiteral("not found")},
        {"empty reply", StandinReply::json(""), QString()},
        {"declared GBK", gbk, QStringLiteral("中文 ok")},
        {"byte-order mark", bom, QStringLiteral("无标记")},
        {"no charset reads UTF-8", undeclared, QStringLiteral("默认")},
        {"connection dropped", StandinReply::dropped(), QString()},
    };
    for (const Case& c : cases) {
        // Each pass builds a new server whose handler returns only the current case's reply, so
        // request counts never mix between cases.
        StandinServer server([&](const RecordedRequest&) { return c.reply; });
        // start returns the port it listens on; zero means it could not listen.
        ASSERT_NE(server.start(), 0);
        HttpClient http(5000);
        EXPECT_EQ(http.get(baseOf(server) + "/x?y=1"), c.expected) << c.name;
        // Qt's HTTP stack sends a GET again once when the connection closes
        // before any reply, as browsers do.
        EXPECT_EQ(server.requestCount(), c.reply.drop ? 2 : 1) << c.name;
    }
}

TEST(HttpClientTest, UnreachableServerOrBadUrlGivesEmptyText) {
    HttpClient http(5000);
    EXPECT_EQ(http.get(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort())), QString());
    EXPECT_EQ(http.postForm(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()), "{}"), QString());
    EXPECT_EQ(http.get(QString()), QString());
    EXPECT_EQ(http.get(QStringLiteral("/relative/only")), QString());
    EXPECT_EQ(http.get(QStringLiteral("ftp://127.0.0.1/x")), QString());
}

TEST(HttpClientTest, RequestPastTheTimeLimitCountsAsFailed) {
    StandinServer server([](const RecordedRequest&) {
        StandinReply r = StandinReply::json("{\"late\":1}");
        r.delayMs = 1500;
        return r;
    });
    ASSERT_NE(server.start(), 0);
    // A 200 ms limit against a 1500 ms server delay. Returning in under 1400 ms shows the client
    // gave up at its limit instead of waiting for the late reply.
    HttpClient http(200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(http.get(baseOf(server) + "/slow"), QString());
    EXPECT_LT(clock.elapsed(), 1400);
}

TEST(HttpClientTest, PostSendsFormHeadersAndExactLength) {
    StandinServer server([](const RecordedRequest&) { return StandinReply::json("{\"ok\":1}"); });
    ASSERT_NE(server.start(), 0);
    HttpClient http(5000);
    const QString body = QStringLiteral("{\"user_list\": [{\"openid\":\"a\",\"lang\":\"zh_CN\"}]}");
    EXPECT_EQ(http.postForm(baseOf(server) + "/p", body), QStringLiteral("{\"ok\":1}"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body.toUtf8());
    // Exactly one Content-Length header must appear, and it must equal the byte length of the
    // UTF-8 body.
    EXPECT_EQ(requests[0].header("Content-Length"), QByteArray::number(body.toUtf8().size()));
    EXPECT_EQ(requests[0].headerCount("Content-Length"), 1);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // GET carries no body.
    http.get(baseOf(server) + "/g");
    EXPECT_EQ(server.requests().at(1).method, "GET");
    EXPECT_TRUE(server.requests().at(1).body.isEmpty());
}

TEST(HttpClientTest, SlowServerDoesNotBlockTheThreadThatStartedTheRequest) {
    StandinServer server([](const RecordedRequest&) {
        StandinReply r = StandinReply::json("{\"slow\":true}");
        r.delayMs = 600;
        return r;
    });
    ASSERT_NE(server.start(), 0);
    const QString url = baseOf(server) + "/slow";

    QString result;
    // The lambda captures result and url by reference. That is sound only because this function
    // waits for the thread to end before reading result or returning.
    QThread* worker = QThread::create([&] {
        HttpClient http(5000);
        result = http.get(url);
    });
    QEventLoop loop;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // The loop quits on finished, and wait() follows, so the thread has surely ended before it is
    // deleted.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // A tick every 20 ms over a 600 ms delay gives about 30 ticks if this thread stays free; the
    // check asks for only 10 to allow for slow machines.
    ticker.start(20);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;

    EXPECT_EQ(result, QStringLiteral("{\"slow\":true}"));
    // The starting thread kept handling its events while the worker waited.
    EXPECT_GE(ticks, 10);
}
