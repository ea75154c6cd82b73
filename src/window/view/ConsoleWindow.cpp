/*
 * Implements the main window as a stacked layout. The login view comes first, with the window
 * fixed to its size; showConsoleLayout then lifts the size limits, replaces the window flags and
 * shows the browser holder. The rules reach the window in pixels through the surface. Through the
 * controller they are told of moves not made by moveWindow, of resizes and state changes, and of
 * background drags. Every flag change goes through setFlagsKeepingVisibility, because setting
 * flags hides the window. The taskbar button state is passed to the X11 helper before each
 * non-spontaneous show, and again afterwards when the button is off.
 */
#include "window/view/ConsoleWindow.h"

#include "window/ConsoleWindowController.h"
#include "window/view/BrowserHolder.h"
#include "window/view/ModeSwitchOverlay.h"
#include "platform/x11/X11TaskbarButton.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QWindow>

namespace movari {

namespace {
// The login window is not maximisable and starts on top. Without the
// customise hint the window manager is free to add the buttons not named.
constexpr Qt::WindowFlags LoginFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;
} // namespace

ConsoleWindow::ConsoleWindow(QWidget* parent, const QString& programDir)
    : QWidget(parent), m_surface(std::make_unique<ConsoleWindowSurface>(*this)) {
    setObjectName(QStringLiteral("consoleWindow"));
    setWindowTitle(QStringLiteral("MOVARI"));
    setWindowFlags(LoginFlags);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The overlay is a direct child rather than a page of the stack, so it can lie over whichever
    // view is current.
    m_overlay = new ModeSwitchOverlay(programDir, this);
}

ConsoleWindow::~ConsoleWindow() = default;

double ConsoleWindow::dpi() const {
    // A dpi set through setDpi wins. Otherwise the window's screen is used, then the primary
    // screen, and 96 when there is no screen at all.
    if (m_dpi > 0)
        return m_dpi;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

void ConsoleWindow::setLoginView(QWidget* view) {
    m_login = view;
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
    fitLoginView();
}

void ConsoleWindow::fitLoginView() {
    // Only the login layout has a fixed size; after the switch to the console the window stays
    // resizable.
    if (m_consoleLayout || !m_login)
        return;
    setFixedSize(m_login->size());
}

void ConsoleWindow::addConsoleView(QWidget* view) {
    m_console = new BrowserHolder(view, this);
    m_stack->addWidget(m_console);
    // The login view stays current while the console view sits behind it.
    if (m_login)
        m_stack->setCurrentWidget(m_login);
}

void ConsoleWindow::showConsoleLayout(bool onTop) {
    // The switch happens only once. Later calls, and calls made before a console view is added, do
    // nothing.
    if (m_consoleLayout || !m_console)
        return;
    m_consoleLayout = true;
    // This clears the fixed size that fitLoginView set.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Starting from bare Qt::Window drops all the login flags, so the window manager may add its
    // usual buttons, maximise included.
    Qt::WindowFlags flags = Qt::Window;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    // Edge hiding leaves out the minimise button: keep it out.
    if (!m_minimiseButton)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    setFlagsKeepingVisibility(flags);
    m_stack->setCurrentWidget(m_console);
}

void ConsoleWindow::setTopmost(bool on) {
    // The flag change hides and reshows the window, so it is skipped when nothing would change.
    if (isTopmost() == on)
        return;
    setFlagsKeepingVisibility(on ? windowFlags() | Qt::WindowStaysOnTopHint
                                 : windowFlags() & ~Qt::WindowStaysOnTopHint);
}

void ConsoleWindow::setMinimiseButton(bool on) {
    m_minimiseButton = on;
    Qt::WindowFlags flags = windowFlags();
    // With no explicit buttons the window manager shows all of them: name
    // them, so that one can be left out.
    if (!flags.testFlag(Qt::CustomizeWindowHint) && !on) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // Maximise is named only in the console layout; the login window stays unmaximisable.
        if (m_consoleLayout)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    flags.setFlag(Qt::WindowMinimizeButtonHint, on);
    // Equal flags would only cause a needless hide and show.
    if (flags != windowFlags())
        setFlagsKeepingVisibility(flags);
}

bool ConsoleWindow::isForeground() const {
    if (isActiveWindow())
        return true;
    const QWindow* focus = QGuiApplication::focusWindow();
    const QWindow* own = windowHandle();
    // The desktop's focus window counts when it is this window or one of its descendants, as long
    // as this window is shown and not minimised.
    return focus && own && isVisible() && !isMinimized() && (focus == own || own->isAncestorOf(focus));
}

void ConsoleWindow::setFlagsKeepingVisibility(Qt::WindowFlags flags) {
    // Changing flags hides a shown window; show it again, and give it back
    // the keyboard when it had it (the window manager does not for a window
    // shown again without new input: the agent would type into nothing).
    const bool visible = isVisible();
    const bool active = visible && isActiveWindow();
    setWindowFlags(flags);
    if (!visible)
        return;
    show();
    if (active) {
        raise();
        activateWindow();
    }
}

void ConsoleWindow::bringToFront() {
    // When rules are set they decide how the window is restored and raised; the plain sequence
    // below runs only for a window without them.
    if (m_controller) {
        m_controller->bringToFront();
        return;
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void ConsoleWindow::showCentred(QSize size) {
    showNormal();
    resize(size);
    centreOnScreen();
}

void ConsoleWindow::centreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For example, an available area of 1920x1040 at (0,0) and a window 800 by 600 give the
        // position (560, 220).
        moveWindow(QPoint(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2));
    }
}

void ConsoleWindow::moveWindow(QPoint frameTopLeft) {
    // The position is remembered so that moveEvent can tell this move from one the agent makes.
    m_requestedPos = frameTopLeft;
    move(frameTopLeft);
}

void ConsoleWindow::resizeFrame(QSize frameSize) {
    // The rules speak of the outer size; the window manager's frame is what
    // it adds around the client area.
    const QSize frame = frameGeometry().size() - size();
    resize((frameSize - frame).expandedTo(QSize(1, 1)));
}

void ConsoleWindow::setTaskbarButton(bool on) {
    m_taskbarButton = on;
    // Before the native window exists there is no window id; showEvent applies the stored value at
    // that point.
    if (!testAttribute(Qt::WA_WState_Created))
        return;
    // A shown window and a window not yet shown need different calls to the helper.
    if (isVisible())
        X11TaskbarButton::applyShown(winId(), on);
    else
        X11TaskbarButton::applyBeforeShow(winId(), on);
}

QPoint ConsoleWindow::browserOffset() const {
    return m_console ? m_console->offset() : QPoint();
}

void ConsoleWindow::setBrowserOffset(QPoint offset) {
    if (m_console)
        m_console->setOffset(offset);
}

void ConsoleWindow::focusBrowser() {
    if (m_console && m_consoleLayout && m_console->view())
        m_console->view()->setFocus();
}

void ConsoleWindow::showModeOverlay(QRect overlay, QRect picture) {
    m_overlay->place(overlay, picture);
    m_overlay->show();
    m_overlay->raise();
}

void ConsoleWindow::hideModeOverlay() {
    m_overlay->hide();
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    // Without a handler the close is always accepted.
    if (m_closeHandler && !m_closeHandler()) {
        event->ignore();
        return;
    }
    event->accept();
}

void ConsoleWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves made while the window is hidden, or made without rules, are not reported.
    if (!m_controller || !isVisible())
        return;
    // Only a move to the position moveWindow asked for is the window's own. The initial INT_MIN
    // value means a move before any moveWindow is reported as the agent's.
    if (pos() == m_requestedPos)
        return;
    m_controller->windowMovedByUser();
}

void ConsoleWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_controller)
        m_controller->windowResized();
}

void ConsoleWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Maximising, minimising and restoring change the size as well, so they are reported as a
    // resize.
    if (event->type() == QEvent::WindowStateChange && m_controller)
        m_controller->windowResized();
}

void ConsoleWindow::showEvent(QShowEvent* event) {
    // Sent before the native window is mapped: the taskbar state goes with it.
    if (!event->spontaneous()) {
        X11TaskbarButton::applyBeforeShow(winId(), m_taskbarButton);
        if (!m_taskbarButton)
            QTimer::singleShot(0, this, [this] {
                if (isVisible())
                    X11TaskbarButton::applyShown(winId(), m_taskbarButton);
            });
    }
    QWidget::showEvent(event);
}

void ConsoleWindow::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // A drag starts only on a left press, in the console layout, when the window is not maximised.
    if (event->button() != Qt::LeftButton || !m_consoleLayout || isMaximized())
        return;
    // A press on the background drags the window, as the caption would.
    if (m_controller)
        m_controller->dragStarted();
    // The drag is handed to the window manager. dragEnded is reported from mouseReleaseEvent on a
    // left release.
    if (windowHandle())
        windowHandle()->startSystemMove();
}

void ConsoleWindow::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_controller)
        m_controller->dragEnded();
}

} // namespace movari
