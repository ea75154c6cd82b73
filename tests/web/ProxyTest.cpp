// The proxy rules: the client's own HTTP requests, socket connections and the
// browser engine go through the proxy of the environment or of service.ini,
// except loopback and no_proxy hosts. The servers are named "service.test",
// which only the recording proxy resolves, so a request that arrives went
// through it.

#include "RecordingProxy.h"
#include "WebTestSupport.h"

#include "DemoClient.h"
#include "TempHome.h"

#include "app/ClientApp.h"
#include "remote/HttpClient.h"
#include "remote/NetworkProxy.h"
#include "service/DemoService.h"

#include <QJsonObject>
#include <QNetworkProxyFactory>

#include <gtest/gtest.h>

using namespace movari;
using movari::webtest::waitFor;

namespace {

// Builds an environment holding only the given pairs, so the test process's own variables cannot
// change the result.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, QString>> values) {
    QProcessEnvironment env;
    for (const auto& [name, value] : values)
        env.insert(QString::fromLatin1(name), value);
    return env;
}

TEST(ProxyRulesTest, KeyOverridesTheEnvironmentAndLoopbackIsAlwaysDirect) {
    // HTTPS_PROXY is upper-case and has no scheme. The no_proxy entries carry surrounding blanks,
    // and one contains a space inside.
    const QProcessEnvironment env = environment({{"http_proxy", QStringLiteral("http://envproxy:3128")},
                                                 {"HTTPS_PROXY", QStringLiteral("secure:8443")},
                                                 {"no_proxy", QStringLiteral(" .corp.test,skip.test ,10.1.2.3,bad host")}});
    const struct {
        const char* label;
        QString key;
        const char* url;
        QNetworkProxy::ProxyType type;
        const char* host;
        int port;
    } cases[] = {
        {"env http", QString(), "http://service.test/a", QNetworkProxy::HttpProxy, "envproxy", 3128},
        {"env https, scheme-less address", QString(), "https://service.test/a", QNetworkProxy::HttpProxy, "secure", 8443},
        {"no_proxy domain", QString(), "http://a.corp.test/", QNetworkProxy::NoProxy, "", 0},
        {"no_proxy domain itself", QString(), "http://corp.test/", QNetworkProxy::NoProxy, "", 0},
        {"no_proxy is not a suffix match", QString(), "http://xcorp.test/", QNetworkProxy::HttpProxy, "envproxy", 3128},
        {"no_proxy host and sub-host", QString(), "http://www.skip.test/", QNetworkProxy::NoProxy, "", 0},
        {"no_proxy address", QString(), "http://10.1.2.3:81/", QNetworkProxy::NoProxy, "", 0},
        {"loopback address", QString(), "http://127.0.0.1:18610/", QNetworkProxy::NoProxy, "", 0},
        {"loopback net", QString(), "http://127.8.9.10/", QNetworkProxy::NoProxy, "", 0},
        {"ipv6 loopback", QString(), "http://[::1]:80/", QNetworkProxy::NoProxy, "", 0},
        {"localhost sub-host", QString(), "http://w1.localhost:18610/", QNetworkProxy::NoProxy, "", 0},
        {"key proxy", QStringLiteral("http://keyproxy:8080"), "https://corp.test/", QNetworkProxy::HttpProxy, "keyproxy", 8080},
        {"key proxy keeps loopback direct", QStringLiteral("http://keyproxy:8080"), "http://localhost/", QNetworkProxy::NoProxy, "", 0},
        {"key direct", QStringLiteral("direct"), "http://service.test/", QNetworkProxy::NoProxy, "", 0},
        {"unusable key falls back to the environment", QStringLiteral("::"), "http://service.test/", QNetworkProxy::HttpProxy, "envproxy", 3128},
    };
    for (const auto& c : cases) {
        // Rules are resolved from the key and the environment, then asked about each URL.
        const ProxyRules rules = ProxyRules::resolve(c.key, env);
        const QNetworkProxy proxy = rules.proxyFor(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(proxy.type(), c.type) << c.label;
        // Host and port are only compared for rows that expect a proxy.
        if (c.type == QNetworkProxy::HttpProxy) {
            EXPECT_EQ(proxy.hostName(), QString::fromLatin1(c.host)) << c.label;
            EXPECT_EQ(proxy.port(), c.port) << c.label;
        }
    }
    // The entry with a blank is not taken (it would reach the engine's switches).
    EXPECT_FALSE(ProxyRules::resolve(QString(), env).bypass.contains(QStringLiteral("bad host")));
    // Nothing set: the desktop decides, and the engine gets no switches.
    const ProxyRules none = ProxyRules::resolve(QString(), QProcessEnvironment());
    // With neither key nor environment, DefaultProxy is returned so that the system setting
    // applies.
    EXPECT_EQ(none.proxyFor(QUrl(QStringLiteral("http://service.test/"))).type(), QNetworkProxy::DefaultProxy);
    EXPECT_TRUE(none.chromiumSwitches().isEmpty());
    // The key "direct" becomes a single switch that turns the engine's proxy off.
    EXPECT_EQ(ProxyRules::resolve(QStringLiteral("direct"), env).chromiumSwitches(), QStringLiteral("--no-proxy-server"));
    const QString switches = ProxyRules::resolve(QString(), env).chromiumSwitches();
    EXPECT_TRUE(switches.contains(QStringLiteral("--proxy-server=http=http://envproxy:3128;https=http://secure:8443")))
        << switches.toStdString();
    EXPECT_TRUE(switches.contains(QStringLiteral("*.corp.test"))) << switches.toStdString();
}

class ProxyEndToEnd : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The demo service listens on loopback at a free port; listen returns 0 on failure.
        m_service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(m_service->listen(0), 0);
        // The recording proxy maps service.test to loopback. Only a request sent through the proxy
        // can reach the service under that name.
        m_proxy = std::make_unique<RecordingProxy>(std::map<std::string, std::string>{{"service.test", "127.0.0.1"}});
        ASSERT_NE(m_proxy->port(), 0);
        m_proxyUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_proxy->port());
        m_serviceTest = QStringLiteral("http://service.test:%1").arg(m_service->port());
    }
    void TearDown() override {
        // Clears the application-wide proxy factory so the next test starts from the default.
        QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
        m_client.reset();
        m_proxy.reset();
        m_service.reset();
        TempHome::TearDown();
    }
    // Counts recorded proxy requests whose text contains the given fragment, such as a method
    // followed by the full URL.
    int proxied(const QString& text) const {
        int n = 0;
        for (const std::string& r : m_proxy->requests())
            n += QString::fromStdString(r).contains(text) ? 1 : 0;
        return n;
    }

    std::unique_ptr<demo::DemoService> m_service;
    std::unique_ptr<RecordingProxy> m_proxy;
    std::unique_ptr<ClientApp> m_client;
    QString m_proxyUrl;
    QString m_serviceTest;
};

// HttpClient serves the bridge's server calls (relay, WeChat, visitor info).
TEST_F(ProxyEndToEnd, ServerRequestsGoThroughTheProxyExceptNoProxyAndLoopback) {
    NetworkProxy::install(ProxyRules::resolve(QString(), environment({{"http_proxy", m_proxyUrl}})));
    HttpClient http(10000);
    const QString notice = http.get(m_serviceTest + QStringLiteral("/ad.jsp"));
    EXPECT_TRUE(notice.contains(QStringLiteral("last_version"))) << notice.toStdString();
    // The request line has the method and the full service.test URL, as a proxy sees it.
    EXPECT_EQ(proxied(QStringLiteral("GET ") + m_serviceTest + QStringLiteral("/ad.jsp")), 1);
    // A form post arrives with its body.
    http.postForm(m_serviceTest + QStringLiteral("/save_error.jsp"),
                  QStringLiteral("account=demo&error_type=1&error_miaoshu=via%20proxy"));
    EXPECT_EQ(proxied(QStringLiteral("POST ") + m_serviceTest + QStringLiteral("/save_error.jsp")), 1);
    // The form body reached the service with its %20 decoded.
    ASSERT_EQ(m_service->errorReports().size(), 1);
    EXPECT_EQ(m_service->errorReports().at(0).toObject().value(QStringLiteral("error_miaoshu")).toString(),
              QStringLiteral("via proxy"));

    // Loopback goes direct.
    const int before = int(m_proxy->requests().size());
    EXPECT_FALSE(http.get(m_service->baseUrl() + QStringLiteral("/ad.jsp")).isEmpty());
    // The request to the loopback address added nothing to the proxy's record.
    EXPECT_EQ(int(m_proxy->requests().size()), before);

    // A no_proxy host does not go through the proxy: service.test does not resolve without it.
    NetworkProxy::install(ProxyRules::resolve(
        QString(), environment({{"http_proxy", m_proxyUrl}, {"no_proxy", QStringLiteral("localhost,.test")}})));
    HttpClient direct(5000);
    const HttpReply reply = direct.send("GET", m_serviceTest + QStringLiteral("/ad.jsp"), {});
    EXPECT_FALSE(reply.answered);
    EXPECT_EQ(int(m_proxy->requests().size()), before);

    // The key of service.ini overrides the environment's no_proxy.
    NetworkProxy::install(ProxyRules::resolve(
        m_proxyUrl, environment({{"http_proxy", QStringLiteral("http://127.0.0.1:1")}, {"no_proxy", QStringLiteral(".test")}})));
    HttpClient keyed(10000);
    EXPECT_TRUE(keyed.get(m_serviceTest + QStringLiteral("/ad.jsp")).contains(QStringLiteral("last_version")));
    EXPECT_EQ(proxied(QStringLiteral("GET ") + m_serviceTest + QStringLiteral("/ad.jsp")), 2);
}

// What a socket upload uses: the proxy for the picture server's host and port.
TEST_F(ProxyEndToEnd, SocketConnectionsAskForTheProxyOfTheirHost) {
    NetworkProxy::install(ProxyRules::resolve(QString(), environment({{"http_proxy", m_proxyUrl}})));
    // A host that is not loopback gets the environment's proxy with its host and port, as a socket
    // upload would use it.
    const QNetworkProxy remote = NetworkProxy::forUrl(QUrl(QStringLiteral("http://pic.test:9000")));
    EXPECT_EQ(remote.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(remote.hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(remote.port(), m_proxy->port());
    EXPECT_EQ(NetworkProxy::forUrl(QUrl(QStringLiteral("http://127.0.0.1:9000"))).type(), QNetworkProxy::NoProxy);
}

// The real client: the sign-in pages of the login server at service.test load
// in the browser engine through the proxy; the console on w1.localhost is direct.
TEST_F(ProxyEndToEnd, SignInPagesLoadThroughTheProxyFromTheEnvironment) {
    // http_proxy is set only around loading the config and building the client. It is removed
    // before start(), so the proxying below must rest on what was read by then.
    qputenv("http_proxy", m_proxyUrl.toUtf8());
    qunsetenv("no_proxy");
    // Rewrites service.ini in the temporary home so the client uses the demo service under the
    // name service.test.
    ASSERT_TRUE(democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), m_serviceTest));
    m_client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
    qunsetenv("http_proxy");
    m_client->start();
    ASSERT_TRUE(waitFor([this] { return m_client->browsersReady(); }, 10000));
    ASSERT_TRUE(democlient::typeAndPress(*m_client, QStringLiteral("demo"), QStringLiteral("demo123")));
    ASSERT_TRUE(waitFor([this] { return m_client->signIn().state() == SignIn::State::Ready; }, 60000));
    // The sign-in page and the notice both went through the proxy. No loopback or localhost
    // request was recorded there.
    EXPECT_GE(proxied(m_serviceTest + QStringLiteral("/microsoft-lo.jsp")), 1);
    EXPECT_GE(proxied(m_serviceTest + QStringLiteral("/ad.jsp")), 1);
    EXPECT_EQ(proxied(QStringLiteral("localhost")), 0);
    EXPECT_EQ(proxied(QStringLiteral("127.0.0.1")), 0);
}

} // namespace
