/*
 * Checks the tray icon view through a fixture that wires a TrayIconModel (over SharedState and a
 * console-ready flag) and a TrayMenu into one TrayIcon. Tests change the model, or fire the
 * wrapped QSystemTrayIcon's signals by hand, and then read back the tooltip, the drawn picture,
 * the balloon timer and whether the icon is shown. The console flag decides whether a right click
 * may open the menu. The balloon timer ends a balloon by time-out unless a message click stops it
 * first. A last test draws each TrayArtwork picture and checks its sizes, how much it covers and
 * that each one differs.
 */
#include "system/view/TrayIcon.h"
#include "system/view/TrayMenu.h"

#include "ConsoleReadyFlag.h"
#include "RecordingTrayCommands.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Members are built in declaration order, so the model's state and console, and the menu's
// settings, state and commands, exist before their users. The icon comes last and is destroyed
// first, while its model and menu are still alive.
class TrayIconTest : public ::testing::Test {
protected:
    SharedState state;
    ConsoleReadyFlag console;
    TrayIconModel model{state, console};
    SettingsMenuModel settings;
    TrayMenuState menuState;
    RecordingTrayCommands commands;
    TrayMenu menu{settings, menuState, commands};
    TrayIcon icon{model, &menu};
};

// Share of pixels that are not transparent.
double coverage(const QImage& image) {
    // Counts each pixel whose alpha is above zero and divides by the pixel count; for example, a
    // 22x22 image with 242 such pixels gives 242 / 484 = 0.5.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0;
    return double(opaque) / (image.width() * image.height());
}

} // namespace

TEST_F(TrayIconTest, ShowsWhatTheModelHolds) {
    console.ready = true;
    model.setAgent(QStringLiteral("小王"), QStringLiteral("1001"));
    model.setOnlineStats(QStringLiteral("访客:1 对话:0 等待:0"));
    // Presence "2" is expected to show as the Away picture and as the 离开 word on the tooltip's
    // first line, once showPresence applies it.
    model.setPresence(QStringLiteral("2"));
    model.showPresence();
    // Tooltip lines break at "\n" on screen.
    EXPECT_EQ(icon.systemIcon().toolTip(), QStringLiteral("MOVARI 小王 离开\n账号:1001\n访客:1 对话:0 等待:0"));
    // QImage equality also compares formats, so the artwork is converted to the shown pixmap's
    // format before the pixel-for-pixel comparison.
    const QImage shown = icon.systemIcon().icon().pixmap(32, 32).toImage();
    EXPECT_EQ(shown, TrayArtwork::render(TrayPicture::Away, 32).convertToFormat(shown.format()));
}

TEST_F(TrayIconTest, BalloonEndsByTimeOutOrClick) {
    // The spy records each balloonEnded emission together with its BalloonEnd argument, and the
    // count is checked after every step.
    QSignalSpy ended(&model, &TrayIconModel::balloonEnded);
    model.showHideToTrayBalloon();
    EXPECT_TRUE(icon.isShown()); // a balloon adds the icon
    ASSERT_TRUE(icon.balloonTimer().isActive());
    // The hide-to-tray balloon runs for 5000 ms, while a balloon from showBalloon takes its fourth
    // field as the timer interval (30 ms below).
    EXPECT_EQ(icon.balloonTimer().interval(), 5000);

    // A message click must stop the timer and end the balloon exactly once, as Clicked, so a later
    // time-out cannot end it a second time.
    Q_EMIT icon.systemIcon().messageClicked();
    EXPECT_FALSE(icon.balloonTimer().isActive());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).value<BalloonEnd>(), BalloonEnd::Clicked);

    // A click while none of our balloons is up ends nothing.
    Q_EMIT icon.systemIcon().messageClicked();
    EXPECT_EQ(ended.count(), 1);

    model.showBalloon({QStringLiteral("MOVARI"), QStringLiteral("当前网络连接正常!"), BalloonIcon::Information, 30});
    ASSERT_TRUE(icon.balloonTimer().isActive());
    EXPECT_EQ(icon.balloonTimer().interval(), 30);
    // Emits the timer's timeout signal at once through the meta-object instead of waiting 30 ms,
    // so the time-out path runs synchronously.
    ASSERT_TRUE(QMetaObject::invokeMethod(&icon.balloonTimer(), "timeout"));
    ASSERT_EQ(ended.count(), 2);
    EXPECT_EQ(ended.at(1).at(0).value<BalloonEnd>(), BalloonEnd::TimedOut);
    // After a time-out the model no longer counts a balloon as up.
    EXPECT_FALSE(model.balloonUp());
}

TEST_F(TrayIconTest, ClicksBecomeSignalsAndTheMenuWaitsForTheConsole) {
    QSignalSpy left(&icon, &TrayIcon::leftClicked);
    QSignalSpy right(&icon, &TrayIcon::rightClicked);
    QSignalSpy opening(&icon, &TrayIcon::menuOpening);
    QSignalSpy closed(&icon, &TrayIcon::menuClosed);
    icon.show();

    // A Trigger activation is the left click and must give leftClicked only.
    Q_EMIT icon.systemIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(left.count(), 1);

    // A right click is reported even while the console is not ready, but then no menu opens and
    // menuOpening stays at zero.
    icon.handleRightClick(QPoint(10, 10));
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(opening.count(), 0);
    EXPECT_FALSE(menu.isVisible());

    console.ready = true;
    icon.handleRightClick(QPoint(10, 10));
    EXPECT_EQ(right.count(), 2);
    EXPECT_EQ(opening.count(), 1);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(icon.menuOpen());
    // Hiding the menu must emit menuClosed and clear menuOpen; the left count stays 1, so neither
    // right click was taken as a left one.
    menu.hide();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(icon.menuOpen());
    EXPECT_EQ(left.count(), 1);
}

TEST_F(TrayIconTest, RemovedIconStaysOutUntilShownAgain) {
    icon.show();
    EXPECT_TRUE(icon.isShown());
    // After remove, a tray host that appears again neither shows the icon nor emits hostReturned;
    // only show brings it back.
    icon.remove();
    EXPECT_FALSE(icon.isShown());
    QSignalSpy returned(&icon, &TrayIcon::hostReturned);
    Q_EMIT icon.hostWatch().hostAppeared();
    EXPECT_FALSE(icon.isShown());
    EXPECT_EQ(returned.count(), 0);
}

TEST(TrayArtwork, EveryPictureIsDrawnAtSingleAndDoubleSizeAndEachLooksDifferent) {
    // Each of these six pictures must offer 16, 22, 32, 44 and 64 px sizes, cover more than 30% of
    // a 22 px image and differ from every picture drawn before it.
    const TrayPicture pictures[] = {TrayPicture::Online, TrayPicture::Away,           TrayPicture::Invisible,
                                    TrayPicture::Call,   TrayPicture::NetworkFailure, TrayPicture::WeChat};
    TrayArtwork artwork;
    QList<QImage> seen;
    for (TrayPicture picture : pictures) {
        SCOPED_TRACE(int(picture));
        const QList<QSize> sizes = artwork.icon(picture).availableSizes();
        for (int pixels : {16, 22, 32, 44, 64})
            EXPECT_TRUE(sizes.contains(QSize(pixels, pixels))) << pixels;
        const QImage image = TrayArtwork::render(picture, 22);
        EXPECT_GT(coverage(image), 0.3);
        for (const QImage& other : seen)
            EXPECT_NE(image, other);
        seen << image;
    }
    // Blank must draw no visible pixel at all.
    EXPECT_EQ(coverage(TrayArtwork::render(TrayPicture::Blank, 22)), 0.0);
}
