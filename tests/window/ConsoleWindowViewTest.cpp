/*
 * Drives a ConsoleWindow and its ConsoleWindowController inside a temporary program directory. The
 * tests check the mode-switch overlay, the fallback spinner, browser placement, maximise
 * reporting, window flags and the surface's twip coordinates. The fixture writes default settings
 * before any window exists. buildWindow then wires the window, the controller and a page callback
 * that records every is_max value the controller writes. Timers come from a FakeTimerSource, so
 * delays such as the overlay's hide only happen when a test advances them. At 96 dpi one pixel is
 * 15 twips, which is how the expected pixel rectangles follow from the twip values used.
 */
#include "ConsoleReadyFlag.h"
#include "FakeTimerSource.h"
#include "TempHome.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "window/ConsoleWindowController.h"
#include "window/view/BrowserHolder.h"
#include "window/view/ConsoleWindow.h"
#include "window/view/LoadingSpinner.h"
#include "window/view/ModeSwitchOverlay.h"

#include <QLabel>
#include <QMovie>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace movari;

namespace {

// A one-pixel GIF.
const QByteArray TinyGif = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000"
                                               "010001000002024401003b");

class ConsoleWindowViewTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Marked ready before Settings is constructed, since Settings receives this flag at
        // construction.
        signedIn.ready = true;
        settings = std::make_unique<Settings>(SettingsFile::inProgramDirectory(dir()), ScaleClass::Standard, signedIn);
        // A fatal failure here skips the test body, so no test runs against a settings file
        // without its default line.
        ASSERT_TRUE(settings->file().writeDefaultLine());
        settings->apply();
    }

    // A window in the console layout, its rules and a page that records is_max.
    void buildWindow() {
        window = std::make_unique<ConsoleWindow>(nullptr, dir());
        // Fixed at 96 dpi so that 15 twips make one pixel, whatever the real screen density is.
        window->setDpi(96);
        browser = new QLabel(QStringLiteral("console"));
        window->addConsoleView(browser);
        window->showConsoleLayout(false);
        // The controller reaches the window only through surface() and uses the fake timers, so
        // every timed step in these tests is advanced by hand.
        controller = std::make_unique<ConsoleWindowController>(window->surface(), timers, *settings, shared, console);
        // Only is_max writes are kept; the other two setPage arguments are left empty.
        controller->setPage(
            [this](const QString&, const QString& name, const QString& value) {
                if (name == QLatin1String("is_max"))
                    maxWrites << value;
            },
            {}, {});
        window->setController(controller.get());
    }

    FakeTimerSource timers;
    SharedState shared;
    ConsoleReadyFlag console;
    ConsoleReadyFlag signedIn;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ConsoleWindow> window;
    std::unique_ptr<ConsoleWindowController> controller;
    QLabel* browser = nullptr;
    QStringList maxWrites;
};

TEST_F(ConsoleWindowViewTest, ModeSwitchShowsTheOverlayOverTheConsoleAndHidesItLater) {
    // Written before buildWindow because the overlay settles on its picture when it is built;
    // without the file it would fall back to the spinner.
    writeBytes(QStringLiteral("loading.gif"), TinyGif);
    buildWindow();
    window->show();
    // Geometry and visibility checks need a window the platform has actually shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ModeSwitchOverlay* overlay = window->findChild<ModeSwitchOverlay*>(QStringLiteral("modeSwitchOverlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isVisible());

    controller->switchMode(QStringLiteral("http://w1.localhost/x"), QStringLiteral("2"));
    EXPECT_TRUE(overlay->isVisible());
    // 14400 x 9820 twips at 96 dpi, at the window's top-left corner.
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 960, 655));
    // The overlay height above is 9820 / 15 = 654.67, rounded to 655; the picture rectangle is
    // likewise in window pixels.
    EXPECT_EQ(overlay->picture()->geometry(), QRect(367, 347, 225, 24));
    EXPECT_TRUE(overlay->usesLoadingPicture());
    auto* picture = qobject_cast<QLabel*>(overlay->picture());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->movie(), nullptr);
    // A found GIF plays in a QMovie, which must be running while the overlay shows.
    EXPECT_EQ(picture->movie()->state(), QMovie::Running);
    auto* caption = overlay->findChild<QLabel*>(QStringLiteral("modeSwitchCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("模式读取切换中..."));

    // Advancing the fake timers by 1500 ms is enough for the overlay to hide, and hiding stops the
    // movie as well.
    timers.advance(1500);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(picture->movie()->state(), QMovie::NotRunning);
}

TEST_F(ConsoleWindowViewTest, OurOwnSpinnerStandsInForAMissingOrBrokenLoadingPicture) {
    // The no-file pass must come first: the broken file written on the second pass stays in the
    // directory.
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken file" : "no file");
        if (broken)
            writeBytes(QStringLiteral("loading.gif"), "not a picture");
        // Built straight from the directory without a window, and checked at once, so the choice
        // of picture is made in the constructor.
        ModeSwitchOverlay overlay(dir());
        EXPECT_FALSE(overlay.usesLoadingPicture());
        auto* spinner = qobject_cast<LoadingSpinner*>(overlay.picture());
        ASSERT_NE(spinner, nullptr);
        overlay.place(QRect(0, 0, 400, 300), QRect(100, 170, 200, 24));
        overlay.show();
        EXPECT_TRUE(spinner->isVisible());
        EXPECT_TRUE(spinner->animating());
        const int frame = spinner->frame();
        // Waits in real time for three frames, because this spinner animates without the fake
        // timers.
        QTest::qWait(LoadingSpinner::FrameMs * 3);
        EXPECT_NE(spinner->frame(), frame) << "the spinner turns";
        const QImage shot = spinner->grab().toImage();
        EXPECT_NE(shot.pixelColor(shot.width() / 2, 2), shot.pixelColor(0, 0)) << "a dot at the top of the ring";
        overlay.hide();
        // Hiding the overlay must stop the animation, not only hide the spinner.
        EXPECT_FALSE(spinner->animating());
    }
}

TEST_F(ConsoleWindowViewTest, BrowserFillsTheWindowAndFollowsTheShakeOffset) {
    buildWindow();
    window->resize(800, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(browser->geometry(), QRect(0, 0, 800, 600));
    // The offset is given in twips: 90 / 15 = 6 px, so the browser shifts 6 pixels right and keeps
    // its size.
    window->surface().setBrowserOffset(QPoint(90, 0));
    EXPECT_EQ(browser->geometry(), QRect(6, 0, 800, 600));
    // The surface reports the offset back in the twips it was given.
    EXPECT_EQ(window->surface().browserOffset(), QPoint(90, 0));
    window->resize(700, 500);
    // A resize refits the size and keeps the offset.
    EXPECT_EQ(browser->geometry(), QRect(6, 0, 700, 500));
}

TEST_F(ConsoleWindowViewTest, SizeAndStateChangesReachTheRules) {
    buildWindow();
    window->resize(800, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Writes made while the window was first shown are dropped, so only the maximise and restore
    // writes are checked.
    maxWrites.clear();
    window->showMaximized();
    // QTRY keeps processing events, because the window manager applies maximise asynchronously.
    QTRY_VERIFY(window->isMaximized());
    QTRY_VERIFY(maxWrites.contains(QStringLiteral("1")));
    EXPECT_EQ(maxWrites.last(), QStringLiteral("1"));
    window->showNormal();
    QTRY_COMPARE(maxWrites.last(), QStringLiteral("0"));
}

TEST_F(ConsoleWindowViewTest, SurfaceSpeaksTwipsAndKnowsItsOwnMoves) {
    buildWindow();
    window->resize(400, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // 1500 twips / 15 = 100 px.
    window->surface().moveTo(QPoint(1500, 0));
    EXPECT_EQ(window->pos(), QPoint(100, 0));
    // The surface's geometry reads back in twips.
    EXPECT_EQ(window->surface().geometry().topLeft(), QPoint(1500, 0));
    EXPECT_FALSE(controller->edgeDock().dragging()) << "its own move is not a drag";

    window->move(QPoint(200, 50));
    EXPECT_TRUE(controller->edgeDock().dragging()) << "a move it did not make is the agent's";
    // 3900 x 2940 twips at 15 per pixel is 260 x 196 px, and the check is on frameGeometry, so
    // resizeTo sizes the outer frame.
    window->surface().resizeTo(QSize(3900, 2940));
    EXPECT_EQ(window->frameGeometry().size(), QSize(260, 196));
}

TEST_F(ConsoleWindowViewTest, LoginWindowNamesItsButtonsAndOffersNoMaximise) {
    // Without the customise hint the window manager adds every button, maximise included.
    ConsoleWindow w(nullptr, dir());
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("MOVARI"));
    // Edge hiding switched on and off at the login window keeps maximise away.
    w.setMinimiseButton(false);
    w.setMinimiseButton(true);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(ConsoleWindowViewTest, EdgeHidingTakesTheMinimiseButtonAwayAndKeepsItAwayInTheConsoleLayout) {
    ConsoleWindow w(nullptr, dir());
    w.setMinimiseButton(false);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    w.addConsoleView(new QLabel);
    // Switching to the console layout brings maximise back and keeps the window on top, yet the
    // earlier removal of minimise survives it.
    w.showConsoleLayout(true);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w.isTopmost());
    w.setMinimiseButton(true);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

} // namespace

namespace {

TEST(ConsoleWindowBrowserLifetime, WindowOutlivesItsBrowser) {
    // The app drops the console browser before the window: the window goes on showing its other pages.
    ConsoleWindow window;
    auto* login = new QLabel(QStringLiteral("login"));
    window.setLoginView(login);
    auto* browser = new QLabel(QStringLiteral("console"));
    window.addConsoleView(browser);
    window.show();
    // Deleting each view removes it from its Qt parent, so the calls below run on a window that no
    // longer holds either view.
    delete browser;
    delete login; // the stack now shows the empty browser holder
    window.resize(500, 400);
    window.focusBrowser();
    // With no browser left, the offset reads as the zero point.
    EXPECT_EQ(window.browserOffset(), QPoint());
}

} // namespace
