/*
 * Slides the window up behind the top screen edge and back down, driven by three timers from the
 * timer source. A repeating watch reads the pointer and picks a direction, a repeating slide moves
 * the window on each tick, and a move-settle timer ends a drag. The watch starts a slide only when
 * the wanted direction changes, and the slide stops itself at the edge or at the strip. A drag
 * stops both; when it ends, it records the docked edge and restarts the watch for a window at or
 * above the screen top.
 */
#include "window/EdgeDock.h"

#include "window/WindowLog.h"
#include "window/WindowSurface.h"

namespace movari {

EdgeDock::EdgeDock(TimerSource& timers, WindowSurface& surface)
    : m_surface(surface), m_watch(timers.createTimer(WatchIntervalMs, false)),
      m_slide(timers.createTimer(SlideIntervalMs, false)), m_moveSettle(timers.createTimer(MoveSettleMs, true)) {
    m_watch->onTimeout = [this] { watchTick(); };
    m_slide->onTimeout = [this] { slideTick(); };
    m_moveSettle->onTimeout = [this] { endMove(); };
}

EdgeDock::~EdgeDock() = default;

void EdgeDock::setEnabled(bool on) {
    m_enabled = on;
    if (!on)
        stopAll();
}

void EdgeDock::startWatch() {
    m_watch->start();
}

void EdgeDock::stopWatch() {
    m_watch->stop();
}

void EdgeDock::stopSlide() {
    m_slide->stop();
}

void EdgeDock::stopAll() {
    m_slide->stop();
    m_watch->stop();
}

bool EdgeDock::watching() const {
    return m_watch->isActive();
}

bool EdgeDock::sliding() const {
    return m_slide->isActive();
}

void EdgeDock::rearm() {
    // Only a window more than 10 twips above the screen top has its watch restarted; -11 does, -10
    // does not.
    if (m_enabled && topFromScreen() < -ShowZoneTwips)
        startWatch();
}

void EdgeDock::slideIn() {
    // Only a window docked at the top and lying above the screen top slides in.
    if (!m_enabled || m_edge != DockedEdge::Top || topFromScreen() >= 0)
        return;
    m_wanted = Direction::Shown;
    m_step = StepTwips;
    m_holdUntilPointerEnters = true;
    m_slide->start();
}

void EdgeDock::beginDrag() {
    stopAll();
    m_dragging = true;
    m_holdUntilPointerEnters = false;
    // A press that never moves the window ends like a move.
    m_moveSettle->start();
}

void EdgeDock::userMoved() {
    if (!m_dragging)
        beginDrag();
    // The window's top never goes above the screen while the agent drags it.
    if (topFromScreen() < 0)
        setTopFromScreen(0);
    // Each move restarts the settle timer, so the drag ends MoveSettleMs after the last move.
    m_moveSettle->start();
}

void EdgeDock::endMove() {
    m_moveSettle->stop();
    m_dragging = false;
    const QRect window = m_surface.geometry();
    const QRect screen = m_surface.screenRect();
    // Left is tested first, so a window in the top-left corner counts as docked left and does not
    // slide. A window at neither edge keeps its previous docked edge.
    if (window.left() == screen.left())
        m_edge = DockedEdge::Left;
    else if (window.top() == screen.top())
        m_edge = DockedEdge::Top;
    qCDebug(lcWindow) << "move ended at" << window.topLeft() << "edge" << int(m_edge);
    if (m_enabled && window.top() <= screen.top())
        startWatch();
}

void EdgeDock::watchTick() {
    const QRect window = m_surface.geometry();
    // After slideIn, the watch decides nothing until the pointer has entered the window, so the
    // window is not hidden straight away.
    if (m_holdUntilPointerEnters) {
        if (!window.contains(m_surface.cursorPos()))
            return;
        m_holdUntilPointerEnters = false;
    }
    Direction wanted = Direction::Hidden;
    if (window.contains(m_surface.cursorPos())) {
        if (topFromScreen() >= ShowZoneTwips)
            return;
        wanted = Direction::Shown;
    }
    // When the direction has not changed, the slide is left as it is and its step is not reset.
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    m_step = StepTwips;
    m_slide->start();
}

void EdgeDock::slideTick() {
    // The step grows before it is used, so the first tick moves 320 twips, the next 480, then 640.
    m_step += StepTwips;
    // A window that is not docked at the top, or sits below the edge, has
    // nothing to slide: stop rather than spin.
    if (m_edge != DockedEdge::Top) {
        m_slide->stop();
        return;
    }
    const int top = topFromScreen();
    if (top > 0) {
        m_surface.show();
        m_slide->stop();
        return;
    }
    int newTop = 0;
    if (m_wanted == Direction::Shown) {
        // For example, a top of -400 with step 320 gives -80, which is still below -59, so the
        // window moves there. The next step of 480 gives 400, which snaps to 0 and stops the
        // slide.
        newTop = top + m_step;
        if (newTop >= SnapTwips) {
            newTop = 0;
            m_slide->stop();
        }
    } else {
        newTop = top - m_step;
        // lowest leaves StripTwips on screen: a window 3000 high stops at -2940.
        const int lowest = StripTwips - m_surface.geometry().height();
        if (newTop < lowest) {
            newTop = lowest;
            m_slide->stop();
        }
    }
    setTopFromScreen(newTop);
    // The hidden handler runs only on the tick that reached the strip.
    if (m_wanted == Direction::Hidden && !m_slide->isActive() && m_hidden)
        m_hidden();
}

int EdgeDock::topFromScreen() const {
    return m_surface.geometry().top() - m_surface.screenRect().top();
}

void EdgeDock::setTopFromScreen(int top) {
    m_surface.moveTo(QPoint(m_surface.geometry().left(), m_surface.screenRect().top() + top));
}

} // namespace movari
