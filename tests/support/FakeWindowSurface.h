/*
 * Every piece of the window's state is a public field: a test sets the frame, screen, cursor,
 * state and flags before the code under test runs and reads them back afterwards. The getters
 * return the fields and the setters change them; most setters also append a fixed word to calls so
 * a test can check the sequence, such as "hide" before "show". moveTo() is counted in moves
 * instead of calls, while setMinimiseButton(), setBrowserOffset() and the overlay methods only
 * change fields.
 */
#pragma once

#include "window/WindowSurface.h"

#include <QStringList>

// A window on a virtual screen, in twips, that records what the rules did to it.
class FakeWindowSurface final : public movari::WindowSurface {
public:
    // One field for the show state, so isMaximised() and isMinimised() can never both be true.
    enum class State { Normal, Maximised, Minimised };

    // The starting frame lies inside the screen: its right edge is 3000 + 10610 = 13610 and its
    // bottom 2000 + 8820 = 10820, both within 28800 by 16200.
    QRect frame{3000, 2000, 10610, 8820};
    QRect screen{0, 0, 28800, 16200};
    QPoint cursor{0, 0};
    State state = State::Normal;
    bool visible = true;
    bool foreground = false;
    bool topmost = false;
    bool taskbarButton = true;
    bool minimiseButton = true;
    // Only showsConsole() reads this; only the test changes it.
    bool console = true;
    QPoint offset;
    bool overlayShown = false;
    // The rectangles from the last showModeOverlay() call; hideModeOverlay() clears only the flag,
    // so they stay readable after hiding.
    QRect overlay, picture;
    // Calls in order, for the cases where order matters.
    QStringList calls;
    // Counts moveTo() calls, which are not logged in calls.
    int moves = 0;

    QRect geometry() const override { return frame; }
    void moveTo(QPoint topLeft) override {
        // The size is kept; resizeTo() in turn keeps the top-left corner.
        frame.moveTopLeft(topLeft);
        ++moves;
    }
    void resizeTo(QSize size) override {
        frame.setSize(size);
        calls << QStringLiteral("resize");
    }
    QRect screenRect() const override { return screen; }
    QPoint cursorPos() const override { return cursor; }
    bool isMaximised() const override { return state == State::Maximised; }
    bool isMinimised() const override { return state == State::Minimised; }
    bool isVisible() const override { return visible; }
    void show() override {
        // Showing does not touch the show state, so a minimised window stays minimised here.
        visible = true;
        calls << QStringLiteral("show");
    }
    void hide() override {
        visible = false;
        calls << QStringLiteral("hide");
    }
    // The frame and the visible flag stay as they are; only the state and the log change.
    void showNormal() override {
        state = State::Normal;
        calls << QStringLiteral("normal");
    }
    void showMaximised() override {
        state = State::Maximised;
        calls << QStringLiteral("maximise");
    }
    void raise() override { calls << QStringLiteral("raise"); }
    // Only this sets foreground, and nothing clears it; raise() alone leaves it as it was.
    void raiseAndActivate() override {
        foreground = true;
        calls << QStringLiteral("activate");
    }
    bool isForeground() const override { return foreground; }
    void setTopmost(bool on) override {
        topmost = on;
        // Every call is logged, including one that sets the value it already had.
        calls << (on ? QStringLiteral("topmost") : QStringLiteral("not topmost"));
    }
    bool isTopmost() const override { return topmost; }
    void setTaskbarButton(bool on) override {
        taskbarButton = on;
        calls << (on ? QStringLiteral("button") : QStringLiteral("no button"));
    }
    bool hasTaskbarButton() const override { return taskbarButton; }
    // Not logged in calls, unlike the taskbar button.
    void setMinimiseButton(bool on) override { minimiseButton = on; }
    bool showsConsole() const override { return console; }
    QPoint browserOffset() const override { return offset; }
    void setBrowserOffset(QPoint o) override { offset = o; }
    void focusBrowser() override { calls << QStringLiteral("focus"); }
    void showModeOverlay(QRect o, QRect p) override {
        overlayShown = true;
        overlay = o;
        picture = p;
    }
    void hideModeOverlay() override { overlayShown = false; }
};
