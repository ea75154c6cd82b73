/*
 * Runs the alert shake on two timers from the given source. start records where the window began
 * and arms both timers: the jolt timer calls jolt and the end timer calls finish. jolt flips
 * m_phase each time, so sideways and downward jolts interleave, and each kind flips its own sign
 * for its next jolt. finish stops jolting, puts the window back at its start (or with its top at
 * the screen's top), stops the dock and clears the browser offset.
 */
#include "window/WindowShake.h"

#include "window/EdgeDock.h"
#include "window/WindowSurface.h"

namespace movari {

WindowShake::WindowShake(TimerSource& timers, WindowSurface& surface, EdgeDock& dock, std::function<bool()> edgeHideOn)
    : m_surface(surface), m_dock(dock), m_edgeHideOn(std::move(edgeHideOn)),
      m_joltTimer(timers.createTimer(JoltIntervalMs, false)), m_endTimer(timers.createTimer(DurationMs, true)) {
    m_joltTimer->onTimeout = [this] { jolt(); };
    m_endTimer->onTimeout = [this] { finish(); };
}

WindowShake::~WindowShake() = default;

void WindowShake::start(bool backToEdge) {
    // A start during a running shake keeps the first start point, because by then the jolts have
    // already moved the window.
    if (!running())
        m_start = m_surface.geometry().topLeft();
    m_sideways = SidewaysTwips;
    m_down = DownTwips;
    m_phase = 1;
    m_backToEdge = backToEdge;
    m_joltTimer->start();
    m_endTimer->start();
}

bool WindowShake::running() const {
    return m_endTimer->isActive();
}

void WindowShake::jolt() {
    const bool maximised = m_surface.isMaximised();
    // With edge hiding on, the taskbar button is dropped. The window is hidden first because
    // changing the button needs a hidden window; it is shown again below.
    if (m_edgeHideOn && m_edgeHideOn() && !maximised && m_surface.hasTaskbarButton()) {
        m_surface.hide();
        m_surface.setTaskbarButton(false);
    }
    // Any slide the dock has under way is stopped before the window is moved.
    m_dock.stopSlide();
    m_surface.show();
    // m_phase starts at 1, so the jolts run sideways +90, down +70, sideways -90, down -70, which
    // puts the window back where it was after every four jolts.
    if (m_phase <= 0) {
        if (!maximised)
            m_surface.moveTo(m_surface.geometry().topLeft() + QPoint(0, m_down));
        m_down = -m_down;
    } else {
        if (maximised)
            m_surface.setBrowserOffset(m_surface.browserOffset() + QPoint(m_sideways, 0));
        else
            m_surface.moveTo(m_surface.geometry().topLeft() + QPoint(m_sideways, 0));
        m_sideways = -m_sideways;
    }
    m_phase = -m_phase;
}

void WindowShake::finish() {
    m_joltTimer->stop();
    // However many jolts the timer managed, the window ends where it began.
    if (!m_surface.isMaximised()) {
        QPoint end = m_start;
        if (m_backToEdge)
            end.setY(m_surface.screenRect().top());
        if (m_surface.geometry().topLeft() != end)
            m_surface.moveTo(end);
    }
    m_backToEdge = false;
    m_dock.stopAll();
    // This also undoes any sideways browser jolts made while the window was maximised.
    m_surface.setBrowserOffset(QPoint(0, 0));
}

} // namespace movari
