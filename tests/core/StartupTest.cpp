/*
 * Checks Startup's shutdown and display decisions against a SharedState. It covers how closing or
 * unloading a window becomes hiding to the tray, a normal quit or an immediate end of the process.
 * It also covers how a tray exit and a page teardown set the shared flags, when hiding shows a
 * balloon, and how a DPI maps to a reference width, a scale class and a login picture set. Each
 * test calls a static function on a fresh SharedState, then checks both the returned plan and the
 * flags the call left behind, since those flags are part of each contract.
 */
#include "core/Startup.h"
#include "core/DisplayScale.h"

#include <gtest/gtest.h>

using namespace movari;
using Outcome = Startup::UnloadPlan::Outcome;

namespace {

TEST(Unload, FollowsTheConsoleCloseKindAndNetwork) {
    // The netstat column is only a switch: 1 becomes NetworkState::Failed and any other code
    // leaves the network Unknown. So a tray exit with code 1 ends the process at once with no tray
    // refresh, while the same exit with code 9 quits normally.
    struct Case {
        const char* name;
        bool consoleReached;
        CloseKind kind;
        int netstat;
        Outcome outcome;
        int exitCode;
        bool trayRefresh;
    } cases[] = {
        {"login window close button", false, CloseKind::None, 9, Outcome::EndProcessNow, 0, true},
        {"never reached a console", false, CloseKind::TrayExit, 9, Outcome::EndProcessNow, 0, true},
        {"console close button hides", true, CloseKind::None, 9, Outcome::HideToTray, 0, true},
        // Every chosen exit ends with status 0: a script or session manager
        // watching the client must not see a failure when the agent quits.
        {"tray exit", true, CloseKind::TrayExit, 9, Outcome::Quit, 0, true},
        {"tray exit without network", true, CloseKind::TrayExit, 1, Outcome::EndProcessNow, 0, false},
        {"page closed", true, CloseKind::PageClosed, 9, Outcome::Quit, 0, true},
    };
    for (const Case& c : cases) {
        SharedState state;
        state.closeKind = c.kind;
        state.network = c.netstat == 1 ? NetworkState::Failed : NetworkState::Unknown;
        const auto plan = Startup::decideUnload(state, c.consoleReached);
        EXPECT_EQ(plan.outcome, c.outcome) << c.name;
        EXPECT_EQ(plan.trayRefresh, c.trayRefresh) << c.name;
        // A hide must leave the state ready for a later close: close kind back to None, with
        // neither mayEnd nor quitting set. Every other outcome must set mayEnd, and only those
        // outcomes are checked for an exit code.
        if (c.outcome == Outcome::HideToTray) {
            EXPECT_EQ(state.closeKind, CloseKind::None) << c.name;
            EXPECT_FALSE(state.mayEnd) << c.name;
            EXPECT_FALSE(state.quitting) << c.name;
        } else {
            EXPECT_EQ(plan.exitCode, c.exitCode) << c.name;
            EXPECT_TRUE(state.mayEnd) << c.name;
        }
    }
}

TEST(Unload, TrayExitSetsFlagsAndAsksThePageFirstWhenOpen) {
    SharedState state;
    // With the page open, beginTrayExit returns true and records the exit request and the TrayExit
    // kind; with the page closed it returns false.
    EXPECT_TRUE(Startup::beginTrayExit(state, true));
    EXPECT_TRUE(state.exitRequested);
    EXPECT_EQ(state.closeKind, CloseKind::TrayExit);
    SharedState closed;
    EXPECT_FALSE(Startup::beginTrayExit(closed, false));
}

TEST(Unload, PageTeardownEndsOnlyWhileExitIsAllowed) {
    SharedState state;
    state.mayEnd = false;
    EXPECT_FALSE(Startup::endOnPageTeardown(state));
    // The same teardown that was refused while mayEnd was false ends once pageClosedWindow has
    // run, and it leaves quitting set and the kind PageClosed.
    Startup::pageClosedWindow(state);
    EXPECT_TRUE(Startup::endOnPageTeardown(state));
    EXPECT_TRUE(state.quitting);
    EXPECT_EQ(state.closeKind, CloseKind::PageClosed);
}

TEST(HideToTray, BalloonOnlyOnTheFirstHideWithoutAlert) {
    SharedState state;
    state.mayEnd = true;
    auto first = Startup::hideToTray(state, true);
    EXPECT_TRUE(first.firstHide);
    EXPECT_FALSE(first.showBalloon); // an alert is showing: balloon waits
    EXPECT_FALSE(state.mayEnd);
    // The first hide is used up even though the alert held the balloon back, so the balloon
    // appears on the next hide without an alert, and never after that.
    auto second = Startup::hideToTray(state, false);
    EXPECT_TRUE(second.showBalloon);
    auto third = Startup::hideToTray(state, false);
    EXPECT_FALSE(third.firstHide);
    EXPECT_FALSE(third.showBalloon);
}

TEST(DisplayScale, ReferenceWidthAndClasses) {
    struct {
        double dpi;
        int width;
        ScaleClass scale;
        int pictureSet;
    } cases[] = {
        {96, 75, ScaleClass::Standard, 0},
        {120, 60, ScaleClass::Enlarged, 1},
        {144, 50, ScaleClass::Enlarged, 2},
        {192, 40, ScaleClass::Enlarged, 2},
    };
    for (const auto& c : cases) {
        // Widths fall as DPI rises: 96 gives 75, 120 gives 60, 144 gives 50, 192 gives 40. Only 96
        // is Standard, and the picture set follows the width rather than the DPI.
        EXPECT_EQ(referenceWidthTwips(c.dpi), c.width) << c.dpi;
        EXPECT_EQ(scaleClassForDpi(c.dpi), c.scale) << c.dpi;
        EXPECT_EQ(loginPictureSet(referenceWidthTwips(c.dpi)), c.pictureSet) << c.dpi;
    }
    // A width of 55, which no DPI in the table produces, falls in set 0, though 60 gives set 1 and
    // 50 gives set 2.
    EXPECT_EQ(loginPictureSet(55), 0);
}

} // namespace
