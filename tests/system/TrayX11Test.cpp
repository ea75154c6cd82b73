/*
 * Runs the tray icon against a real X display. A shared TrayX11Desktop provides the server, an
 * openbox window manager and a trayer tray host, and xdotool moves and clicks the pointer. Each
 * test builds the model, menu and icon only once a tray host is known, waits until the icon has
 * docked and stopped moving, then clicks its centre and waits on signal spies. The tests cover
 * clicks and the console-ready gate on the menu, the icon coming back after the tray host
 * restarts, and a click on the balloon window.
 */
#include "ConsoleReadyFlag.h"
#include "RecordingTrayCommands.h"
#include "TrayX11Desktop.h"

#include "system/view/TrayIcon.h"
#include "system/view/TrayMenu.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// The icon docked in trayer on a real X server, clicked with xdotool.
class TrayX11Test : public ::testing::Test {
protected:
    // Without an X server the test is skipped rather than failed. The icon and its model and menu
    // are created only after a tray host is seen, so each test starts with a host present.
    void SetUp() override {
        if (!trayDesktop().serverRunning())
            GTEST_SKIP() << "Xvfb could not start";
        ASSERT_TRUE(trayDesktop().startWindowManager()) << "openbox is missing";
        ASSERT_TRUE(trayDesktop().startTrayHost()) << "trayer is missing";
        ASSERT_TRUE(TrayX11Desktop::waitUntil([] { return TrayHostWatch::currentHost() != 0; }))
            << "no tray host on " << trayDesktop().display().toStdString();
        model = std::make_unique<TrayIconModel>(state, console);
        menu = std::make_unique<TrayMenu>(settings, menuState, commands);
        icon = std::make_unique<TrayIcon>(*model, menu.get());
    }

    // The icon goes before the menu it points to, and both go before the desktop processes are
    // stopped.
    void TearDown() override {
        icon.reset();
        menu.reset();
        trayDesktop().stopAll();
    }

    QRect iconPlace() const { return icon->systemIcon().geometry(); }
    // Embedded in the tray host, the icon's window leaves the screen's origin,
    // where it sits while no host has taken it.
    bool docked() const { return !iconPlace().isEmpty() && !iconPlace().topLeft().isNull(); }

    // Waits until the icon is docked and has kept its place for half a second
    // (the host may still lay its icons out); empty when it never settles.
    QRect settledPlace() const {
        // Each poll that finds the icon undocked, or at a new place, records that place (or an
        // empty one) and restarts the 500 ms window. The wait succeeds only once the place has
        // stayed the same for the whole window; if waitUntil gives up first, the result is empty.
        QRect last;
        QDeadlineTimer steady(500);
        const bool settled = TrayX11Desktop::waitUntil([&] {
            if (!docked() || iconPlace() != last) {
                last = docked() ? iconPlace() : QRect();
                steady.setRemainingTime(500);
                return false;
            }
            return steady.hasExpired();
        });
        return settled ? last : QRect();
    }

    // Button 1 is the left button and 3 the right one for xdotool. Because this is a void helper,
    // a failed ASSERT returns only from here and the test goes on.
    static void click(const QRect& place, int button) {
        const QPoint centre = place.center();
        ASSERT_TRUE(
            TrayX11Desktop::xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                                     QString::number(centre.y()), QStringLiteral("click"), QString::number(button)}));
    }

    SharedState state;

    ConsoleReadyFlag console;
    SettingsMenuModel settings;
    TrayMenuState menuState;
    std::unique_ptr<TrayIconModel> model;
    RecordingTrayCommands commands;
    std::unique_ptr<TrayMenu> menu;
    std::unique_ptr<TrayIcon> icon;
};

} // namespace

TEST_F(TrayX11Test, DocksInTheTrayAndAnswersClicks) {
    QSignalSpy left(icon.get(), &TrayIcon::leftClicked);
    QSignalSpy right(icon.get(), &TrayIcon::rightClicked);
    QSignalSpy opening(icon.get(), &TrayIcon::menuOpening);
    QSignalSpy entered(icon.get(), &TrayIcon::pointerEntered);
    icon->show();
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    const QRect place = settledPlace();
    ASSERT_FALSE(place.isEmpty()) << "the icon did not dock";
    // A docked icon is expected to be no wider than 64 px.
    EXPECT_LE(place.width(), 64);

    click(place, 1);
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return left.count() == 1; }));
    // Moving the pointer onto the icon should also report a single pointer entry.
    EXPECT_TRUE(TrayX11Desktop::waitUntil([&] { return entered.count() == 1; }));

    // Before the console is ready a right click opens no menu.
    click(place, 3);
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return right.count() == 1; }));
    // The condition is never true, so this is a 300 ms wait that keeps processing events, giving a
    // late menu time to appear before the check.
    TrayX11Desktop::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(opening.count(), 0);

    console.ready = true;
    click(place, 3);
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(opening.count(), 1);
    EXPECT_EQ(left.count(), 1);
    menu->hide();
}

TEST_F(TrayX11Test, ComesBackWhenTheTrayHostRestarts) {
    QSignalSpy left(icon.get(), &TrayIcon::leftClicked);
    QSignalSpy returned(icon.get(), &TrayIcon::hostReturned);
    // As the composition root does: the icon comes back with the start-up tooltip.
    QObject::connect(icon.get(), &TrayIcon::hostReturned, model.get(), &TrayIconModel::showStartupBalloon);
    // Presence "2" and the Call picture are set before the host goes away, so the check after the
    // restart shows that the return shows the presence picture (Away) with the plain "MOVARI"
    // tooltip.
    model->setPresence(QStringLiteral("2"));
    model->setIcon(TrayPicture::Call, QStringLiteral("x"));
    icon->show();
    ASSERT_FALSE(settledPlace().isEmpty());

    trayDesktop().stopTrayHost();
    // Waiting until the tray is reported gone makes the restart a real gap, so the next host
    // counts as a new appearance.
    ASSERT_TRUE(TrayX11Desktop::waitUntil([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
    ASSERT_TRUE(trayDesktop().startTrayHost());
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return returned.count() >= 1; })) << "the new host was not noticed";
    EXPECT_EQ(model->picture(), TrayPicture::Away);
    EXPECT_EQ(icon->systemIcon().toolTip(), QStringLiteral("MOVARI"));
    const QRect place = settledPlace();
    ASSERT_FALSE(place.isEmpty()) << "the icon did not dock again";

    click(place, 1);
    EXPECT_TRUE(TrayX11Desktop::waitUntil([&] { return left.count() == 1; }));
}

TEST_F(TrayX11Test, ClickOnTheBalloonEndsIt) {
    QSignalSpy ended(model.get(), &TrayIconModel::balloonEnded);
    icon->show();
    ASSERT_TRUE(TrayX11Desktop::waitUntil([this] { return docked(); }));
    model->showHideToTrayBalloon();

    QWidget* balloon = nullptr;
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] {
        // The balloon is found as a visible top-level widget of Qt's QBalloonTip class; the last
        // match wins.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QBalloonTip") && w->isVisible())
                balloon = w;
        return balloon != nullptr;
    })) << "no balloon on screen";
    // The widget's global top-left and size give its screen rectangle, and the click lands on its
    // centre.
    click(QRect(balloon->mapToGlobal(QPoint(0, 0)), balloon->size()), 1);
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return ended.count() == 1; }));
    EXPECT_EQ(ended.at(0).at(0).value<BalloonEnd>(), BalloonEnd::Clicked);
    // A click ends the balloon as Clicked and also stops the balloon timer.
    EXPECT_FALSE(icon->balloonTimer().isActive());
}
