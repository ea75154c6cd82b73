/*
 * Drives ConsoleWindowController through fakes. FakeWindowSurface records the frame, state,
 * browser offset, flags and an ordered list of calls, and FakeTimerSource fires timers only when a
 * test advances it. Settings lives in the temporary directory that TempHome provides. build
 * creates Settings and the controller and routes the page callbacks into writes, reads and loaded,
 * so a test can check what was sent to the page alongside what happened to the window. Tests flip
 * menu entries on Settings and then call settingChanged themselves, and QSignalSpy counts the
 * signals.
 */
#include "window/ConsoleWindowController.h"
#include "ConsoleReadyFlag.h"
#include "FakeTimerSource.h"
#include "FakeWindowSurface.h"
#include "TempHome.h"
#include "core/Settings.h"
#include "core/SharedState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using movari::ConsoleWindowController;
using movari::EdgeDock;
using movari::ScaleClass;
using movari::Settings;
using movari::SettingsFile;
using movari::WindowShake;
using State = FakeWindowSurface::State;

namespace {

// One call of the page's property writer. The defaulted == lets whole recorded writes be compared
// in EXPECT_EQ.
struct PropertyWrite {
    QString object, name, value;
    bool operator==(const PropertyWrite&) const = default;
};

class ConsoleWindowControllerTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        build(ScaleClass::Standard);
    }

    // Drops the old controller before replacing the Settings it was given, then builds both again
    // for the chosen display class. Recorded writes, reads and loads are kept across calls.
    void build(ScaleClass scale) {
        controller.reset();
        signedIn.ready = true;
        // The lambda supplies the screen size. The maximised test uses the same 28800 x 16200 as
        // its frame, and full-screen cases expect a window of 28000 x 15400.
        settings = std::make_unique<Settings>(SettingsFile::inProgramDirectory(dir()), scale, signedIn,
                                              [] { return QSize(28800, 16200); });
        ASSERT_TRUE(settings->file().writeDefaultLine());
        settings->apply();
        controller = std::make_unique<ConsoleWindowController>(win, timers, *settings, shared, console);
        // The reader answers synchronously with chatClass, so activation() gets its answer before
        // it returns.
        controller->setPage(
            [this](const QString& o, const QString& n, const QString& v) {
                writes.push_back({o, n, v});
            },
            [this](const QString& id, const QString& property, std::function<void(QString)> done) {
                // Recorded as "id.property", for example "chating.className".
                reads << id + QLatin1Char('.') + property;
                done(chatClass);
            },
            [this](const QString& address) { loaded << address; });
    }

    void turnEdgeHidingOn() {
        setEdgeHide(true);
        controller->settingChanged(Settings::EdgeHideKey);
    }
    // The menu entries, as the agent flips them (the controller is told by each test).
    void setEdgeHide(bool on) {
        // toggle flips the entry, so it is called only when the entry differs from the wanted
        // value; this makes repeated calls harmless.
        if (settings->menu().edgeHide != on)
            settings->toggleEdgeHide();
    }
    void setOnTop(bool on) {
        if (settings->menu().onTop != on)
            settings->toggleOnTop();
    }

    FakeTimerSource timers;
    FakeWindowSurface win;
    movari::SharedState shared;
    ConsoleReadyFlag console;
    // The settings' entries that need a signed-in console may run.
    ConsoleReadyFlag signedIn;
    std::unique_ptr<Settings> settings;
    // Members are destroyed in reverse order, so the controller goes before the Settings, fakes
    // and recorders it was built with.
    std::unique_ptr<ConsoleWindowController> controller;
    std::vector<PropertyWrite> writes;
    QStringList loaded;
    QStringList reads;
    // "f1" is read as no chat open and "f2" as a chat open, as the activation test shows.
    QString chatClass = QStringLiteral("f1");
};

// Mode switch ------------------------------------------------------------------------------------------------------

TEST_F(ConsoleWindowControllerTest, ModeSwitchSizesWindowAndOverlayByModeSizeChoiceAndDisplayClass) {
    struct Case {
        const char* mode;
        bool fullScreen;
        ScaleClass scale;
        QSize window;
        QSize overlay;
    };
    const Case cases[] = {
        {"1", false, ScaleClass::Standard, {10610, 8820}, {10610, 8820}},
        {"1", false, ScaleClass::Enlarged, {8580, 6880}, {10610, 8820}},
        {"2", false, ScaleClass::Standard, {14400, 9820}, {14400, 9820}},
        {"2", false, ScaleClass::Enlarged, {11000, 7880}, {14400, 9820}},
        {"1", true, ScaleClass::Standard, {28000, 15400}, {12840, 10000}},
        {"2", true, ScaleClass::Enlarged, {28000, 15400}, {16100, 11600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.fullScreen ? " full" : " default"));
        // Each case gets fresh Settings for its display class, so earlier cases cannot carry a
        // size choice or mode over.
        build(c.scale);
        if (c.fullScreen)
            settings->chooseFullScreen();
        else
            settings->chooseDefaultSize();
        // Set after build and before the switch, so the check on topLeft shows that only the size
        // changed.
        win.frame = QRect(1000, 700, 5000, 4000);
        QSignalSpy modeChanged(settings.get(), &Settings::changed);

        controller->switchMode(QStringLiteral("http://w1.localhost/console?m=") + c.mode, QString::fromLatin1(c.mode));

        EXPECT_EQ(win.frame.size(), c.window);
        EXPECT_EQ(win.frame.topLeft(), QPoint(1000, 700)) << "only the size changes";
        EXPECT_TRUE(win.overlayShown);
        EXPECT_EQ(win.overlay, QRect(QPoint(0, 0), c.overlay));
        // The picture is centred across the overlay and sits 300 below its middle. For a 10610 x
        // 8820 overlay, x is (10610 - 3375) / 2 = 3617 and y is 8820 / 2 + 300 = 4710.
        EXPECT_EQ(win.picture, QRect((c.overlay.width() - 3375) / 2, c.overlay.height() / 2 + 300, 3375, 355));
        EXPECT_EQ(settings->value(Settings::ModeKey), QString::fromLatin1(c.mode));
        EXPECT_EQ(settings->modeNo(), QString::fromLatin1(c.mode).toInt());
        EXPECT_EQ(settings->menu().concise, c.mode == std::string("1"));
        EXPECT_EQ(settings->menu().workbench, c.mode == std::string("2"));
        // loaded is not cleared between cases, so last() is the load from this case's switch.
        EXPECT_EQ(loaded.last(), QStringLiteral("http://w1.localhost/console?m=") + c.mode);
        EXPECT_TRUE(modeChanged.contains(QVariantList{Settings::ModeKey}));
    }
}

TEST_F(ConsoleWindowControllerTest, OverlayGoesAfter1500MsAndDismissesTheConversationAlerts) {
    QSignalSpy dismissed(controller.get(), &ConsoleWindowController::alertsDismissRequested);
    controller->switchMode(QStringLiteral("http://w1.localhost/a"), QStringLiteral("2"));
    // Counted after the switch, so any dismissal that the switch itself sends is excluded.
    const int before = dismissed.count();
    // Stepping 1499 then 1 shows the overlay lasting exactly 1500 ms.
    timers.advance(1499);
    EXPECT_TRUE(win.overlayShown);
    EXPECT_EQ(dismissed.count(), before);
    timers.advance(1);
    EXPECT_FALSE(win.overlayShown) << "gone on time even though the page may still be loading";
    EXPECT_EQ(dismissed.count(), before + 1);
}

TEST_F(ConsoleWindowControllerTest, UnknownModeOnlyShowsTheOverlayAndLoads) {
    win.frame = QRect(1000, 700, 5000, 4000);
    controller->switchMode(QStringLiteral("http://w1.localhost/x"), QStringLiteral("3"));
    EXPECT_EQ(win.frame.size(), QSize(5000, 4000));
    // The default line written in build leaves the mode at "1", and "3" does not change it.
    EXPECT_EQ(settings->value(Settings::ModeKey), QStringLiteral("1"));
    EXPECT_TRUE(win.overlayShown);
    EXPECT_EQ(loaded, QStringList{QStringLiteral("http://w1.localhost/x")});
}

TEST_F(ConsoleWindowControllerTest, MaximisedWindowKeepsItsSizeOnModeSwitch) {
    win.state = State::Maximised;
    win.frame = QRect(0, 0, 28800, 16200);
    controller->switchMode(QStringLiteral("http://w1.localhost/x"), QStringLiteral("2"));
    EXPECT_EQ(win.frame.size(), QSize(28800, 16200));
    // The frame keeps the screen size, but the overlay still takes the mode-2 Standard size from
    // the table.
    EXPECT_EQ(win.overlay.size(), QSize(14400, 9820));
}

TEST_F(ConsoleWindowControllerTest, AddressOutsideTheConsoleServersGetsTheSmallWindow) {
    win.frame = QRect(1000, 700, 10610, 8820);
    EXPECT_FALSE(controller->applyConsoleLayout(QStringLiteral("http://w12.localhost:8080/console")));
    EXPECT_EQ(win.frame.size(), QSize(10610, 8820));
    EXPECT_TRUE(controller->applyConsoleLayout(QStringLiteral("http://127.0.0.1:8080/error.html")));
    EXPECT_EQ(win.frame.size(), QSize(3900, 2940));
}

// Size and state changes -------------------------------------------------------------------------------------------

TEST_F(ConsoleWindowControllerTest, WindowStateIsWrittenToThePageAsIsMax) {
    struct Case {
        State state;
        const char* value;
        bool markAfter;
    };
    // The cases share one controller, so the mark carries over. Maximised sets it, Minimised keeps
    // it, Normal clears it, and a later Minimised writes "0" with the mark still off.
    const Case cases[] = {
        {State::Maximised, "1", true},
        {State::Minimised, "0", true}, // minimising keeps the maximised mark
        {State::Normal, "0", false},
        {State::Minimised, "0", false},
    };
    for (const Case& c : cases) {
        win.state = c.state;
        writes.clear();
        controller->windowResized();
        // Exactly one page write per resize, whatever the state.
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], (PropertyWrite{"mvclient", "is_max", QString::fromLatin1(c.value)}));
        EXPECT_EQ(controller->maximisedMark(), c.markAfter);
    }
}

TEST_F(ConsoleWindowControllerTest, ResizeStopsAlertsUnlessTheNetworkFailed) {
    QSignalSpy dismissed(controller.get(), &ConsoleWindowController::alertsDismissRequested);
    QSignalSpy flashing(controller.get(), &ConsoleWindowController::alertFlashingStopRequested);
    QSignalSpy tip(controller.get(), &ConsoleWindowController::tipTimerStopRequested);
    QSignalSpy minimised(controller.get(), &ConsoleWindowController::minimised);
    controller->windowResized();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(flashing.count(), 1);
    EXPECT_EQ(tip.count(), 1);

    // With the network failed and the window minimised, the counts stay at 1 and only minimised is
    // emitted.
    shared.network = movari::NetworkState::Failed;
    win.state = State::Minimised;
    controller->windowResized();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(flashing.count(), 1);
    EXPECT_EQ(minimised.count(), 1) << "the tray then shows the network failure";
}

TEST_F(ConsoleWindowControllerTest, ResizeStopsTheSlideAndTheWatch) {
    turnEdgeHidingOn();
    controller->edgeDock().startWatch();
    controller->windowResized();
    EXPECT_FALSE(controller->edgeDock().watching());
}

TEST_F(ConsoleWindowControllerTest, ResizeInNormalStateRaisesFocusesAndAppliesTheOnTopRule) {
    QSignalSpy alertWindows(controller.get(), &ConsoleWindowController::alertWindowsOnTopRequested);
    QSignalSpy reposition(controller.get(), &ConsoleWindowController::confirmationRepositionRequested);
    win.offset = QPoint(90, 70);
    controller->windowResized();
    // Only the offset's y goes back to 0, and the on-top rule is applied after focus and raise.
    EXPECT_EQ(win.calls, (QStringList{"focus", "raise", "not topmost"}));
    EXPECT_EQ(win.offset, QPoint(90, 0)) << "the browser goes back to the top";
    EXPECT_EQ(alertWindows.count(), 1);
    EXPECT_EQ(reposition.count(), 1);

    win.calls.clear();
    setOnTop(true);
    controller->windowResized();
    // With on-top set, topmost is applied both before and after focus and raise, and no
    // alert-window request is sent.
    EXPECT_EQ(win.calls, (QStringList{"topmost", "focus", "raise", "topmost"}));
    EXPECT_EQ(alertWindows.count(), 1);
}

TEST_F(ConsoleWindowControllerTest, ResizeInTheLoginStateDoesNoMore) {
    QSignalSpy reposition(controller.get(), &ConsoleWindowController::confirmationRepositionRequested);
    // console = false puts the surface in the login state, where a resize touches neither the
    // window nor the confirmation.
    win.console = false;
    controller->windowResized();
    EXPECT_TRUE(win.calls.isEmpty());
    EXPECT_EQ(reposition.count(), 0);
}

TEST_F(ConsoleWindowControllerTest, OnTopSettingFollowsTheMenu) {
    QSignalSpy alertWindows(controller.get(), &ConsoleWindowController::alertWindowsOnTopRequested);
    setOnTop(true);
    controller->settingChanged(Settings::OnTopKey);
    EXPECT_TRUE(win.topmost);
    // Alert windows are asked to go on top only when the main window stops being topmost.
    EXPECT_EQ(alertWindows.count(), 0);
    setOnTop(false);
    controller->settingChanged(Settings::OnTopKey);
    EXPECT_FALSE(win.topmost);
    EXPECT_EQ(alertWindows.count(), 1);
}

// Edge hiding setting ----------------------------------------------------------------------------------------------

TEST_F(ConsoleWindowControllerTest, EdgeHidingTakesTheButtonsAwayAndGivesThemBack) {
    turnEdgeHidingOn();
    EXPECT_TRUE(controller->edgeDock().watching());
    EXPECT_FALSE(win.minimiseButton);
    EXPECT_FALSE(win.taskbarButton);
    // The window is hidden while the taskbar button is removed and shown again afterwards.
    EXPECT_EQ(win.calls, (QStringList{"hide", "no button", "show"})) << "hidden while the button changes";

    // -6 counts as slid up, so it is put back to 0; the next test shows that -5 is left where it
    // is.
    win.frame.moveTop(-6);
    setEdgeHide(false);
    controller->settingChanged(Settings::EdgeHideKey);
    // Called after settingChanged. It reports false here because the window was never Maximised.
    controller->edgeHideTurnedOff();
    EXPECT_FALSE(controller->edgeDock().watching());
    EXPECT_TRUE(win.minimiseButton);
    EXPECT_TRUE(win.taskbarButton);
    EXPECT_EQ(win.frame.top(), 0) << "a slid-up window comes back";
    EXPECT_FALSE(controller->maximisedWhenEdgeHideTurnedOff());
}

TEST_F(ConsoleWindowControllerTest, TurningEdgeHidingOffLeavesAWindowJustBelowTheEdge) {
    turnEdgeHidingOn();
    win.frame.moveTop(-5);
    setEdgeHide(false);
    controller->settingChanged(Settings::EdgeHideKey);
    EXPECT_EQ(win.frame.top(), -5);
}

// Page questions ---------------------------------------------------------------------------------------------------

TEST_F(ConsoleWindowControllerTest, ActivationAnswersAndRearmsTheWatchOfASlidUpWindowWithoutAChat) {
    // 2 while the window is not in the foreground, 1 once it is.
    EXPECT_EQ(controller->activation(), 2);
    EXPECT_FALSE(controller->isForeground());

    win.foreground = true;
    turnEdgeHidingOn();
    controller->edgeDock().stopAll();
    win.frame.moveTop(-3);
    // At top -3 with a chat open, the page is asked for the class and the watch stays off.
    chatClass = QStringLiteral("f2");
    EXPECT_EQ(controller->activation(), 1);
    EXPECT_TRUE(controller->isForeground());
    EXPECT_EQ(reads, QStringList{"chating.className"});
    EXPECT_FALSE(controller->edgeDock().watching()) << "a chat is open";

    chatClass = QStringLiteral("f1");
    EXPECT_EQ(controller->activation(), 1);
    EXPECT_TRUE(controller->edgeDock().watching());

    controller->edgeDock().stopAll();
    win.frame.moveTop(-2);
    reads.clear();
    // At top -2 the window is not treated as slid up, so the page is not asked and the watch stays
    // off.
    EXPECT_EQ(controller->activation(), 1);
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_FALSE(controller->edgeDock().watching());
}

// Bring to front ---------------------------------------------------------------------------------------------------

// The window comes back from the tray as it was hidden, maximised or not.
TEST_F(ConsoleWindowControllerTest, TrayClickRestoresTheStateTheWindowWasHiddenIn) {
    for (const auto state : {FakeWindowSurface::State::Normal, FakeWindowSurface::State::Maximised}) {
        win.state = state;
        win.visible = false;
        // showFromTray brings back whichever state was set before hiding.
        controller->showFromTray();
        EXPECT_TRUE(win.visible);
        EXPECT_EQ(win.state, state) << int(state);
    }
}

TEST_F(ConsoleWindowControllerTest, BringToFrontCases) {
    struct Case {
        const char* name;
        State state;
        int top;
        bool edgeHide;
        bool visible;
        int topAfter;
    };
    const Case cases[] = {
        {"minimised", State::Minimised, 2000, false, true, 2000},
        {"hidden to the tray", State::Normal, 2000, false, false, 2000},
        {"slid up at the edge", State::Normal, 60 - 8820, true, true, -5},
        {"just below the edge", State::Normal, 0, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own surface, timers and controller, so the calls checked are that
        // case's alone. The fixture's Settings is shared, with the edge-hiding entry set before
        // construction.
        FakeWindowSurface w;
        FakeTimerSource t;
        setEdgeHide(c.edgeHide);
        ConsoleWindowController ctl(w, t, *settings, shared, console);
        QSignalSpy front(&ctl, &ConsoleWindowController::broughtToFront);
        if (c.edgeHide)
            ctl.settingChanged(Settings::EdgeHideKey);
        ctl.edgeDock().startWatch();
        w.state = c.state;
        w.visible = c.visible;
        w.frame.moveTop(c.top);
        w.calls.clear();

        // Every case must end Normal, visible, in the foreground, with no slide running and the
        // on-top rule applied last.
        ctl.bringToFront();

        EXPECT_EQ(w.state, State::Normal);
        EXPECT_TRUE(w.visible);
        EXPECT_TRUE(w.foreground);
        EXPECT_EQ(w.frame.top(), c.topAfter);
        EXPECT_FALSE(w.taskbarButton && c.edgeHide) << "edge hiding keeps the window off the taskbar";
        EXPECT_EQ(front.count(), 1);
        EXPECT_FALSE(ctl.edgeDock().sliding());
        EXPECT_EQ(w.calls.last(), QStringLiteral("not topmost")) << "the on-top rule comes last";
    }
}

TEST_F(ConsoleWindowControllerTest, TaskbarButtonChangesOnlyOnAHiddenWindow) {
    controller->setTaskbarButton(true);
    // A visible window asked for the button it already has gets no calls.
    EXPECT_TRUE(win.calls.isEmpty());
    controller->setTaskbarButton(false);
    EXPECT_EQ(win.calls, (QStringList{"hide", "no button"}));
    EXPECT_FALSE(win.visible) << "stays hidden until shown";
    win.calls.clear();
    // The second argument shows the window again after the button changes.
    controller->setTaskbarButton(true, true);
    EXPECT_EQ(win.calls, (QStringList{"hide", "button", "show"}));
}

TEST_F(ConsoleWindowControllerTest, StoppingAlertFlashingPutsTheBrowserBackOnceTheConsoleIsReady) {
    QSignalSpy flashing(controller.get(), &ConsoleWindowController::alertFlashingStopRequested);
    win.offset = QPoint(90, 0);
    // The stop is always requested, but the browser offset goes back to 0 only once the console is
    // ready.
    controller->stopAlertFlashing();
    EXPECT_EQ(flashing.count(), 1);
    EXPECT_EQ(win.offset, QPoint(90, 0));
    console.ready = true;
    controller->stopAlertFlashing();
    EXPECT_EQ(win.offset, QPoint(0, 0));
}

// Shake ------------------------------------------------------------------------------------------------------------

TEST_F(ConsoleWindowControllerTest, ShakeJoltsSidewaysAndDownAndEndsWhereItBegan) {
    win.frame.moveTopLeft(QPoint(3000, 2000));
    controller->shake(false);
    std::vector<QPoint> positions;
    // The loop stops one jolt before the end: DurationMs / JoltIntervalMs jolts in all, 19 of them
    // here.
    for (int t = 0; t < WindowShake::DurationMs / WindowShake::JoltIntervalMs - 1; ++t) {
        timers.advance(WindowShake::JoltIntervalMs);
        positions.push_back(win.frame.topLeft());
    }
    // The cycle is 90 right, 70 down, back left, back up, and it repeats every four jolts.
    const std::vector<QPoint> firstFour{{3090, 2000}, {3090, 2070}, {3000, 2070}, {3000, 2000}};
    ASSERT_GE(positions.size(), 8u);
    EXPECT_EQ(std::vector<QPoint>(positions.begin(), positions.begin() + 4), firstFour);
    EXPECT_EQ(std::vector<QPoint>(positions.begin() + 4, positions.begin() + 8), firstFour);
    // Jolt 19 is index 18, and 18 mod 4 = 2 gives (3000, 2070).
    EXPECT_EQ(positions.back(), QPoint(3000, 2070)) << "19 jolts in: still one jolt down";
    EXPECT_TRUE(controller->windowShake().running());

    timers.advance(WindowShake::JoltIntervalMs);
    // The last jolt ends the shake at the starting point, and later ticks move nothing.
    EXPECT_FALSE(controller->windowShake().running());
    EXPECT_EQ(win.frame.topLeft(), QPoint(3000, 2000));
    const int moves = win.moves;
    timers.advance(200);
    EXPECT_EQ(win.moves, moves) << "no jolt after the end";
}

TEST_F(ConsoleWindowControllerTest, ShakeOfAMaximisedWindowMovesOnlyTheBrowser) {
    win.state = State::Maximised;
    win.frame = QRect(0, 0, 28800, 16200);
    controller->shake(false);
    std::vector<int> offsets;
    for (int t = 0; t < 4; ++t) {
        timers.advance(WindowShake::JoltIntervalMs);
        offsets.push_back(win.offset.x());
        EXPECT_EQ(win.offset.y(), 0);
    }
    // Only the browser offset moves, through the same right-then-back pattern on x. The frame and
    // the move count stay untouched.
    EXPECT_EQ(offsets, (std::vector<int>{90, 90, 0, 0}));
    EXPECT_EQ(win.moves, 0);
    EXPECT_EQ(win.frame, QRect(0, 0, 28800, 16200));
    timers.advance(WindowShake::DurationMs);
    EXPECT_EQ(win.offset, QPoint(0, 0));
}

TEST_F(ConsoleWindowControllerTest, ShakeWithEdgeHidingRemovesTheButtonStopsTheSlideAndCanEndAtTheEdge) {
    turnEdgeHidingOn();
    controller->setTaskbarButton(true, true);
    win.frame.moveTopLeft(QPoint(3000, 150));
    controller->edgeDock().startWatch();
    controller->shake(true);
    timers.advance(WindowShake::JoltIntervalMs);
    // The button is gone after the first jolt, and the window stays visible.
    EXPECT_FALSE(win.taskbarButton);
    EXPECT_TRUE(win.visible);
    timers.advance(WindowShake::DurationMs);
    // Started at top 150 with shake(true), the window ends at top 0 and the watch is off.
    EXPECT_EQ(win.frame.topLeft(), QPoint(3000, 0));
    EXPECT_FALSE(controller->edgeDock().watching());
}

} // namespace
