// The client object, page access and document events on the real engine,
// against the reference console of the demo service.

#include "WebTestSupport.h"

#include "console/ConsoleClientObject.h"
#include "console/ConsoleSession.h"
#include "console/ScriptBridge.h"
#include "console/TrustedOrigins.h"
#include "core/SharedState.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"

#include "TempHome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

// Records the page's calls that reach the areas, in one list.
struct RecordingOperations : NoAlertArea, NoPresenceArea, NoSystemArea {
    // Every area writes into this one list, so a test can check the order of calls across alerts,
    // presence and system, and not only within one area.
    QStringList calls;
    // The value networkAvailable hands back; a test sets it to false to see that a boolean reaches
    // the page as false rather than as a string.
    bool net = true;
    void setAlertMode(int mode) override { calls << QStringLiteral("tishi %1").arg(mode); }
    // Both values are joined with spaces. An empty text leaves a trailing space, so a page call
    // with no arguments records "showtishi1 0 ".
    void showTip(int ztbj, const QString& text) override {
        calls << QStringLiteral("showtishi1 %1 %2").arg(ztbj).arg(text);
    }
    // Only four of the notice's fields go into the record, so the page's six-argument xiaoxi_tishi
    // call shows up with four values.
    void showConversation(const ConversationNotice& n) override {
        calls << QStringLiteral("xiaoxi_tishi %1 %2 %3 %4").arg(n.id, n.name, n.source, n.text);
    }
    // The call is recorded before the answer is returned, so the list also shows that the page
    // asked.
    bool networkAvailable() override {
        calls << QStringLiteral("GetNet");
        return net;
    }
    // Nothing is recorded here. The padded key lets a test see what text comes back to the page,
    // and the tests expect "valueofcolor" there.
    QString readPageValue(const QString& key) override {
        return QStringLiteral(" value of ") + key + QStringLiteral(" ");
    }
    // One object serves as all three areas. PageAreas only holds pointers to it, so m_ops has to
    // outlive the client object that uses them.
    PageAreas areas() {
        PageAreas a;
        a.alerts = this;
        a.presence = this;
        a.system = this;
        return a;
    }
};

// Keeps whatever the session pushes to the host window, so the polling test can check each setting
// after the console page is read.
struct RecordingHost : ConsoleHost {
    int alertMode = 0;
    int soundSet = 0; // 1 on, 2 off
    QString leaveCaption, invisibleCaption;
    // Stays 0 until registerHotKey runs; the polling test waits for it to become non-zero.
    int hotKey = 0;
    QString openCaption, hooksCaption;
    // A count rather than a flag, so the mouse-down test can wait for at least one close.
    int tipClosed = 0;
    void setSoundChecked(bool on) override { soundSet = on ? 1 : 2; }
    void setAlertModeChecked(int mode) override { alertMode = mode; }
    void setIdleCaptions(const QString& a, const QString& b) override {
        leaveCaption = a;
        invisibleCaption = b;
    }
    void registerHotKey(int n, const QString& open, const QString& hooks) override {
        hotKey = n;
        openCaption = open;
        hooksCaption = hooks;
    }
    void closeTipWindow() override { ++tipClosed; }
};

// Each test gets a fresh demo service on a free port and a real engine browser wired to a session.
// The session trusts the service's address. The client object forwards VBMache to a ScriptBridge
// that uses the fixture's home directory.
class BrowserContract : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // listen(0) picks any free port, and the assertion treats a result of 0 as failure.
        m_service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(m_service->listen(0), 0);
        // Login, web and picture servers all point at the demo service, so TrustedOrigins built
        // from this config covers its origin and no other host.
        ServiceConfig config = ServiceConfig::defaults();
        config.loginServer = config.webSite = m_service->baseUrl();
        config.pictureServer = m_service->baseUrl() + QStringLiteral("/pic{n}");

        // The browser comes first because the bridge and the session both take it by reference.
        m_browser = std::make_unique<WebEngineBrowser>(nullptr);
        m_bridge = std::make_unique<ScriptBridge>(*m_browser, dir());
        // The lambda reads m_bridge when it is called, not when it is created, so the bridge must
        // still exist whenever the page calls VBMache.
        m_client = std::make_unique<ConsoleClientObject>(
            [this](const QString& paras, const QString& context) { m_bridge->VBMache(paras, context); }, m_ops.areas());
        m_session = std::make_unique<ConsoleSession>(*m_browser, &m_host, TrustedOrigins::fromConfig(config));
        // The browser keeps a plain pointer to the client object and gets its trust policy from
        // the session. Both are set before any page loads.
        m_browser->setClientObject(m_client.get());
        m_browser->setTrustPolicy(m_session->trustPolicy());
        // The fixture signs in over HTTP itself, so the session's own sign-in state is set to sent
        // and accepted by hand.
        m_session->setSignInSent(true);
        m_session->setSignInAccepted(true);
        // Each completed document is stored as its address and a top-level flag, and the first
        // test looks them up later.
        QObject::connect(m_browser.get(), &Browser::documentComplete,
                         [this](const QUrl& url, bool isTop) { m_completions << qMakePair(url.toString(), isTop); });
        // loadConsole waits for this count to become non-zero.
        QObject::connect(m_session.get(), &ConsoleSession::consoleLoaded, [this] { ++m_loaded; });
    }
    // This order differs from the order in which the members would be destroyed by default. The
    // session, bridge and browser all refer to other objects, so they go first. The client object,
    // which the browser points at, follows the browser, and the service stops last.
    void TearDown() override {
        m_session.reset();
        m_bridge.reset();
        m_browser.reset();
        m_client.reset();
        m_service.reset();
        TempHome::TearDown();
    }

    // Signs in over HTTP and loads the console page; true once its blank frame completed.
    bool loadConsole() {
        // An invalid address means the HTTP sign-in did not produce a console address, so no page
        // is opened.
        const QUrl console = webtest::signInOverHttp(*m_service, QStringLiteral("demo"), QStringLiteral("demo123"));
        if (!console.isValid())
            return false;
        m_session->openConsole(console);
        // Both waits must succeed: first the session reports the console as loaded, then the
        // browser stops loading.
        return waitFor([this] { return m_loaded > 0; }) && waitFor([this] { return !m_browser->isBusy(); });
    }
    // Runs the script in the page and returns its value as text. The tests end their setup scripts
    // with '' so the value is empty.
    QString js(const QString& script) { return evaluate(*m_browser, script); }
    // Waits until the script's value is the expected text.
    bool jsBecomes(const QString& script, const QString& expected) {
        // Polls because injection, answers and page scripts take effect asynchronously.
        return waitFor([&] { return js(script) == expected; });
    }

    std::unique_ptr<demo::DemoService> m_service;
    std::unique_ptr<WebEngineBrowser> m_browser;
    std::unique_ptr<ScriptBridge> m_bridge;
    std::unique_ptr<ConsoleClientObject> m_client;
    std::unique_ptr<ConsoleSession> m_session;
    RecordingOperations m_ops;
    RecordingHost m_host;
    SharedState m_state;
    // Address and top-level flag of each documentComplete, in the order the signals came.
    QList<QPair<QString, bool>> m_completions;
    int m_loaded = 0;
};

TEST_F(BrowserContract, ConsoleSeesClientObjectAndInjectionSetsClientFlag) {
    ASSERT_TRUE(loadConsole());
    // The object already exists before injection, so the page can call it right away.
    EXPECT_EQ(js(QStringLiteral("typeof window.movarivb")), QStringLiteral("object"));
    EXPECT_EQ(js(QStringLiteral("typeof movarivb.VBMache + typeof movarivb.showtishi1 + typeof movarivb.Getlists")),
              QStringLiteral("functionfunctionfunction"));
    // The page's own value until the client says it is there.
    EXPECT_EQ(js(QStringLiteral("String(mvclient.client)")), QStringLiteral("0"));

    // Injection is what changes mvclient.client from the page's own 0 to the number 1.
    m_session->injectClientObject();
    EXPECT_TRUE(jsBecomes(QStringLiteral("String(mvclient.client)"), QStringLiteral("1")));
    EXPECT_EQ(js(QStringLiteral("typeof mvclient.client")), QStringLiteral("number"));
    // The frame named beh_safe_page must see the same object as the top window, not a copy.
    EXPECT_EQ(js(QStringLiteral("String(frames['beh_safe_page'].document.movarivb === window.movarivb)")),
              QStringLiteral("true"));

    // A page that replaced the object gets it back from the next injection.
    js(QStringLiteral("window.movarivb = null; ''"));
    // A second injection puts the object back after the page replaced it with null.
    m_session->injectClientObject();
    EXPECT_TRUE(jsBecomes(QStringLiteral("typeof window.movarivb.VBMache"), QStringLiteral("function")));

    // Completions: the blank frame (reported by the page's bootstrap) and the top document.
    EXPECT_TRUE(m_completions.contains(qMakePair(QStringLiteral("about:blank"), false)));
    // The top document's completion may come after the load wait, so this polls for it.
    EXPECT_TRUE(waitFor([this] {
        return std::any_of(m_completions.begin(), m_completions.end(), [](const QPair<QString, bool>& c) {
            return c.second && c.first.contains(QLatin1String("/console/index.html"));
        });
    }));
    // On failure the message prints the address the session ended at.
    EXPECT_TRUE(m_session->consoleReached()) << m_session->consoleAddress().toStdString();
}

TEST_F(BrowserContract, BridgeRequestWritesVbDataAndCallsItsCallback) {
    ASSERT_TRUE(loadConsole());
    // "add" stores a row whose name holds an apostrophe and non-ASCII text and has no callback.
    // "selall" names gotIt with JPra '1', so only the second request should produce an answer.
    js(QStringLiteral(R"JS(
        window.__answers = [];
        window.gotIt = function (a) { window.__answers.push(a + '|' + document.getElementById('VbData').value); };
        movarivb.VBMache(JSON.stringify({Tname: 'VBWxMyFg', Act: 'add', WbData: '1', WbEle: '',
            JData: JSON.stringify({Wxid: '77', Wxuserid: 'u9', Wxn: 'gh_t', Wxstyle_name: "O'Neil 号",
                                   WxCode: 'tok', WxServer: 'http://relay', WxZh: 'zh', MI: '5'}),
            Jcontrl: ''}));
        movarivb.VBMache(JSON.stringify({Tname: 'VBWxMyFg', Act: 'selall', WbData: '1', WbEle: '',
            JData: JSON.stringify({Wxuserid: 'u9', n: 'gh_t', Iid: '5'}),
            Jcontrl: JSON.stringify({JPra: '1', JFun: 'gotIt', JQt: ''})}));
        ''
    )JS"));
    // Waiting for exactly one entry also shows that the add request called nothing back.
    ASSERT_TRUE(
        waitFor([this] { return js(QStringLiteral("String(window.__answers.length)")) == QLatin1String("1"); }));
    const QString got = js(QStringLiteral("window.__answers[0]"));
    // The answer is everything before the first '|'; VbData is everything after it.
    const QString answer = got.section(QLatin1Char('|'), 0, 0);
    const QString vbData = got.section(QLatin1Char('|'), 1);
    // The callback got the answer itself (quote included), VbData the answer in brackets.
    EXPECT_TRUE(answer.contains(QStringLiteral("\"style_name\":\"O'Neil 号\""))) << answer.toStdString();
    // VbData holds the same answer wrapped in brackets, and it was already written when gotIt ran.
    EXPECT_EQ(vbData, QLatin1Char('[') + answer + QLatin1Char(']'));
}

TEST_F(BrowserContract, EachRequestKeepsTheContextOfItsOwnCall) {
    ASSERT_TRUE(loadConsole());
    // Two requests in a row, MyData changed in between: each must store its own text.
    js(QStringLiteral(R"JS(
        window.__rows = null;
        window.AddLastChats = function () { window.__rows = document.getElementById('VbData').value; };
        var add = JSON.stringify({Tname: 'VBWxChats', Act: 'add', WbData: '0', Jcontrl: '',
            JData: JSON.stringify({Wxuserid: 'u1', Wxn: 'gh_1', Wxopenid: 'o1', Iid: '3',
                                   Wxaddtime: '2026-12-12 10:00:00', isload: '0'})});
        document.getElementById('MyData').value = '<p>first</p>';
        movarivb.VBMache(add);
        document.getElementById('MyData').value = '<p>second</p>';
        movarivb.VBMache(add);
        document.getElementById('MyData').value = '';
        // The short form: the follower's day row into VbData, then AddLastChats.
        movarivb.VBMache('-VBWxChats,,u1,3,gh_1,o1');
        ''
    )JS"));
    // __rows stays null until AddLastChats runs after the short-form request.
    ASSERT_TRUE(
        waitFor([this] { return js(QStringLiteral("String(window.__rows !== null)")) == QLatin1String("true"); }));
    const QString rows = js(QStringLiteral("window.__rows"));
    // Each add must have read MyData at the moment it was called. If a request read it later, both
    // rows would hold '<p>second</p>' or be empty.
    EXPECT_EQ(rows, QStringLiteral("<p>first</p><p>second</p>"));
}

// Answers reach the page as data (no script text per answer): the element
// write, then the named function, whatever the texts hold, in the order sent.
TEST_F(BrowserContract, AnswersArriveAsDataInOrderWithTheirExactTexts) {
    ASSERT_TRUE(loadConsole());
    js(QStringLiteral(R"JS(
        window.__got = [];
        window.desk = { name: 'desk', take: function (a) { window.__got.push(this.name + ':' + a); } };
        window.plain = function (a) { window.__got.push('plain:' + a + '|' + document.getElementById('VbData').value); };
        window.noArgs = function () { window.__got.push('none:' + arguments.length); };
        ''
    )JS"));
    // Waits until the definitions above are in effect before any answers are sent.
    ASSERT_TRUE(jsBecomes(QStringLiteral("typeof window.noArgs"), QStringLiteral("function")));
    // Holds a single quote, a double quote, a backslash, a newline, U+2028 and a closing script
    // tag. Each of these would break an answer that was pasted into script text, so it must arrive
    // unchanged.
    const QString awkward = QStringLiteral("a'b\"c\\d\ne\u2028f</script>g");
    struct Case {
        PageAnswer answer;
        QString expected;
    };
    // The fields run in this order: write flag, element, value, function, pass-argument flag,
    // argument. That order fits the expected texts; noArgs, for instance, sees zero arguments.
    const Case cases[] = {
        {{true, QStringLiteral("VbData"), awkward, QStringLiteral("plain"), true, awkward},
         QStringLiteral("plain:") + awkward + QLatin1Char('|') + awkward},
        {{false, {}, {}, QStringLiteral("desk.take"), true, QStringLiteral("x")}, QStringLiteral("desk:x")},
        {{false, {}, {}, QStringLiteral("noArgs"), false, {}}, QStringLiteral("none:0")},
    };
    // Three rounds of three cases send nine answers, and they must come back in the order they
    // were sent.
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases)
            ASSERT_TRUE(m_browser->deliverAnswer(c.answer));
    ASSERT_TRUE(jsBecomes(QStringLiteral("String(window.__got.length)"), QStringLiteral("9")));
    // Entry i is matched against case i % 3. For example, entry 4 is the second case, where
    // "desk.take" is called on desk, so this.name gives "desk:x".
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(js(QStringLiteral("window.__got[%1]").arg(i)), cases[i % 3].expected) << i;

    // A missing function or one that throws stops nothing after it.
    js(QStringLiteral("window.boom = function () { throw new Error('page fault'); }; ''"));
    // A name that resolves to nothing, then a function that throws. The third answer must still
    // reach desk.take.
    ASSERT_TRUE(m_browser->deliverAnswer({false, {}, {}, QStringLiteral("nowhere.at.all"), true, QStringLiteral("1")}));
    ASSERT_TRUE(m_browser->deliverAnswer({false, {}, {}, QStringLiteral("boom"), false, {}}));
    ASSERT_TRUE(m_browser->deliverAnswer({false, {}, {}, QStringLiteral("desk.take"), true, QStringLiteral("after")}));
    EXPECT_TRUE(jsBecomes(QStringLiteral("window.__got[window.__got.length - 1]"), QStringLiteral("desk:after")));

    // A page of another host has no channel: the caller is told to use scripts.
    m_browser->navigate(QUrl(QStringLiteral("http://other.localhost:%1/ad1.jsp?id=1").arg(m_service->port())));
    ASSERT_TRUE(waitFor([&] { return !m_browser->isBusy(); }));
    // false tells the caller that this page has no data channel.
    EXPECT_FALSE(m_browser->deliverAnswer({true, QStringLiteral("VbData"), QStringLiteral("v"), {}, false, {}}));
}

// A callback that is script text rather than a function name still runs as before.
TEST_F(BrowserContract, ScriptCallbacksStillRun) {
    // Here JFun is script text with JPra '0', not a function name.
    ASSERT_TRUE(loadConsole());
    js(QStringLiteral(R"JS(
        window.__seen = '';
        movarivb.VBMache(JSON.stringify({Tname: 'VBWxMyFg', Act: 'selall', WbData: '1', WbEle: 'VbData',
            JData: JSON.stringify({Wxuserid: 'u9', n: 'gh_t', Iid: '5'}),
            Jcontrl: JSON.stringify({JPra: '0', JFun: "window.__seen = 'ran:' + document.getElementById('VbData').value.length", JQt: ''})}));
        ''
    )JS"));
    // Only the prefix is checked, because the length depends on the stored rows.
    EXPECT_TRUE(waitFor([this] { return js(QStringLiteral("window.__seen")).startsWith(QLatin1String("ran:")); }));
}

TEST_F(BrowserContract, PagesOfOtherHostsGetNoClientObject) {
    ASSERT_TRUE(loadConsole());
    const QString other = QStringLiteral("http://other.localhost:%1/ad1.jsp?id=1").arg(m_service->port());

    // The console page itself navigates away.
    QSignalSpy done(m_browser.get(), &Browser::documentComplete);
    // The page navigates by itself, not through the browser's navigate call, so removal cannot
    // depend on which path led away.
    js(QStringLiteral("location.href = '%1'; ''").arg(other));
    ASSERT_TRUE(
        waitFor([&] { return m_browser->url().host() == QLatin1String("other.localhost") && !m_browser->isBusy(); }));
    // The client object, the web channel object and the injection helper must all be absent.
    EXPECT_EQ(
        js(QStringLiteral("typeof window.movarivb + '|' + typeof window.qt + '|' + typeof window.__movariInject")),
        QStringLiteral("undefined|undefined|undefined"));

    // Back on a service page the object is there again.
    m_browser->navigate(QUrl(m_service->baseUrl() + QStringLiteral("/ad1.jsp?id=2")));
    ASSERT_TRUE(waitFor([&] { return m_browser->url().host() == QLatin1String("127.0.0.1") && !m_browser->isBusy(); }));
    EXPECT_TRUE(jsBecomes(QStringLiteral("typeof window.movarivb"), QStringLiteral("object")));

    // And the same address loaded fresh into an untrusted host name gets nothing either.
    m_browser->navigate(QUrl(other));
    // A fresh load of the same other-host address, not one that follows the console page.
    ASSERT_TRUE(
        waitFor([&] { return m_browser->url().host() == QLatin1String("other.localhost") && !m_browser->isBusy(); }));
    EXPECT_EQ(js(QStringLiteral("typeof window.movarivb + '|' + typeof window.qt")),
              QStringLiteral("undefined|undefined"));
}

TEST_F(BrowserContract, ANewRendererCarriesSessionStorageWithinItsOriginOnly) {
    ASSERT_TRUE(loadConsole());
    // The item is stored under the console's origin before the renderer is switched.
    js(QStringLiteral("sessionStorage.setItem('k', 'v'); ''"));
    // Kept so the next step can show that a new render process really started.
    const qint64 consolePid = m_browser->renderProcessPid();
    const QString other = QStringLiteral("http://other.localhost:%1/ad1.jsp?id=1").arg(m_service->port());

    // Another origin starts without the console's storage and without the client object.
    m_browser->navigateInNewRenderer(QUrl(other));
    ASSERT_TRUE(
        waitFor([&] { return m_browser->url().host() == QLatin1String("other.localhost") && !m_browser->isBusy(); }));
    EXPECT_NE(m_browser->renderProcessPid(), consolePid);
    // No stored items and no client object on the other origin.
    EXPECT_EQ(js(QStringLiteral("String(sessionStorage.length) + '|' + typeof window.movarivb")),
              QStringLiteral("0|undefined"));

    // Two switches in a row: only the last one loads, and its page is trusted again.
    const QString service = m_service->baseUrl() + QStringLiteral("/ad1.jsp?id=");
    // The second call comes before the first load finishes.
    m_browser->navigateInNewRenderer(QUrl(service + QStringLiteral("2")));
    m_browser->navigateInNewRenderer(QUrl(service + QStringLiteral("3")));
    ASSERT_TRUE(waitFor([&] { return m_browser->url().host() == QLatin1String("127.0.0.1") && !m_browser->isBusy(); }));
    // Only the last request's page, id=3, is left loaded.
    EXPECT_EQ(m_browser->url().query(), QStringLiteral("id=3"));
    EXPECT_TRUE(jsBecomes(QStringLiteral("typeof window.movarivb"), QStringLiteral("object")));
    // On this service page, after the switches, the stored item reads as null.
    EXPECT_EQ(js(QStringLiteral("String(sessionStorage.getItem('k'))")), QStringLiteral("null"));
}

TEST_F(BrowserContract, PageCallsReachTheOperationsAndValuesComeBackInTheSameTurn) {
    ASSERT_TRUE(loadConsole());
    // With false, the page must receive a boolean false, which shows the value is not turned into
    // text.
    m_ops.net = false;
    // Drops calls recorded while the console loaded, so only this script's calls are compared.
    m_ops.calls.clear();
    // All calls run in one evaluation, so GetNet and rreg must return their values to the page in
    // that same turn.
    const QString seen = js(QStringLiteral(R"JS(
        (function () {
            var out = [];
            out.push(String(movarivb.tishi('3')));
            movarivb.showtishi1(2, '新消息');
            movarivb.xiaoxi_tishi(42, '访客42', '', 3, '你好', '0');
            var net = movarivb.GetNet();
            out.push(typeof net + ':' + net);
            var value = movarivb.rreg('color');
            out.push(typeof value + ':' + value);
            // Extra arguments are dropped, missing ones arrive empty.
            movarivb.tishi('4', 'extra', 'more');
            movarivb.showtishi1();
            return out.join('|');
        })()
    )JS"));
    // tishi returns nothing to the page, GetNet returns a boolean and rreg returns a string.
    EXPECT_EQ(seen, QStringLiteral("undefined|boolean:false|string:valueofcolor"));
    // tishi('4', 'extra', 'more') is recorded as "tishi 4". showtishi1() with no arguments is
    // recorded as "showtishi1 0 ": the missing number arrives as 0 and the missing text as empty.
    // rreg is missing from the list because readPageValue records nothing.
    EXPECT_EQ(m_ops.calls, (QStringList{QStringLiteral("tishi 3"), QStringLiteral("showtishi1 2 新消息"),
                                        QStringLiteral("xiaoxi_tishi 42 访客42 3 你好"), QStringLiteral("GetNet"),
                                        QStringLiteral("tishi 4"), QStringLiteral("showtishi1 0 ")}));
}

TEST_F(BrowserContract, PollingReadsTheConsoleSettingsAndCounters) {
    ASSERT_TRUE(loadConsole());
    // A fake clock, so the online time is exact.
    qint64 now = 100000;
    m_session->setTickSource([&now] { return now; });
    m_session->startOnlineClock();
    // The clock's timer is stopped, and the time comes only from the tick source.
    m_session->onlineClock().stop();
    // 3661000 ticks show up as 01时01分01秒, so ticks are milliseconds: 3661 seconds is one hour, one
    // minute and one second.
    now += 3661000;

    m_session->readConsoleConfig();
    m_session->runDelayedInjection();
    m_session->noticeReady();
    QString stats;
    // Connected before updateOnlineStats so that its signal is caught.
    QObject::connect(m_session.get(), &ConsoleSession::onlineStatsChanged, [&](const QString& s) { stats = s; });
    // These counters appear in the stats text as 对话:2 and 等待:1.
    js(QStringLiteral(
        "document.getElementById('dhno').textContent = '2'; document.getElementById('stayno').textContent = '1'; ''"));
    m_session->updateOnlineStats();

    // The settings, the hot key and the address arrive asynchronously, so the test waits for all
    // three.
    ASSERT_TRUE(
        waitFor([&] { return !stats.isEmpty() && m_host.hotKey != 0 && !m_session->anniu_lxdenglu.isEmpty(); }));
    EXPECT_EQ(m_host.alertMode, 2);
    EXPECT_EQ(m_host.soundSet, 1);
    EXPECT_EQ(m_host.leaveCaption, QStringLiteral("5分钟无动作自动离开"));
    EXPECT_EQ(m_host.invisibleCaption, QStringLiteral("5分钟无动作自动隐身"));
    EXPECT_EQ(m_host.hotKey, 8);
    EXPECT_EQ(m_host.openCaption, QStringLiteral("打开主窗体(F8)"));
    EXPECT_EQ(m_host.hooksCaption, QStringLiteral("启用F8热键"));
    EXPECT_TRUE(stats.endsWith(QStringLiteral(" 对话:2 等待:1\r\n在线时长:01时01分01秒"))) << stats.toStdString();
    EXPECT_TRUE(stats.startsWith(QStringLiteral("访客:"))) << stats.toStdString();
    EXPECT_EQ(m_session->anniu_iid, QStringLiteral("1001"));
    EXPECT_EQ(m_session->anniu_ghao, QStringLiteral("demo"));
    EXPECT_EQ(m_session->anniu_lxdenglu, QStringLiteral("/login/findpwd.html"));

    // Mouse-down in the console: the page's query function runs and the tip window closes.
    js(QStringLiteral("document.getElementById('stayno').textContent = '4'; ''"));
    // stayno is first set to 4, so a reset to 0 can only come from the page's query running after
    // the mouse-down.
    js(QStringLiteral("document.body.dispatchEvent(new MouseEvent('mousedown', {bubbles: true})); ''"));
    EXPECT_TRUE(waitFor([&] { return m_host.tipClosed > 0; }));
    EXPECT_TRUE(jsBecomes(QStringLiteral("document.getElementById('stayno').textContent"), QStringLiteral("0")));
}

TEST_F(BrowserContract, ReferenceConsoleListsDataThroughTheBridge) {
    ASSERT_TRUE(loadConsole());
    // On its first start the reference console stores a visitor and five followers
    // through the bridge and lists them from the local database.
    EXPECT_TRUE(waitFor([this] {
        // The reference console fills this list through the bridge after the page has loaded, so
        // the test polls.
        return js(QStringLiteral("document.getElementById('wxFollowers').textContent"))
            .contains(QStringLiteral("韩梅梅"));
    }));
    EXPECT_TRUE(waitFor([this] {
        return js(QStringLiteral("document.getElementById('visitorsTable').textContent"))
            .contains(QStringLiteral("访客"));
    }));
    // The page's own status text once it sees the client.
    EXPECT_EQ(js(QStringLiteral("document.getElementById('clientState').textContent")), QStringLiteral("客户端已连接"));
}

TEST_F(BrowserContract, PageReachesOnlyTheContractOfTheClientObject) {
    ASSERT_TRUE(loadConsole());
    // The web channel, spoken directly, offers the page no client object.
    js(QStringLiteral(R"JS(
        window.__objects = null;
        var transport = qt.webChannelTransport;
        transport.onmessage = function (m) {
            var d = JSON.parse(m.data);
            if (d.type === 10 && d.id === 9999)
                window.__objects = Object.keys(d.data).join(',');
        };
        transport.send(JSON.stringify({type: 3, id: 9999}));
        ''
    )JS"));
    // The channel answers asynchronously. Without a reply, __objects stays null.
    ASSERT_TRUE(waitFor([this] { return js(QStringLiteral("String(window.__objects)")) != QLatin1String("null"); }));
    // The type 3 request asks the web channel for its objects, and the type 10 reply with id 9999
    // lists only movarihost.
    EXPECT_EQ(js(QStringLiteral("window.__objects")), QStringLiteral("movarihost"));

    // Calls written by hand on the prompt channel reach the contract's
    // operations and nothing else: not QObject's deleteLater, not a property
    // that is not the page's.
    QPointer<ConsoleClientObject> client(m_client.get());
    // Clears the list, so only the calls below count.
    m_ops.calls.clear();
    // Each prompt starts with the channel's marker. "o" names an operation with arguments in "a",
    // and "p" names a property.
    const QString replies = js(QStringLiteral(R"JS(
        (function () {
            var marker = 'movari-call:\x01';
            return [prompt(marker + JSON.stringify({o: 'tishi', a: ['4']})),
                    prompt(marker + JSON.stringify({o: 'deleteLater', a: []})),
                    prompt(marker + JSON.stringify({p: 'objectName'})),
                    prompt(marker + 'not json')].join('|');
        })()
    )JS"));
    // tishi answers null, deleteLater is refused with null, objectName reads as empty and text
    // that is not JSON gets null.
    EXPECT_EQ(replies, QStringLiteral("{\"v\":null}|{\"v\":null}|{\"v\":\"\"}|{\"v\":null}"));
    // Runs pending deferred deletes, so a deleteLater that had gone through would have destroyed
    // the client by now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only tishi reached the operations.
    EXPECT_EQ(m_ops.calls, QStringList{QStringLiteral("tishi 4")});
    // The client object still exists, so the refused deleteLater had no effect.
    EXPECT_FALSE(client.isNull());
}

TEST_F(BrowserContract, WindowCloseAndFailedNavigationAreReported) {
    ASSERT_TRUE(loadConsole());
    QSignalSpy closing(m_browser.get(), &Browser::windowClosing);
    // The page's window.close must be reported exactly once.
    js(QStringLiteral("window.close(); ''"));
    EXPECT_TRUE(waitFor([&] { return closing.count() == 1; }));

    QSignalSpy failed(m_browser.get(), &Browser::navigationFailed);
    // The test expects loading this address to fail and to be reported exactly once.
    m_browser->navigate(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    EXPECT_TRUE(waitFor([&] { return failed.count() == 1; }));
}

} // namespace
