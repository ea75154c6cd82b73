#pragma once

#include "platform/TimerSource.h"

#include <QRect>

#include <functional>
#include <memory>

namespace movari {

class WindowSurface;

// Which screen edge the window was last dropped at. Only the top edge slides.
enum class DockedEdge { None, Left, Top };

// Hiding at the top screen edge. A watch looks at the mouse pointer every
// 50 ms: pointer away from the window means "hide", pointer over a window
// whose top is at the edge means "show". A change of mind starts a slide that
// moves the window a little further on every tick (160, 320, 480 ... twips),
// until it either sits at the edge or only a thin strip of it stays on screen
// for the pointer to find. Dragging stops both and keeps the window's top on
// the screen; where the drag ends decides the docked edge.
class EdgeDock {
public:
    static constexpr int WatchIntervalMs = 50;
    // One step per tick of the system's coarse timer, as the slide was tuned for.
    static constexpr int SlideIntervalMs = 15;
    static constexpr int StepTwips = 160;
    // What stays on screen of a hidden window.
    static constexpr int StripTwips = 60;
    // A pointer over the window shows it only when its top is above this.
    static constexpr int ShowZoneTwips = 10;
    // A showing window this close to the edge snaps to it.
    static constexpr int SnapTwips = -59;
    // Moves of the window by the agent end when none follows within this time.
    static constexpr int MoveSettleMs = 300;

    EdgeDock(TimerSource& timers, WindowSurface& surface);
    ~EdgeDock();

    // Edge hiding as the menu has it; turning it off stops everything.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }

    void startWatch();
    void stopWatch();
    void stopSlide();
    void stopAll();
    bool watching() const;
    bool sliding() const;
    // Re-arms the watch of a window that is slid up (menu entries, tray).
    void rearm();
    // Slides a window that is hidden above the edge back down (the alerts were
    // cleared). It stays down until the pointer has been over it and left.
    void slideIn();

    // The agent drags the window: from a press on the window (beginDrag), or
    // noticed by a move that the window did not make itself (userMoved).
    void beginDrag();
    void userMoved();
    // The drag is over (release, or no move for MoveSettleMs).
    void endMove();
    bool dragging() const { return m_dragging; }
    DockedEdge dockedEdge() const { return m_edge; }

    // Called once a slide has hidden the window (gives unused memory back).
    void setHiddenHandler(std::function<void()> handler) { m_hidden = std::move(handler); }

private:
    enum class Direction { Shown, Hidden };

    void watchTick();
    void slideTick();
    int topFromScreen() const;
    void setTopFromScreen(int top);

    WindowSurface& m_surface;
    std::unique_ptr<ManagedTimer> m_watch;
    std::unique_ptr<ManagedTimer> m_slide;
    std::unique_ptr<ManagedTimer> m_moveSettle;
    std::function<void()> m_hidden;
    bool m_enabled = false;
    bool m_dragging = false;
    bool m_holdUntilPointerEnters = false;
    DockedEdge m_edge = DockedEdge::None;
    Direction m_wanted = Direction::Shown;
    int m_step = StepTwips;
};

} // namespace movari
