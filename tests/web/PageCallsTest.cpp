// The page's calls of movarivb on the real engine: each ends before the
// page's call returns, also when the client answers later (a server, a
// download), while the client's own event loop goes on. A page written in the
// synchronous style, served by a stand-in server of its own.

#include "WebTestSupport.h"

#include "console/BridgeServices.h"
#include "console/ConsoleClientObject.h"
#include "console/ConsoleSession.h"
#include "console/ScriptBridge.h"
#include "platform/qt/PageCalls.h"
#include "platform/qt/WebEngineBrowser.h"
#include "standins/StandinServer.h"

#include "TempHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

// The page: the elements a console has, and a way to count callbacks.
const char* const PageHtml = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<input id="VbData"><input id="MyData">
<script>
var calls = [];
function got(answer) { calls.push('got:' + answer + ':' + document.getElementById('VbData').value); }
function FkLastChats() { calls.push('FkLastChats:' + document.getElementById('VbData').value); }
var signOutPath = '';
function exit() {
    if (!signOutPath) return;
    var r = new XMLHttpRequest();
    r.open('POST', signOutPath);
    r.send('');
}
function request(tname, act, data, callback) {
    var r = { Tname: tname, Act: act, JData: JSON.stringify(data), WbData: '1', WbEle: '' };
    if (callback) r.Jcontrl = JSON.stringify({ JPra: '1', JFun: callback, JQt: '' });
    return JSON.stringify(r);
}
</script></body></html>)HTML";

// Records what reaches the areas; downloads wait for the test.
struct Areas : NoPresenceArea, NoSystemArea, NoConsoleWindowArea {
    // Each pending download keeps its done callback here. The page's call stays open until the
    // test invokes one.
    std::vector<std::function<void(bool)>> downloads;
    QStringList values;
    // Makes GetNet answer true, which the tests use as a quick sign that the bridge still answers.
    bool networkAvailable() override { return true; }
    bool isForeground() override { return true; }
    // wreg calls end here as "name=value" entries, in call order.
    void writePageValue(const QString& name, const QString& value) override { values << name + '=' + value; }
    // rreg('k') yields " a b k" here, yet the page sees "abk", so the blanks are removed before
    // the value reaches the page.
    QString readPageValue(const QString& name) override { return QStringLiteral(" a b ") + name; }
    // Starts nothing and only stores the callback, so the test decides when and how each download
    // ends.
    void download(const QString&, const QString&, std::function<void(bool)> done) override {
        downloads.push_back(std::move(done));
    }
    // The same object serves as the presence, system and window area.
    PageAreas areas() {
        PageAreas a;
        a.presence = this;
        a.system = this;
        a.window = this;
        return a;
    }
};

// The WeChat platform as the bridge sees it: answers when the test lets it.
struct HeldServer : BridgeServices {
    // Each isWeChatReachable call takes one permit, waiting up to 20 s. Without a permit it
    // returns false. TearDown releases 10 so that no call is left waiting out the timeout.
    QSemaphore answer;
    bool isWeChatReachable() override { return answer.tryAcquire(1, 20000); }
    QString synchronise(const QString&, const JsonValue&, Database&) override { return {}; }
    // Answers at once with an empty name, as if nothing were chosen.
    void chooseFile(std::function<void(const QString&)> chosen) override { chosen(QString()); }
    QString uploadMedia(const JsonValue&, const QString&, Database&) override { return {}; }
    QString ipArea(const QString& address) override { return address == QLatin1String("1.2.3.4") ? "广东深圳" : ""; }
    void openUrl(const QString&) override {}
};

class PageCalls : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        m_pages = std::make_unique<standins::StandinServer>([](const standins::RecordedRequest& request) {
            standins::StandinReply reply;
            // Sign-outs: one answered at once, one 0.5 s late, one that never ends in time.
            if (request.path().startsWith(QLatin1String("/signout"))) {
                reply.body = "ok";
                // The never path delays 20 s, well beyond the session's grace time, so that case
                // has to be cut short.
                reply.delayMs = request.path().endsWith(QLatin1String("late"))    ? 500
                                : request.path().endsWith(QLatin1String("never")) ? 20000
                                                                                  : 0;
                return reply;
            }
            reply.contentType = "text/html; charset=utf-8";
            reply.body = request.path() == QLatin1String("/page.html") ? QByteArray(PageHtml)
                                                                       : QByteArray("<p>another page</p>");
            return reply;
        });
        // start() returns the port, and 0 means the server did not start.
        ASSERT_NE(m_pages->start(), 0);
        m_browser = std::make_unique<WebEngineBrowser>(nullptr);
        m_bridge = std::make_unique<ScriptBridge>(*m_browser, dir());
        m_bridge->setServices(&m_server);
        // The client object forwards each VBMache with its context to the bridge and reaches the
        // test's areas for everything else.
        m_client = std::make_unique<ConsoleClientObject>(
            [this](const QString& paras, const QString& context) { m_bridge->VBMache(paras, context); },
            m_areas.areas());
        // Page and client object are linked both ways before any page loads.
        m_client->setPage(m_browser.get());
        m_browser->setClientObject(m_client.get());
        const QUrl trusted(m_pages->baseUrl());
        m_browser->setTrustPolicy(
            [trusted](const QUrl& url) { return url.host() == trusted.host() && url.port() == trusted.port(); });
        ASSERT_TRUE(load(QStringLiteral("/page.html")));
    }
    // Permits are released first so that a blocked isWeChatReachable returns. The bridge, which
    // refers to the browser, is reset before it.
    void TearDown() override {
        m_server.answer.release(10);
        m_bridge.reset();
        m_browser.reset();
        m_client.reset();
        m_pages.reset();
        TempHome::TearDown();
    }
    // Waits twice: first for the address to load with the engine idle, then for the client object
    // to be present in the page.
    bool load(const QString& path) {
        const QUrl address(m_pages->baseUrl() + path);
        m_browser->navigate(address);
        return waitFor([this, address] { return m_browser->url() == address && !m_browser->isBusy(); }) &&
               waitFor([this] { return js(QStringLiteral("typeof window.movarivb")) == QLatin1String("object"); });
    }
    QString js(const QString& script) { return evaluate(*m_browser, script); }
    // Runs a script without waiting for it; the returned flag and text fill when it ends.
    struct Pending {
        bool done = false;
        QString value;
    };
    // The result lives in a shared object that the callback also holds. A test that drops the
    // returned pointer does not leave the callback writing into freed memory.
    std::shared_ptr<Pending> start(const QString& script) {
        auto pending = std::make_shared<Pending>();
        m_browser->evaluate(script, [pending](const QString& value) {
            pending->value = value;
            pending->done = true;
        });
        return pending;
    }
    // Counts the page calls still waiting in the shared profile. Zero means no page is left
    // blocked.
    int openCalls() { return PageCallWaits::of(WebEngineBrowser::sharedProfile()).openCalls(); }

    Areas m_areas;
    HeldServer m_server;
    std::unique_ptr<standins::StandinServer> m_pages;
    std::unique_ptr<WebEngineBrowser> m_browser;
    std::unique_ptr<ScriptBridge> m_bridge;
    std::unique_ptr<ConsoleClientObject> m_client;
};

// All of this runs in one script turn. Each VBMache has written VbData and run its callback before
// it returns, so the next line already sees the result.
TEST_F(PageCalls, LocalRequestsHaveWrittenTheirAnswerAndRunTheirCallbackWhenTheyReturn) {
    const QString seen = js(QStringLiteral(R"JS(
        (function () {
            var out = [];
            var visitor = { a: '77', b: '1', c: 'V77', d: '', e: '0', f: '深圳访客', g: '2026-12-13 10:00:00',
                            Wxuserid: 'demo', Iid: '5' };
            movarivb.VBMache(request('VBWbTalker', 'add', visitor, 'got'));
            out.push(calls.length);
            // The next request in the same turn sees the row the first one added.
            movarivb.VBMache(request('VBWbTalker', 'sel', { Wxuserid: 'demo', Iid: '5', num: '10', pgsize: '1' }));
            out.push(JSON.parse(document.getElementById('VbData').value)[0].khname);
            movarivb.VBMache(request('VBIpTArea', '1.2.3.4', {}, 'got'));
            out.push(document.getElementById('VbData').value);
            // A request that does not parse writes nothing and calls nothing.
            movarivb.VBMache('{Tname:');
            out.push(document.getElementById('VbData').value);
            movarivb.VBMache('-VBFkChats,,demo,5,,V77');
            return JSON.stringify([out, calls]);
        })()
    )JS"));
    // The callback receives the bare answer, while VbData holds it in brackets. A request that
    // fails to parse leaves the previous value, and the FkChats line calls FkLastChats with VbData
    // empty.
    EXPECT_EQ(seen, QStringLiteral("[[1,\"深圳访客\",\"[广东深圳]\",\"[广东深圳]\"],"
                                   "[\"got:1:[1]\",\"got:广东深圳:[广东深圳]\",\"FkLastChats:\"]]"))
        << seen.toStdString();
}

// Each value call returns a typed value. wreg returns undefined.
TEST_F(PageCalls, ValueOperationsReturnTheirValues) {
    const QString seen = js(QStringLiteral(R"JS(
        (function () {
            movarivb.wreg('k', 'v 1');
            return [typeof movarivb.GetNet() + ' ' + movarivb.GetNet(),
                    typeof movarivb.ActivationForm() + ' ' + movarivb.ActivationForm(),
                    typeof movarivb.rreg('k') + ' ' + movarivb.rreg('k'),
                    typeof movarivb.wreg('x', 'y'),
                    typeof movarivb.YNOline + ' ' + movarivb.YNOline].join('|');
        })()
    )JS"));
    EXPECT_EQ(seen, QStringLiteral("boolean true|boolean true|string abk|undefined|string 1"));
    // Both writes reached the area in order, with the blank in "v 1" kept.
    EXPECT_EQ(m_areas.values, (QStringList{QStringLiteral("k=v 1"), QStringLiteral("x=y")}));
    // A state field reads what the client holds now, not a copy that follows later.
    m_client->setYNOline(QStringLiteral("2"));
    EXPECT_EQ(js(QStringLiteral("movarivb.YNOline")), QStringLiteral("2"));
}

// A server request blocks the page's call but not the client. A 20 ms timer must keep ticking
// meanwhile.
TEST_F(PageCalls, AServerRequestEndsInItsCallWhileTheClientGoesOn) {
    int ticks = 0;
    QTimer clientTimer;
    QObject::connect(&clientTimer, &QTimer::timeout, [&ticks] { ++ticks; });
    clientTimer.start(20);
    const auto call = start(QStringLiteral(R"JS(
        (function () {
            movarivb.VBMache(request('VBIsWx', '', {}, 'got'));
            return document.getElementById('VbData').value + '|' + calls.join(',');
        })()
    )JS"));
    // The page waits for the platform; the client's timers do not.
    waitFor([] { return false; }, 600);
    EXPECT_FALSE(call->done);
    // 600 ms at 20 ms per tick allows about 30 ticks. At least 10 shows the client loop ran while
    // the page waited.
    EXPECT_GE(ticks, 10);
    // The bridge holds the request because isWeChatReachable is waiting for a permit.
    EXPECT_EQ(m_bridge->pendingRequests(), 1);
    m_server.answer.release();
    ASSERT_TRUE(waitFor([&] { return call->done; }, 10000));
    // Both VbData and the callback had the answer before VBMache returned inside the page.
    EXPECT_EQ(call->value, QStringLiteral("[0]|got:0:[0]"));
    EXPECT_EQ(openCalls(), 0);
}

// Runs once for each outcome, so both boolean results cross back to the page.
TEST_F(PageCalls, ADownloadReturnsItsOutcomeOnceItHasEnded) {
    for (const bool outcome : {true, false}) {
        const auto call = start(QStringLiteral("(function () { var v = movarivb.DownloadFile('http://x/a', 'a');"
                                               " return typeof v + ' ' + v; })()"));
        ASSERT_TRUE(waitFor([this] { return !m_areas.downloads.empty(); }));
        // 200 ms without an answer shows the call does not return before the download ends.
        waitFor([] { return false; }, 200);
        EXPECT_FALSE(call->done);
        // The callback is moved out and the list cleared, so the next round waits for its own
        // request.
        auto done = std::move(m_areas.downloads.front());
        m_areas.downloads.clear();
        done(outcome);
        ASSERT_TRUE(waitFor([&] { return call->done; }, 10000));
        EXPECT_EQ(call->value, outcome ? QStringLiteral("boolean true") : QStringLiteral("boolean false"));
    }
}

TEST_F(PageCalls, ARendererThatEndsWhileACallWaitsLeavesNothingWaiting) {
    QSignalSpy ended(m_browser.get(), &Browser::renderProcessEnded);
    start(QStringLiteral("movarivb.DownloadFile('http://x/a', 'a')"));
    ASSERT_TRUE(waitFor([this] { return !m_areas.downloads.empty(); }));
    ASSERT_EQ(openCalls(), 1);
    // POSIX kill with SIGKILL ends the renderer abruptly while one call is open.
    ASSERT_EQ(::kill(pid_t(m_browser->renderProcessPid()), SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    // The open call is dropped when the renderer ends, not when the download finishes later.
    EXPECT_EQ(openCalls(), 0);
    // The download that ends later has nobody to tell.
    m_areas.downloads.front()(true);
    // The page loaded again calls as before.
    ASSERT_TRUE(load(QStringLiteral("/page.html")));
    // A fresh load of the page gets working calls again.
    EXPECT_EQ(js(QStringLiteral("String(movarivb.GetNet())")), QStringLiteral("true"));
}

TEST_F(PageCalls, APageThatGoesWhileACallWaitsIsNotHeldBack) {
    start(QStringLiteral("movarivb.DownloadFile('http://x/a', 'a')"));
    ASSERT_TRUE(waitFor([this] { return !m_areas.downloads.empty(); }));
    // Leaving the page while a download call waits must not hold the navigation back.
    m_browser->navigate(QUrl(m_pages->baseUrl() + QStringLiteral("/other.html")));
    ASSERT_TRUE(waitFor(
        [this] { return m_browser->url().path() == QLatin1String("/other.html") && !m_browser->isBusy(); }, 10000));
    EXPECT_EQ(js(QStringLiteral("document.body.textContent")), QStringLiteral("another page"));
    // No call remains open. The download that ends on the next line finds no page waiting.
    EXPECT_EQ(openCalls(), 0);
    m_areas.downloads.front()(true);
}

// Calls made during pagehide return an empty value at once: false for GetNet and "" for rreg, in
// under 1 s. sessionStorage carries the result across the same-origin reload.
TEST_F(PageCalls, CallsWhileThePageUnloadsGetTheEmptyValue) {
    js(QStringLiteral(R"JS(
        window.addEventListener('pagehide', function () {
            var started = Date.now();
            sessionStorage.setItem('seen', JSON.stringify([movarivb.GetNet(), movarivb.rreg('k'),
                                                           Date.now() - started < 1000]));
        });
        ''
    )JS"));
    // The query string makes a new address, so load's address check waits for the new page.
    ASSERT_TRUE(load(QStringLiteral("/page.html?again")));
    EXPECT_EQ(js(QStringLiteral("sessionStorage.getItem('seen')")), QStringLiteral("[false,\"\",true]"));
}

// endPage runs the page's exit() and waits for a sign-out request it starts, but not beyond
// ConsoleSession::PageExitGraceMs.
TEST_F(PageCalls, ThePageSignsOutBeforeTheClientEndsButNotForLong) {
    ConsoleSession session(*m_browser, nullptr, TrustedOrigins());
    const struct {
        const char* path;
        qint64 atLeastMs, atMostMs;
        int signOuts;
    } cases[] = {
        {"", 0, 1000, 0},         // exit() starts nothing: no wait
        {"/signout", 0, 1000, 1}, // answered at once
        {"/signout-late", 450, 2500, 1},
        // Waited for, but not beyond the grace time.
        {"/signout-never", ConsoleSession::PageExitGraceMs / 2, ConsoleSession::PageExitGraceMs + 2000, 1},
    };
    for (const auto& c : cases) {
        m_pages->clearRequests();
        // The trailing '' gives evaluate a string result.
        js(QStringLiteral("signOutPath = '%1'; ''").arg(QLatin1String(c.path)));
        bool ended = false;
        QElapsedTimer clock;
        clock.start();
        session.endPage([&ended] { ended = true; });
        ASSERT_TRUE(waitFor([&] { return ended; }, 10000)) << c.path;
        EXPECT_GE(clock.elapsed(), c.atLeastMs) << c.path;
        EXPECT_LE(clock.elapsed(), c.atMostMs) << c.path;
        int signOuts = 0;
        // Exactly one sign-out is expected whenever a path is set, including the one cut short.
        for (const auto& request : m_pages->requests())
            signOuts += request.path().startsWith(QLatin1String("/signout")) ? 1 : 0;
        EXPECT_EQ(signOuts, c.signOuts) << c.path;
    }
}

// A frame of another origin inside the trusted page reaches neither the client
// object nor the web channel, and its calls written by hand reach nothing.
TEST_F(PageCalls, AFrameOfAnotherOriginInsideThePageReachesNothing) {
    standins::StandinServer otherSite([](const standins::RecordedRequest&) {
        standins::StandinReply reply;
        reply.contentType = "text/html; charset=utf-8";
        // The frame records whether movarivb and qt exist and whether top.movarivb can be read. It
        // then tries a prompt in the form the client's calls use and reports everything to the
        // parent page.
        reply.body = R"HTML(<script>
            var seen = [typeof window.movarivb, typeof window.qt];
            try { seen.push(typeof window.top.movarivb); } catch (e) { seen.push('refused'); }
            var answer = null;
            try { answer = prompt('movari-call:\x01' + JSON.stringify({o: 'wreg', a: ['k', 'from the frame']})); }
            catch (e) {}
            seen.push(String(answer));
            parent.postMessage(seen.join('|'), '*');
        </script>)HTML";
        return reply;
    });
    ASSERT_NE(otherSite.start(), 0);
    js(QStringLiteral(
           "window.frameSaid = ''; window.addEventListener('message', function (e) { window.frameSaid = e.data; });"
           "var f = document.createElement('iframe'); f.src = '%1/frame.html'; document.body.appendChild(f); ''")
           .arg(otherSite.baseUrl()));
    ASSERT_TRUE(waitFor([this] { return !js(QStringLiteral("window.frameSaid")).isEmpty(); }, 20000));
    // Neither object is visible, reading the top window throws, and the prompt answers null. The
    // empty values list shows the hand-written wreg reached no area.
    EXPECT_EQ(js(QStringLiteral("window.frameSaid")), QStringLiteral("undefined|undefined|refused|null"));
    EXPECT_TRUE(m_areas.values.isEmpty());
}

TEST_F(PageCalls, ThePagesOwnPromptIsStillThePages) {
    // The engine asks the agent; the test answers for them.
    QTimer::singleShot(300, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QInputDialog*>(w); dialog && dialog->isVisible()) {
                EXPECT_EQ(dialog->labelText(), QStringLiteral("您的名字"));
                dialog->setTextValue(QStringLiteral("小王"));
                dialog->accept();
            }
    });
    // The page's own prompt reaches a real dialog and returns the typed text. movarivb still
    // answers in the same script.
    EXPECT_EQ(js(QStringLiteral("prompt('您的名字', '') + '|' + movarivb.GetNet()")), QStringLiteral("小王|true"));
}

} // namespace
