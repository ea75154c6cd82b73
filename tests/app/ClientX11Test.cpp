// The whole client on a real X server with a window manager and a tray host:
// signed in to the demo service, hidden to the tray by the close button,
// brought back by a click on the icon, ended from the tray menu.

#include "DemoClient.h"
#include "TempHome.h"
#include "TrayClientTest.h"
#include "TrayX11Desktop.h"

#include "app/ClientApp.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"
#include "standins/StandinServer.h"
#include "system/view/TrayHostWatch.h"
#include "system/view/TrayMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// A script's value in a browser, waiting for it with the client's event loop.
QString webtestValue(WebEngineBrowser& browser, const QString& script) {
    QString value;
    bool done = false;
    browser.evaluate(script, [&](const QString& v) {
        value = v;
        done = true;
    });
    TrayX11Desktop::waitUntil([&] { return done; }, 30000);
    return value;
}

class ClientX11Test : public TrayClientTest {
protected:
    static void click(const QRect& place, int button) {
        const QPoint centre = place.center();
        ASSERT_TRUE(
            TrayX11Desktop::xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                                     QString::number(centre.y()), QStringLiteral("click"), QString::number(button)}));
    }
};

TEST_F(ClientX11Test, CloseHidesToTheTrayAClickBringsItBackAndTheMenuEndsTheClient) {
    signIn();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return !iconPlace().isEmpty(); })) << "the icon never docked";

    // The close button hides the console window, maximised here; the process goes on.
    client->window().showMaximized();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->window().isMaximized(); }));
    QList<int> ends;
    QObject::connect(client.get(), &ClientApp::endRequested, [&ends](int code) { ends << code; });
    client->window().close();
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->window().isVisible(); }));
    EXPECT_TRUE(ends.isEmpty());

    // A left click on the icon brings it back.
    click(iconPlace(), 1);
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->window().isVisible(); }))
        << "the window did not come back from the tray";
    // As it was hidden: maximised, filling the screen's free area.
    EXPECT_TRUE(client->window().isMaximized());
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] {
        return client->window().frameGeometry().width() >= client->window().screen()->availableGeometry().width();
    })) << client->window().frameGeometry().width();

    // "退出程序" ends the client and takes the icon away.
    QAction* exit = client->trayMenu().entry(QStringLiteral("exit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("退出程序"));
    exit->trigger();
    EXPECT_TRUE(TrayX11Desktop::waitUntil([&ends] { return !ends.isEmpty(); }));
    EXPECT_EQ(ends, QList<int>{0}) << "a chosen exit is not a failure";
    EXPECT_FALSE(client->trayIcon().systemIcon().isVisible());
    EXPECT_TRUE(client->shared().exitRequested);
    // The console's exit() signed the agent out, and its request reached the service before the end.
    EXPECT_EQ(service->signOuts(), QStringList{QStringLiteral("demo")});
}

// The tray's "打开自动登录" is kept in "jilu.ini": the next start signs in by
// itself. "退出登录" signs the agent out through the page, turns auto-login off
// in the file, and the client that starts next waits at its login window.
TEST_F(ClientX11Test, AutoLoginEntrySticksAcrossARestartAndSignOutReachesTheLoginWindow) {
    auto* remember = client->window().findChild<QCheckBox*>(QStringLiteral("rememberPasswordBox"));
    ASSERT_NE(remember, nullptr);
    remember->click();
    signIn();
    QAction* autoLoginEntry = client->trayMenu().entry(QStringLiteral("autoLogin"));
    ASSERT_NE(autoLoginEntry, nullptr);
    autoLoginEntry->trigger();
    EXPECT_TRUE(client->autoLogin().isOn());
    ASSERT_GE(readBytes(QStringLiteral("\\jilu.ini")).size(), 2);
    EXPECT_EQ(readBytes(QStringLiteral("\\jilu.ini")).at(1), '1');

    const auto restart = [this] {
        client.reset();
        client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
        client->start();
        return TrayX11Desktop::waitUntil([this] { return client->browsersReady(); }, 20000);
    };
    ASSERT_TRUE(restart());
    ASSERT_TRUE(TrayX11Desktop::waitUntil(
        [this] { return client->signIn().state() == SignIn::State::Ready && client->window().isVisible(); }, 60000))
        << "the client did not sign in by itself";
    client->trayMenu().refresh();
    EXPECT_TRUE(client->trayMenu().entry(QStringLiteral("autoLogin"))->isChecked());

    QList<int> ends;
    QObject::connect(client.get(), &ClientApp::endRequested, [&ends](int code) { ends << code; });
    QAction* signOut = client->trayMenu().entry(QStringLiteral("signOut"));
    ASSERT_NE(signOut, nullptr);
    EXPECT_EQ(signOut->text(), QStringLiteral("退出登录"));
    signOut->trigger();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&ends] { return !ends.isEmpty(); }));
    EXPECT_EQ(ends, QList<int>{ClientApp::SignedOutExitCode});
    EXPECT_EQ(service->signOuts(), QStringList{QStringLiteral("demo")}) << "the page's exit() did not run first";
    EXPECT_EQ(readBytes(QStringLiteral("\\jilu.ini")).at(1), '0');

    ASSERT_TRUE(restart());
    QTest::qWait(3 * SignIn::AutoLoginDelayMs);
    EXPECT_EQ(client->signIn().state(), SignIn::State::Idle);
    EXPECT_FALSE(client->window().consoleLayout());
    EXPECT_TRUE(client->window().isVisible());
    EXPECT_FALSE(client->autoLogin().isOn());
}

TEST_F(ClientX11Test, CloseBoxDuringASignInCancelsItAndTheClientGoesOn) {
    // The demo server answers "slow" a minute later.
    ASSERT_TRUE(democlient::typeAndPress(*client, QStringLiteral("slow"), QStringLiteral("demo123")));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->signIn().state() == SignIn::State::Requesting; }));

    QList<int> ends;
    QObject::connect(client.get(), &ClientApp::endRequested, [&ends](int code) { ends << code; });
    // The window manager's close (Alt+F4 in openbox) is what the close box sends.
    const QString window = QString::number(client->window().winId());
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                         QStringLiteral("key"), QStringLiteral("alt+F4")}));
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->signIn().state() == SignIn::State::Idle; }));
    EXPECT_TRUE(client->window().isVisible());
    auto* button = client->window().findChild<QPushButton*>(QStringLiteral("signInButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(ends.isEmpty());
}

// With "5分钟无动作切换离开" chosen and a leave time of one minute, more than
// 70 s without input on the X server sends the away presence to the page (the
// page confirms it back); moving the pointer brings the agent online again.
TEST_F(ClientX11Test, IdleAgentGoesAwayAndComesBackOnInput) {
    signIn();
    ASSERT_EQ(client->presence().code(), QStringLiteral("1"));
    // The console's own leave time, read by the client after sign-in; the idle
    // entry's caption shows it once read.
    client->consoleBrowser()->runScript(QStringLiteral("mvclient.leavetime = '1';"));
    QAction* idleAway = client->trayMenu().entry(QStringLiteral("idleAway"));
    ASSERT_NE(idleAway, nullptr);
    ASSERT_TRUE(TrayX11Desktop::waitUntil(
        [this, idleAway] {
            client->trayMenu().refresh();
            return idleAway->text().startsWith(QStringLiteral("1分钟"));
        },
        20000))
        << idleAway->text().toStdString();
    client->settings().chooseIdleAway();
    ASSERT_TRUE(client->idleWatch().isRunning()) << "the idle watch did not start";
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")}));

    // Not away before a minute of idleness has passed ...
    TrayX11Desktop::waitUntil([] { return false; }, 50000);
    EXPECT_EQ(client->presence().code(), QStringLiteral("1"));
    // ... away once more than 70 s have.
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->presence().code() == QLatin1String("2"); }, 40000))
        << "still " << client->presence().code().toStdString();

    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("200")}));
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->presence().code() == QLatin1String("1"); }, 15000))
        << "still " << client->presence().code().toStdString();
}

// A page written as the service writes its console: synchronous calls whose
// values it uses at once. Served by a stand-in on the picture server's origin
// (so the client trusts it), which also plays the WeChat platform and answers
// the reachability check 5 s late.
const char* const SyncPage = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<input id="VbData"><input id="MyData"><iframe src="about:blank" hidden></iframe>
<script>
var seen = [];
function onWx(answer) { seen.push('onWx ' + answer + ' ' + document.getElementById('VbData').value); }
function onRows(answer) { seen.push('onRows ' + JSON.parse('[' + answer + ']').length); }
function request(tname, act, data, callback) {
    var r = { Tname: tname, Act: act, JData: JSON.stringify(data), WbData: '1', WbEle: '' };
    if (callback) r.Jcontrl = JSON.stringify({ JPra: '1', JFun: callback, JQt: '' });
    return JSON.stringify(r);
}
function run() {
    var c = window.movarivb, out = {};
    out.active = c.ActivationForm();
    out.net = c.GetNet();
    c.wreg('colour', ' dark blue ');
    out.colour = c.rreg('colour');
    out.download = c.DownloadFile(location.origin + '/file.txt', 'sync.txt');
    document.getElementById('MyData').value = '';
    c.VBMache(request('VBWxUse', 'add', { userid: 'demo', n: 'gh_sync', openid: 'o_sync_1', nickname: '同步粉丝',
                                          sex: '1', city: '深圳', province: '广东', country: '中国', headimgurl: '',
                                          subscribe_time: '1700000000', unionid: '', remark: '', groupid: '0',
                                          Iid: '1001' }));
    c.VBMache(request('VBWxUse', 'sel', { Wxuserid: 'demo', Iid: '1001', num: '20', pgsize: '1' }, 'onRows'));
    out.rows = JSON.parse(document.getElementById('VbData').value).map(function (r) { return r.nickname; });
    var started = Date.now();
    c.VBMache(request('VBIsWx', '', {}, 'onWx'));
    out.waited = Date.now() - started;
    out.wx = document.getElementById('VbData').value;
    out.seen = seen;
    return JSON.stringify(out);
}
</script></body></html>)HTML";

TEST_F(ClientX11Test, ASynchronousPageUsesItsValuesAtOnceWhileTheClientGoesOn) {
    standins::StandinServer site([](const standins::RecordedRequest& request) {
        if (request.path() == QLatin1String("/sync.html")) {
            standins::StandinReply page;
            page.contentType = "text/html; charset=utf-8";
            page.body = SyncPage;
            return page;
        }
        if (request.path() == QLatin1String("/file.txt"))
            return standins::StandinReply::text(QStringLiteral("a file"), "utf-8");
        standins::StandinReply late = standins::StandinReply::json("{\"total\":0,\"count\":0}");
        late.delayMs = 5000;
        return late;
    });
    ASSERT_NE(site.start(), 0);
    // The stand-in is the picture server (so its pages are the service's own) and the WeChat platform.
    client.reset();
    ASSERT_TRUE(
        democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), service->baseUrl(),
                                       QStringLiteral("PictureServer=%1/pic{n}\nWeChatApi=%1\n").arg(site.baseUrl())));
    client = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
    client->start();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->browsersReady(); }, 20000));
    signIn();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return !iconPlace().isEmpty(); })) << "the icon never docked";
    // The agent is at the console just after signing in.
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->window().isForeground(); }));

    WebEngineBrowser& console = *client->consoleBrowser();
    const QUrl page(site.baseUrl() + QStringLiteral("/sync.html"));
    console.navigate(page);
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return console.url() == page && !console.isBusy(); }, 20000));

    // While the page waits for the platform, the client's timers tick and its tray menu opens.
    int ticks = 0;
    QTimer clientTimer;
    QObject::connect(&clientTimer, &QTimer::timeout, [&ticks] { ++ticks; });
    clientTimer.start(100);
    bool menuOpened = false;
    int ticksWhenOpened = 0;
    QTimer::singleShot(3000, [this] { click(iconPlace(), 3); });
    QTimer::singleShot(4000, [&] {
        menuOpened = client->trayMenu().isVisible();
        ticksWhenOpened = ticks;
        client->trayMenu().hide();
    });
    QString result;
    bool done = false;
    console.evaluate(QStringLiteral("run()"), [&](const QString& value) {
        result = value;
        done = true;
    });
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return done; }, 30000));
    EXPECT_TRUE(menuOpened) << "the tray menu did not open while the page waited";
    EXPECT_GE(ticksWhenOpened, 30) << "the client's timer stood still while the page waited";

    const QJsonObject out = QJsonDocument::fromJson(result.toUtf8()).object();
    ASSERT_FALSE(out.isEmpty()) << result.toStdString();
    EXPECT_EQ(out.value("active"), QJsonValue(true));
    EXPECT_EQ(out.value("net"), QJsonValue(true));
    EXPECT_EQ(out.value("colour"), QJsonValue(QStringLiteral("darkblue")));
    EXPECT_EQ(out.value("download"), QJsonValue(true));
    // The select in the same turn sees the follower the add before it stored
    // (beside the ones the reference console stored at sign-in).
    const QJsonArray rows = out.value("rows").toArray();
    EXPECT_TRUE(rows.contains(QJsonValue(QStringLiteral("同步粉丝"))));
    EXPECT_GE(out.value("waited").toInt(), 4500);
    EXPECT_EQ(out.value("wx"), QJsonValue(QStringLiteral("[0]")));
    EXPECT_EQ(QJsonDocument(out.value("seen").toArray()).toJson(QJsonDocument::Compact),
              QStringLiteral(R"(["onRows %1","onWx 0 [0]"])").arg(rows.size()).toUtf8());

    // With another window in front, the page's check says so at once.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return other.isActiveWindow(); }));
    EXPECT_EQ(webtestValue(console, QStringLiteral("String(movarivb.ActivationForm())")), QStringLiteral("false"));
}

} // namespace

TEST_F(ClientX11Test, ThePagesFunctionKeyHidesAndShowsTheConsoleAlsoWithNumLock) {
    signIn();
    // The demo console names F8; the key is grabbed once page polling has read it.
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return client->hotKey().heldKey() == 8; }, 30000));
    EXPECT_EQ(client->trayMenu().entry(QStringLiteral("openWindow"))->text(), QStringLiteral("打开主窗体(F8)"));
    // The tray entry switches the key's effect on.
    if (!client->settings().menu().hotKey)
        client->trayMenu().entry(QStringLiteral("hotKey"))->trigger();
    ASSERT_TRUE(client->settings().menu().hotKey);

    const auto pressF8 = [] { return TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("F8")}); };
    ASSERT_TRUE(client->window().isVisible());
    ASSERT_TRUE(pressF8());
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->window().isVisible(); }, 5000));
    ASSERT_TRUE(pressF8());
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->window().isVisible(); }, 5000));

    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(pressF8());
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->window().isVisible(); }, 5000))
        << "not hidden with Num Lock on";
    ASSERT_TRUE(pressF8());
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->window().isVisible(); }, 5000))
        << "not shown with Num Lock on";
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));

    // Switched off, the key leaves a visible window alone.
    client->trayMenu().entry(QStringLiteral("hotKey"))->trigger();
    ASSERT_FALSE(client->settings().menu().hotKey);
    ASSERT_TRUE(pressF8());
    QDeadlineTimer settle(1000);
    TrayX11Desktop::waitUntil([&settle] { return settle.hasExpired(); }, 2000);
    EXPECT_TRUE(client->window().isVisible());
}

namespace {

// A desktop without a notification area (bare KWin, GNOME without an extension).
class ClientWithoutTrayX11Test : public ClientX11Test {
protected:
    bool withTrayHost() const override { return false; }
};

TEST_F(ClientWithoutTrayX11Test, CloseMinimisesConversationsComeAsNotificationsAndASecondStartBringsItBack) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_TRUE(client->alertDesk().desktopNotifications()) << "no panel at a tray: conversations are notifications";
    EXPECT_TRUE(client->trayMenuState().desktopNotifications());
    signIn();

    QList<int> ends;
    QObject::connect(client.get(), &ClientApp::endRequested, [&ends](int code) { ends << code; });
    client->window().close();
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->window().isMinimized(); }))
        << "without a tray a hidden window could not be found again";
    EXPECT_TRUE(client->window().isVisible());
    EXPECT_TRUE(ends.isEmpty());

    // What a second start asks of the running client.
    client->window().bringToFront();
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->window().isMinimized(); }));
}

} // namespace
