// Page polling and injection against a recording page: what is run in and
// read from the page, and what the client is told.

#include "console/ConsoleSession.h"
#include "console/TrustedOrigins.h"
#include "core/SharedState.h"
#include "pagerecorder/RecordingPage.h"
#include "platform/Browser.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace movari;

namespace {

// A recording page that also answers "innerHTML" reads, from elements["id.innerHTML"].
class Page2 : public Page {
public:
    // Page2 forwards each of these page calls to the RecordingPage, so every script, element value
    // and property the session touches is recorded there and answered from the tables the tests
    // preset in rec.
    void runScript(const QString& script) override { rec.runScript(script); }
    void setElementValue(const QString& id, const QString& value) override { rec.setElementValue(id, value); }
    void readElementValue(const QString& id, std::function<void(QString)> done) override {
        rec.readElementValue(id, std::move(done));
    }
    void readProperty(const QString& object, const QString& name, std::function<void(QString)> done) override {
        rec.readProperty(object, name, std::move(done));
    }
    void setProperty(const QString& object, const QString& name, const QString& value) override {
        rec.setProperty(object, name, value);
    }
    // Only "value" goes through the recorded element-value read. Any other property, such as
    // innerHTML, is answered at once from rec.elements under the key "id.property", for example
    // "fkno.innerHTML", and gives a default QString when that key is not set.
    void readElementProperty(const QString& id, const QString& property, std::function<void(QString)> done) override {
        if (property == QLatin1String("value"))
            readElementValue(id, std::move(done));
        else
            done(rec.elements.value(id + QLatin1Char('.') + property));
    }
    // Holds the recorded events plus the element and property tables that each test fills before
    // it calls the session.
    RecordingPage rec;
};

// navigate appends each address to navigated and makes it current, and url() returns it. Tests
// also set current directly to stand for where the browser is when a document completes.
// readDocumentHtml always answers at once with an empty string.
class FakeBrowser : public Browser {
public:
    void navigate(const QUrl& url) override {
        navigated << url;
        current = url;
    }
    void stop() override {}
    QUrl url() const override { return current; }
    // busy is what isBusy reports; the auto-maximise test flips it between calls.
    bool isBusy() const override { return busy; }
    // Returns the same Page2 on every call, so every page call the session makes is recorded in
    // one place.
    Page& page() override { return recording; }
    void readDocumentHtml(std::function<void(QString)> done) override { done(QString()); }

    Page2 recording;
    QUrl current;
    QList<QUrl> navigated;
    bool busy = false;
};

// Host records each ConsoleHost call in order. modes and sounds get one entry per config report,
// captions gets both strings of every idle-caption and hot-key call, hotKeys gets the key numbers,
// and tipClosed counts closes.
struct Host : ConsoleHost {
    QList<int> modes;
    QList<bool> sounds;
    QStringList captions;
    QList<int> hotKeys;
    int tipClosed = 0;
    void setSoundChecked(bool on) override { sounds << on; }
    void setAlertModeChecked(int mode) override { modes << mode; }
    void setIdleCaptions(const QString& a, const QString& b) override { captions << a << b; }
    // The two hot-key captions are appended after any idle captions already stored, which is why
    // the function-key test reads captions.mid(2).
    void registerHotKey(int n, const QString& a, const QString& b) override {
        hotKeys << n;
        captions << a << b;
    }
    void closeTipWindow() override { ++tipClosed; }
};

class ConsoleSessionTest : public ::testing::Test {
protected:
    // The session starts with a default-constructed TrustedOrigins. The open-console test shows
    // the console's own origin is trusted only after openConsole.
    ConsoleSessionTest() : session(browser, &host, TrustedOrigins()) {}
    // Keeps only Script events and returns their text in the order they ran, so property and
    // element events do not show up in script assertions.
    QStringList scripts() const {
        QStringList out;
        for (const auto& e : browser.recording.rec.events)
            if (e.kind == RecordingPage::Event::Script)
                out << e.value;
        return out;
    }

    FakeBrowser browser;
    Host host;
    ConsoleSession session;
};

// Up to a minute shows seconds only, up to an hour adds minutes, and up to a day adds hours, all
// two digits. From one day on, the label is shorter and the day count is not padded. For example,
// 86400 + 3661 = 90061 s gives 1天01时01分01秒.
TEST(OnlineTime, Rows) {
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, "在线时长:00秒"},
        {59, "在线时长:59秒"},
        {60, "在线时长:01分00秒"},
        {3599, "在线时长:59分59秒"},
        {3661, "在线时长:01时01分01秒"},
        {86399, "在线时长:23时59分59秒"},
        {86400 + 3661, "在线:1天01时01分01秒"},
        {12 * 86400, "在线:12天00时00分00秒"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsoleSession::formatOnlineTime(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    // Visitor, dialogue and waiting counts come first, then a CRLF and the online time. An empty
    // waiting count leaves its label bare.
    EXPECT_EQ(ConsoleSession::formatOnlineStats(QStringLiteral("3"), QStringLiteral("1"), QString(), 59),
              QStringLiteral("访客:3 对话:1 等待:\r\n在线时长:59秒"));
}

// A blank-frame completion does nothing before sign-in is sent. After that it takes the browser's
// current address, asks to save the account without a password, and runs one overflow-hiding
// script. Layout and consoleLoaded need sign-in to be accepted.
TEST_F(ConsoleSessionTest, CompletionsCountOnlyAfterSignInAndBlankFrameMarksTheConsoleLoaded) {
    QSignalSpy loaded(&session, &ConsoleSession::consoleLoaded);
    QSignalSpy layout(&session, &ConsoleSession::consoleLayoutRequested);
    QSignalSpy save(&session, &ConsoleSession::saveAccountWithoutPassword);
    browser.current = QUrl(QStringLiteral("http://w1.example.com/console/index.html"));

    // Before setSignInSent, no page call is made and no address is kept.
    Q_EMIT browser.documentComplete(QUrl(QStringLiteral("about:blank")), false);
    EXPECT_TRUE(browser.recording.rec.events.isEmpty());
    EXPECT_TRUE(session.consoleAddress().isEmpty());
    EXPECT_EQ(loaded.count(), 0);

    session.setSignInSent(true);
    Q_EMIT browser.documentComplete(QUrl(QStringLiteral("about:blank")), false);
    // The address comes from browser.current, not from the about:blank URL that completed.
    EXPECT_EQ(session.consoleAddress(), QStringLiteral("http://w1.example.com/console/index.html"));
    EXPECT_TRUE(session.consoleReached());
    EXPECT_EQ(save.count(), 1);
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(loaded.count(), 0);
    ASSERT_EQ(scripts().size(), 1);
    EXPECT_TRUE(scripts()[0].contains(QStringLiteral("overflow='hidden'")));

    session.setSignInAccepted(true);
    // A top-document completion (flag true) after acceptance requests layout, but only the
    // following blank-frame completion emits consoleLoaded and requests layout a second time.
    Q_EMIT browser.documentComplete(QUrl(QStringLiteral("http://w1.example.com/console/index.html")), true);
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(loaded.count(), 0);
    Q_EMIT browser.documentComplete(QUrl(QStringLiteral("about:blank")), false);
    EXPECT_EQ(layout.count(), 2);
    EXPECT_EQ(loaded.count(), 1);
}

// The injection script runs first and only then is mvclient.client set to "1": exactly these two
// events, in this order.
TEST_F(ConsoleSessionTest, InjectClientPutsTheObjectAndSetsClientToOne) {
    session.injectClientObject();
    const auto& events = browser.recording.rec.events;
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].kind, RecordingPage::Event::Script);
    EXPECT_TRUE(events[0].value.contains(QStringLiteral("__movariInject")));
    EXPECT_EQ(events[1].kind, RecordingPage::Event::Property);
    EXPECT_EQ(events[1].target, QStringLiteral("mvclient.client"));
    EXPECT_EQ(events[1].value, QStringLiteral("1"));
}

// Only msg_fs values 1 to 4 are reported as a mode. 0, 5, empty and non-numeric text report none.
// Sound is reported on every read, and only "1" turns it on.
TEST_F(ConsoleSessionTest, DqconfigChecksModeOneToFourAndTheSoundSwitch) {
    const struct {
        const char* msgFs;
        const char* sound;
        int mode; // 0: the mode entries stay as they are
        bool soundOn;
    } cases[] = {
        {"1", "1", 1, true},  {"4", "0", 4, false}, {"0", "1", 0, true},
        {"5", "2", 0, false}, {"", "", 0, false},   {"abc", "1", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msgFs);
        host.modes.clear();
        host.sounds.clear();
        // readProperty answers these object.name keys from the values preset in rec.properties.
        browser.recording.rec.properties[QStringLiteral("mvclient.msg_fs")] = QString::fromUtf8(c.msgFs);
        browser.recording.rec.properties[QStringLiteral("mvclient.sound")] = QString::fromUtf8(c.sound);
        session.readConsoleConfig();
        // Each readConsoleConfig makes exactly one sound report.
        EXPECT_EQ(host.sounds, QList<bool>{c.soundOn});
        // Compared as a std::vector: Qt 6.4's QList == hands memcmp a null pointer for two empty lists.
        EXPECT_EQ(std::vector<int>(host.modes.begin(), host.modes.end()),
                  c.mode ? std::vector<int>{c.mode} : std::vector<int>{});
    }
}

// startDelayedInjection arms a 3.5 s single-shot timer. runDelayedInjection stops it, reads
// leavetime and hot_key, sets the idle captions, and runs the injection script.
TEST_F(ConsoleSessionTest, DelayedInjectionAppliesTheHotKeyOnlyOnce) {
    session.startDelayedInjection();
    EXPECT_TRUE(session.delayedInjectionTimer().isActive());
    EXPECT_EQ(session.delayedInjectionTimer().interval(), 3500);
    EXPECT_TRUE(session.delayedInjectionTimer().isSingleShot());

    // "13" is no function key: nothing registered, and the choice is not asked again.
    browser.recording.rec.properties[QStringLiteral("mvclient.leavetime")] = QStringLiteral("10");
    // With "13" nothing is registered and hotKeyPending is cleared, so the later run with "8"
    // registers nothing either.
    browser.recording.rec.properties[QStringLiteral("mvclient.hot_key")] = QStringLiteral("13");
    session.runDelayedInjection();
    EXPECT_FALSE(session.delayedInjectionTimer().isActive());
    EXPECT_TRUE(host.hotKeys.isEmpty());
    EXPECT_FALSE(session.hotKeyPending);
    // leaveMinutes keeps the property text as read, and both idle captions embed it.
    EXPECT_EQ(session.leaveMinutes, QStringLiteral("10"));
    EXPECT_EQ(host.captions,
              (QStringList{QStringLiteral("10分钟无动作自动离开"), QStringLiteral("10分钟无动作自动隐身")}));
    EXPECT_TRUE(scripts().join(QString()).contains(QStringLiteral("__movariInject")));

    browser.recording.rec.properties[QStringLiteral("mvclient.hot_key")] = QStringLiteral("8");
    session.runDelayedInjection();
    EXPECT_TRUE(host.hotKeys.isEmpty());

    // The timer is started by the first console-ready step only.
    session.startDelayedInjection();
    EXPECT_FALSE(session.delayedInjectionTimer().isActive());
}

// A new session is built for each key because a run clears hotKeyPending. The keys 1 and 12 are
// the two ends of the range that gets registered.
TEST_F(ConsoleSessionTest, DelayedInjectionRegistersFunctionKeys) {
    for (int n : {1, 12}) {
        ConsoleSession fresh(browser, &host, TrustedOrigins());
        host.hotKeys.clear();
        host.captions.clear();
        browser.recording.rec.properties[QStringLiteral("mvclient.hot_key")] = QString::number(n);
        fresh.runDelayedInjection();
        EXPECT_EQ(host.hotKeys, QList<int>{n});
        EXPECT_EQ(host.captions.mid(2),
                  (QStringList{QStringLiteral("打开主窗体(F%1)").arg(n), QStringLiteral("启用F%1热键").arg(n)}));
    }
}

TEST_F(ConsoleSessionTest, OnlineStatsUseTheClockAndThePageCounters) {
    qint64 now = 5000;
    // The lambda reads now by reference, so moving now below sets the elapsed time exactly.
    session.setTickSource([&now] { return now; });
    // Starting the clock records the current tick as signInTickMs and runs a 1 s timer.
    session.startOnlineClock();
    EXPECT_TRUE(session.onlineClock().isActive());
    EXPECT_EQ(session.onlineClock().interval(), 1000);
    EXPECT_EQ(session.signInTickMs, 5000);
    // The counters are read as innerHTML of fkno and dhno through Page2's element-property path.
    // The waiting count has no entry, so it reads empty.
    browser.recording.rec.elements[QStringLiteral("fkno.innerHTML")] = QStringLiteral("12");
    browser.recording.rec.elements[QStringLiteral("dhno.innerHTML")] = QStringLiteral("3");
    now += 59400; // rounds to 59 s
    QSignalSpy changed(&session, &ConsoleSession::onlineStatsChanged);
    // Each update emits onlineStatsChanged once and stores the text in onlineStatsText.
    session.updateOnlineStats();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(session.onlineStatsText, QStringLiteral("访客:12 对话:3 等待:\r\n在线时长:59秒"));
    // 59400 + 600 = 60000 ms since the start tick, the first value shown in minutes.
    now += 600; // 60 s
    session.updateOnlineStats();
    EXPECT_EQ(session.onlineStatsText, QStringLiteral("访客:12 对话:3 等待:\r\n在线时长:01分00秒"));
}

// noticeReady runs only DcReady('VB_Web'), copies the kuse, use and weblgurl values into
// anniu_iid, anniu_ghao and anniu_lxdenglu, and emits noticeValuesRead once.
TEST_F(ConsoleSessionTest, NoticeReadyAndMouseDown) {
    browser.recording.rec.elements[QStringLiteral("kuse")] = QStringLiteral("7");
    browser.recording.rec.elements[QStringLiteral("use")] = QStringLiteral("gh7");
    browser.recording.rec.elements[QStringLiteral("weblgurl")] = QStringLiteral("http://w/x");
    QSignalSpy read(&session, &ConsoleSession::noticeValuesRead);
    session.noticeReady();
    EXPECT_EQ(scripts(), QStringList{QStringLiteral("DcReady('VB_Web')")});
    EXPECT_EQ(read.count(), 1);
    EXPECT_EQ(session.anniu_iid + session.anniu_ghao + session.anniu_lxdenglu, QStringLiteral("7gh7http://w/x"));

    // A mouse-down in the document runs chaxunweichuli() and closes the tip window.
    Q_EMIT browser.documentMouseDown();
    EXPECT_EQ(scripts().last(), QStringLiteral("chaxunweichuli()"));
    EXPECT_EQ(host.tipClosed, 1);
}

// The timer has a 4 s interval. While the browser is busy, maximiseWhenIdle emits nothing and
// leaves the timer running for another try. Once the browser is idle, it emits maximiseRequested
// once and stops the timer.
TEST_F(ConsoleSessionTest, AutoMaximiseWaitsForTheConsoleToFinishLoading) {
    QSignalSpy maximise(&session, &ConsoleSession::maximiseRequested);
    session.startAutoMaximise();
    EXPECT_EQ(session.autoMaximiseTimer().interval(), 4000);
    browser.busy = true;
    session.maximiseWhenIdle();
    EXPECT_EQ(maximise.count(), 0);
    EXPECT_TRUE(session.autoMaximiseTimer().isActive());
    browser.busy = false;
    session.maximiseWhenIdle();
    EXPECT_EQ(maximise.count(), 1);
    EXPECT_FALSE(session.autoMaximiseTimer().isActive());
}

// The policy is taken before openConsole and still sees the origin added later. Host case is
// ignored, but scheme, host and port must all match. Path and query play no part.
TEST_F(ConsoleSessionTest, OpenConsoleTrustsItsOriginOnly) {
    const auto trusted = session.trustPolicy();
    const QUrl console(QStringLiteral("http://w3.localhost:18610/console/index.html?t=1"));
    EXPECT_FALSE(trusted(console));
    session.openConsole(console);
    EXPECT_EQ(browser.navigated, QList<QUrl>{console});
    EXPECT_TRUE(trusted(QUrl(QStringLiteral("http://W3.LOCALHOST:18610/other"))));
    EXPECT_FALSE(trusted(QUrl(QStringLiteral("http://w3.localhost:18611/console/index.html"))));
    EXPECT_FALSE(trusted(QUrl(QStringLiteral("https://w3.localhost:18610/console/index.html"))));
    EXPECT_FALSE(trusted(QUrl(QStringLiteral("http://w4.localhost:18610/console/index.html"))));
}

// A console loaded again after its renderer ended: the last console address
// is loaded, its blank frame marks it reloaded (not a new console-ready step),
// and the resumed page gets the client object and the presence once.
TEST_F(ConsoleSessionTest, ReloadLoadsTheLastConsoleAddressAndResumesWithoutSigningIn) {
    QSignalSpy loaded(&session, &ConsoleSession::consoleLoaded);
    QSignalSpy reloaded(&session, &ConsoleSession::consoleReloaded);
    // With nothing opened, reloadConsole navigates nowhere.
    session.reloadConsole(); // nothing opened yet
    EXPECT_TRUE(browser.navigated.isEmpty());

    const QUrl opened(QStringLiteral("http://w3.localhost:18610/console/index.html?t=1"));
    session.openConsole(opened);
    session.setSignInSent(true);
    session.setSignInAccepted(true);
    // The console moved on to another page of its own origin before the end.
    const QUrl moved(QStringLiteral("http://w3.localhost:18610/console/index.html?m=2"));
    // The address current when the blank frame completes is the one a reload uses, because it is
    // on the opened console's origin.
    browser.current = moved;
    Q_EMIT browser.documentComplete(QUrl(QStringLiteral("about:blank")), false);
    ASSERT_EQ(loaded.count(), 1);

    session.reloadConsole();
    // reloading() stays true until both completions have arrived. The blank frame alone emits no
    // consoleReloaded.
    EXPECT_TRUE(session.reloading());
    EXPECT_EQ(browser.navigated.last(), moved);
    // Resumed only when both the blank frame and the top document have completed.
    Q_EMIT browser.documentComplete(QUrl(QStringLiteral("about:blank")), false);
    EXPECT_EQ(reloaded.count(), 0);
    Q_EMIT browser.documentComplete(moved, true);
    EXPECT_EQ(reloaded.count(), 1);
    // A reload's completions do not count as another consoleLoaded.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_FALSE(session.reloading());

    // Clearing the events leaves only what resumeAfterReload runs.
    browser.recording.rec.events.clear();
    // The resume runs the injection script first, the given presence script exactly once, and
    // chaxunweichuli(), and it closes the tip window once.
    session.resumeAfterReload(QStringLiteral("chgzt(2)"));
    const QStringList run = scripts();
    EXPECT_EQ(run.count(QStringLiteral("chgzt(2)")), 1);
    EXPECT_TRUE(run.first().contains(QStringLiteral("__movariInject")));
    EXPECT_TRUE(run.contains(QStringLiteral("chaxunweichuli()")));
    EXPECT_EQ(host.tipClosed, 1);

    // A later completion of the blank frame (the console's own navigation) is a console load again.
    Q_EMIT browser.documentComplete(QUrl(QStringLiteral("about:blank")), false);
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_EQ(reloaded.count(), 1);
}

// An address that the console browser shows but that is not the console's
// own (a foreign page) is not reloaded: the opened console address is.
TEST_F(ConsoleSessionTest, ReloadOfAForeignLastAddressLoadsTheOpenedConsole) {
    const QUrl opened(QStringLiteral("http://w3.localhost:18610/console/index.html?t=1"));
    session.openConsole(opened);
    // The browser went on to a foreign page, which completed.
    session.setSignInSent(true);
    // The foreign address is kept as consoleAddress, but consoleReached stays false, so
    // reloadConsole falls back to the opened address.
    browser.current = QUrl(QStringLiteral("http://elsewhere.example/page"));
    Q_EMIT browser.documentComplete(QUrl(QStringLiteral("about:blank")), false);
    ASSERT_EQ(session.consoleAddress(), QStringLiteral("http://elsewhere.example/page"));
    EXPECT_FALSE(session.consoleReached()) << "only a console server's address counts";
    session.reloadConsole();
    EXPECT_EQ(browser.navigated.last(), opened);
}

TEST(TrustedOriginsTest, ConfiguredHostsAndDefaultPorts) {
    // The origins come from the login server, web site and picture server. Default ports 80 and
    // 443, written out, match addresses that omit them. The same host under another scheme does
    // not match. The picture host's {n} matches pic1 here.
    ServiceConfig config = ServiceConfig::defaults();
    config.loginServer = QStringLiteral("http://login.example.com");
    config.webSite = QStringLiteral("https://www.example.com/");
    config.pictureServer = QStringLiteral("http://pic{n}.example.com:8080/up");
    const TrustedOrigins origins = TrustedOrigins::fromConfig(config);
    const struct {
        const char* url;
        bool trusted;
    } cases[] = {
        {"http://login.example.com:80/ad.jsp", true},
        {"http://login.example.com/microsoft-lo.jsp?zh=a", true},
        {"https://login.example.com/", false},
        {"https://www.example.com:443/login/zhuce.html", true},
        {"http://www.example.com/", false},
        {"http://pic1.example.com:8080/x", true},
        {"http://evil.example.com/", false},
        {"about:blank", false},
        {"file:///etc/passwd", false},
    };
    // Each URL's expected trust is checked, with the URL added to any failure message.
    for (const auto& c : cases)
        EXPECT_EQ(origins.contains(QUrl(QString::fromUtf8(c.url))), c.trusted) << c.url;
}

} // namespace
