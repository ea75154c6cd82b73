/*
 * Checks EdgeDock, which slides a window dropped at the screen's top edge up until a 60-twip strip
 * is left, and slides it back when the pointer reaches that strip. Tests give it a
 * FakeWindowSurface, whose frame, cursor, screen and move count they set and read directly. They
 * also give it a FakeTimerSource, advanced by hand through the watch, slide and move-settle
 * intervals. A drop is simulated as beginDrag followed by endMove, after which the dock picks an
 * edge and, when enabled and the top is at the screen top, starts watching the pointer. All
 * positions are in twips.
 */
#include "window/EdgeDock.h"
#include "FakeTimerSource.h"
#include "FakeWindowSurface.h"

#include <gtest/gtest.h>

#include <vector>

using movari::DockedEdge;
using movari::EdgeDock;

namespace {

class EdgeDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame starts clear of the left edge with its top at 0, so a drop docks to the top
        // rather than the left.
        win.frame = QRect(4000, 0, 10610, 8820);
        // Counts calls of the hidden handler, which fires once each time a slide up completes.
        dock.setHiddenHandler([this] { ++hiddenCount; });
    }

    // The agent drops the window with its top at the screen's top edge.
    void dropAtTop() {
        dock.setEnabled(true);
        win.frame.moveTop(0);
        dock.beginDrag();
        dock.endMove();
    }
    // The cursor lies below the frame's bottom (8819), so it is neither on the window nor on its
    // strip.
    void pointerAway() { win.cursor = QPoint(100, 12000); }
    // Ten twips above the frame's bottom: once hidden, the bottom is at -8760 + 8819 = 59, so this
    // point is on screen, inside the 60-twip strip.
    void pointerOnStrip() { win.cursor = QPoint(win.frame.center().x(), win.frame.bottom() - 10); }

    // Tops after each slide tick until the slide stops.
    std::vector<int> slideTops() {
        std::vector<int> tops;
        // The cap of 100 ticks stops a slide that never ends from hanging the test.
        while (dock.sliding() && tops.size() < 100) {
            const int moves = win.moves;
            timers.advance(EdgeDock::SlideIntervalMs);
            // Only ticks that actually moved the window are recorded, judged by the surface's move
            // count.
            if (win.moves != moves)
                tops.push_back(win.frame.top());
        }
        return tops;
    }

    FakeTimerSource timers;
    FakeWindowSurface win;
    EdgeDock dock{timers, win};
    int hiddenCount = 0;
};

TEST_F(EdgeDockTest, PointerLeavingSlidesTheWindowUpFasterAndFasterUntilAStripIsLeft) {
    dropAtTop();
    ASSERT_EQ(dock.dockedEdge(), DockedEdge::Top);
    ASSERT_TRUE(dock.watching());
    pointerAway();

    // One tick short of the watch interval, the pointer has not been sampled yet.
    timers.advance(EdgeDock::WatchIntervalMs - 1);
    EXPECT_FALSE(dock.sliding());
    timers.advance(1);
    ASSERT_TRUE(dock.sliding()) << "the watch notices the pointer on its 50 ms tick";
    EXPECT_EQ(win.frame.top(), 0) << "the first step waits for the slide's tick";

    // Steps of 320, 480, 640 ... twips; the last one stops at 60 twips on screen.
    const std::vector<int> expected{-320, -800, -1440, -2240, -3200, -4320, -5600, -7040, -8640, 60 - 8820};
    // Each step is 160 twips larger than the last: 320 through 1600 reach -8640, and the next step
    // of 1760 would pass -8760, so it is cut short to leave 60 twips.
    EXPECT_EQ(slideTops(), expected);
    EXPECT_FALSE(dock.sliding());
    EXPECT_TRUE(dock.watching()) << "the watch stays on to bring the window back";
    // The hidden handler fires once, when the slide up finishes.
    EXPECT_EQ(hiddenCount, 1);
    EXPECT_EQ(win.frame.left(), 4000);

    // Nothing changes while the pointer stays away.
    timers.advance(1000);
    EXPECT_EQ(win.frame.top(), 60 - 8820);
}

TEST_F(EdgeDockTest, PointerOnTheStripSlidesTheWindowDownAndSnapsItToTheEdge) {
    dropAtTop();
    pointerAway();
    timers.advance(EdgeDock::WatchIntervalMs);
    slideTops();
    // -8760 is 60 - 8820, the 60-twip strip left on screen.
    ASSERT_EQ(win.frame.top(), -8760);

    pointerOnStrip();
    timers.advance(EdgeDock::WatchIntervalMs);
    // Sliding down uses the same growing steps: 320 through 1600 reach -120, and the next step of
    // 1760 would overshoot, so the window snaps to 0.
    const std::vector<int> expected{-8440, -7960, -7320, -6520, -5560, -4440, -3160, -1720, -120, 0};
    EXPECT_EQ(slideTops(), expected);
    // Sliding down does not call the hidden handler.
    EXPECT_EQ(hiddenCount, 1);

    // Over the shown window the pointer keeps it there.
    win.cursor = win.frame.center();
    timers.advance(1000);
    EXPECT_EQ(win.frame.top(), 0);
    EXPECT_FALSE(dock.sliding());
}

TEST_F(EdgeDockTest, PointerOverAWindowBelowTheEdgeChangesNothing) {
    dropAtTop();
    win.frame.moveTop(600); // moved down by something else
    win.cursor = win.frame.center();
    // Half a second spans ten watch ticks, and none of them slides a window that sits below the
    // edge.
    timers.advance(500);
    EXPECT_FALSE(dock.sliding());
    EXPECT_EQ(win.frame.top(), 600);
}

TEST_F(EdgeDockTest, WindowDroppedAtTheLeftEdgeDoesNotSlide) {
    dock.setEnabled(true);
    win.frame.moveTopLeft(QPoint(0, 0));
    dock.beginDrag();
    dock.endMove();
    // With both its left and top at zero, the window docks to the left edge.
    EXPECT_EQ(dock.dockedEdge(), DockedEdge::Left);
    pointerAway();
    timers.advance(500);
    EXPECT_EQ(win.frame.top(), 0);
    EXPECT_FALSE(dock.sliding()) << "a slide with nothing to do stops instead of spinning";
}

TEST_F(EdgeDockTest, DraggingAboveTheScreenTopStopsAtZeroAndTheDropDecidesTheEdge) {
    dock.setEnabled(true);
    dock.startWatch();
    win.frame.moveTopLeft(QPoint(5000, -700));
    // userMoved reports a move the dock did not make: it starts a drag, stops the watch and pulls
    // the top back to the screen top.
    dock.userMoved();
    EXPECT_TRUE(dock.dragging());
    EXPECT_FALSE(dock.watching()) << "a drag stops the watch";
    EXPECT_EQ(win.frame.topLeft(), QPoint(5000, 0));

    win.frame.moveTopLeft(QPoint(5200, -30));
    // Each userMoved restarts the settle wait, so the drag lasts MoveSettleMs after the last move,
    // not the first.
    timers.advance(EdgeDock::MoveSettleMs - 1);
    dock.userMoved();
    EXPECT_EQ(win.frame.top(), 0);
    timers.advance(EdgeDock::MoveSettleMs - 1);
    EXPECT_TRUE(dock.dragging()) << "each move keeps the drag going";
    // When the settle time passes, the drag ends like a drop: the top edge is chosen and the watch
    // is armed again.
    timers.advance(1);
    EXPECT_FALSE(dock.dragging());
    EXPECT_EQ(dock.dockedEdge(), DockedEdge::Top);
    EXPECT_TRUE(dock.watching());
}

TEST_F(EdgeDockTest, DropPositionsAndTheirEdges) {
    // before is the edge set by a first drop, after is the edge expected from a second drop at
    // drop, and watch is whether that second drop arms the watch.
    struct Case {
        QPoint drop;
        DockedEdge before;
        DockedEdge after;
        bool watch;
    };
    // A drop touching neither edge keeps the earlier edge, while the watch arms whenever the top
    // is at the screen top, even when the left edge wins.
    const Case cases[] = {
        {{0, 3000}, DockedEdge::Top, DockedEdge::Left, false},
        {{0, 0}, DockedEdge::Top, DockedEdge::Left, true},
        {{2000, 0}, DockedEdge::Left, DockedEdge::Top, true},
        {{2000, 3000}, DockedEdge::Top, DockedEdge::Top, false},
        {{2000, 3000}, DockedEdge::Left, DockedEdge::Left, false},
    };
    for (const Case& c : cases) {
        // A fresh timer, surface and dock for each case, so no state passes between cases.
        FakeTimerSource t;
        FakeWindowSurface w;
        EdgeDock d(t, w);
        d.setEnabled(true);
        // Places the window on the before edge: top at 0 away from the left, or left at 0 away
        // from the top.
        w.frame.moveTopLeft(c.before == DockedEdge::Top ? QPoint(2000, 0) : QPoint(0, 3000));
        d.beginDrag();
        d.endMove();
        ASSERT_EQ(d.dockedEdge(), c.before);
        // Stops the watch armed by the first drop, so watching reflects only the second drop.
        d.stopAll();
        w.frame.moveTopLeft(c.drop);
        d.beginDrag();
        d.endMove();
        EXPECT_EQ(d.dockedEdge(), c.after) << c.drop.x() << "," << c.drop.y();
        EXPECT_EQ(d.watching(), c.watch) << c.drop.x() << "," << c.drop.y();
    }
}

TEST_F(EdgeDockTest, WithEdgeHidingOffADropAtTheTopArmsNothing) {
    // setEnabled is never called, so edge hiding stays off and the drop records the edge without
    // watching.
    win.frame.moveTop(0);
    dock.beginDrag();
    dock.endMove();
    EXPECT_EQ(dock.dockedEdge(), DockedEdge::Top);
    EXPECT_FALSE(dock.watching());
}

TEST_F(EdgeDockTest, RearmOnlyForASlidUpWindow) {
    dock.setEnabled(true);
    // A top of -10 is not far enough above the edge to rearm, while -11 is, so rearm needs the top
    // below -10.
    win.frame.moveTop(-10);
    dock.rearm();
    EXPECT_FALSE(dock.watching());
    win.frame.moveTop(-11);
    dock.rearm();
    EXPECT_TRUE(dock.watching());
    // Disabling also stops an armed watch, and rearm does nothing while disabled.
    dock.setEnabled(false);
    EXPECT_FALSE(dock.watching());
    dock.rearm();
    EXPECT_FALSE(dock.watching());
}

TEST_F(EdgeDockTest, SlideInBringsAHiddenWindowDownAndLeavesOthersAlone) {
    dropAtTop();
    pointerAway();
    timers.advance(EdgeDock::WatchIntervalMs);
    slideTops();
    ASSERT_EQ(win.frame.top(), -8760);
    // slideIn brings the hidden window down without the pointer reaching the strip.
    dock.slideIn();
    ASSERT_TRUE(dock.sliding());
    const std::vector<int> tops = slideTops();
    ASSERT_FALSE(tops.empty());
    EXPECT_EQ(tops.back(), 0);
    // It stays down while the pointer is elsewhere, and goes up once the agent has been over it.
    timers.advance(1000);
    EXPECT_EQ(win.frame.top(), 0);
    // The pointer must pass over the window before it leaves, or the watch does not slide it up
    // again.
    win.cursor = win.frame.center();
    timers.advance(EdgeDock::WatchIntervalMs);
    pointerAway();
    timers.advance(EdgeDock::WatchIntervalMs);
    slideTops();
    EXPECT_EQ(win.frame.top(), -8760);
    pointerOnStrip();
    timers.advance(EdgeDock::WatchIntervalMs);
    slideTops();
    ASSERT_EQ(win.frame.top(), 0);
    win.cursor = win.frame.center();

    // A window at the edge or below it, or with edge hiding off, does not move.
    const int moves = win.moves;
    dock.slideIn();
    EXPECT_FALSE(dock.sliding());
    // Above the edge but with edge hiding off, the window stays at -500.
    win.frame.moveTop(-500);
    dock.setEnabled(false);
    dock.slideIn();
    EXPECT_FALSE(dock.sliding());
    EXPECT_EQ(win.moves, moves);
    EXPECT_EQ(win.frame.top(), -500);
}

TEST_F(EdgeDockTest, ScreenWithAnOffsetTopUsesItsOwnEdge) {
    // The screen's top is at 1200, so the edge to dock to is 1200, not 0.
    win.screen = QRect(0, 1200, 28800, 16200);
    win.frame.moveTopLeft(QPoint(4000, 1200 - 500));
    dock.setEnabled(true);
    // The frame is 500 twips above that top, so userMoved pulls it down to 1200.
    dock.userMoved();
    EXPECT_EQ(win.frame.top(), 1200);
    dock.endMove();
    pointerAway();
    timers.advance(EdgeDock::WatchIntervalMs);
    slideTops();
    // The hidden position counts from the screen's top: 1200 + 60 - 8820.
    EXPECT_EQ(win.frame.top(), 1200 + 60 - 8820);
}

} // namespace
