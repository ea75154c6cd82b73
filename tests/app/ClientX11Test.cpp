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
#include "system/view/TrayHostWatch.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace movari;

namespace {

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

    // The close button hides the console window; the process goes on.
    QList<int> ends;
    QObject::connect(client.get(), &ClientApp::endRequested, [&ends](int code) { ends << code; });
    client->window().close();
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return !client->window().isVisible(); }));
    EXPECT_TRUE(ends.isEmpty());

    // A left click on the icon brings it back.
    click(iconPlace(), 1);
    EXPECT_TRUE(TrayX11Desktop::waitUntil([this] { return client->window().isVisible(); }))
        << "the window did not come back from the tray";

    // "退出程序" ends the client and takes the icon away.
    QAction* exit = client->trayMenu().entry(QStringLiteral("exit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("退出程序"));
    exit->trigger();
    EXPECT_TRUE(TrayX11Desktop::waitUntil([&ends] { return !ends.isEmpty(); }));
    EXPECT_EQ(ends, QList<int>{0}) << "a chosen exit is not a failure";
    EXPECT_FALSE(client->trayIcon().systemIcon().isVisible());
    EXPECT_TRUE(client->shared().exitRequested);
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
