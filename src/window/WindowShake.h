#pragma once

#include "platform/TimerSource.h"

#include <QPoint>

#include <functional>
#include <memory>

namespace movari {

class EdgeDock;
class WindowSurface;

// The shake an alert asks for: every 20 ms a jolt, alternately sideways and
// downwards, each undone by the next jolt of its kind, for 400 ms. A
// maximised window stays put; its browser jolts sideways instead.
class WindowShake {
public:
    static constexpr int JoltIntervalMs = 20;
    static constexpr int DurationMs = 400;
    static constexpr int SidewaysTwips = 90;
    static constexpr int DownTwips = 70;

    // edgeHideOn: whether edge hiding is on (the window then has no taskbar button).
    WindowShake(TimerSource& timers, WindowSurface& surface, EdgeDock& dock, std::function<bool()> edgeHideOn);
    ~WindowShake();

    // backToEdge: put the window's top at the screen's top when the shake ends.
    void start(bool backToEdge);
    bool running() const;

private:
    void jolt();
    void finish();

    WindowSurface& m_surface;
    EdgeDock& m_dock;
    std::function<bool()> m_edgeHideOn;
    std::unique_ptr<ManagedTimer> m_joltTimer;
    std::unique_ptr<ManagedTimer> m_endTimer;
    int m_sideways = SidewaysTwips;
    int m_down = DownTwips;
    int m_phase = 1;
    bool m_backToEdge = false;
    QPoint m_start;
};

} // namespace movari
