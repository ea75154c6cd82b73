/*
 * Carries out the console window's rules on a WindowSurface. It reads Settings and the shared
 * state, then moves, sizes, shows and raises the surface, and hands the other areas' reactions off
 * as signals. The edge dock and the shake are members built on the same surface and timer source,
 * and the shake asks back through a lambda whether edge hiding is on. The page callbacks from
 * setPage may be empty until the console page exists, so each use tests them first. The overlay
 * timer that switchMode starts is what ends a mode switch, in finishModeSwitch.
 */
#include "window/ConsoleWindowController.h"

#include "core/Settings.h"
#include "core/SharedState.h"
#include "window/WindowLog.h"
#include "window/WindowSurface.h"

namespace movari {

// m_shake takes m_dock by reference, so m_dock must already be built. The header declares m_dock
// before m_shake, and that declaration order is the order the members are initialised in.
ConsoleWindowController::ConsoleWindowController(WindowSurface& surface, TimerSource& timers, Settings& settings,
                                                 const SharedState& shared, const ConsoleReadiness& console,
                                                 QObject* parent)
    : QObject(parent), m_surface(surface), m_settings(settings), m_shared(shared), m_console(console), m_dock(timers, surface),
      m_shake(timers, surface, m_dock, [this] { return edgeHideOn(); }),
      m_overlayEnd(timers.createTimer(ModeSwitchOverlayMs, true)) {
    // This timeout is the only caller of finishModeSwitch, so a switch ends ModeSwitchOverlayMs
    // (1500 ms) after switchMode started the timer.
    m_overlayEnd->onTimeout = [this] { finishModeSwitch(); };
}

ConsoleWindowController::~ConsoleWindowController() = default;

// Any of the three may be empty: writeMaximised, activation and switchMode each test theirs before
// calling it.
void ConsoleWindowController::setPage(PropertyWriter writer, ElementReader reader, Navigator navigator) {
    m_writeProperty = std::move(writer);
    m_readElement = std::move(reader);
    m_navigate = std::move(navigator);
}

// Read from the menu model on every call rather than cached, so it follows a setting change at
// once.
bool ConsoleWindowController::edgeHideOn() const {
    return m_settings.menu().edgeHide;
}

// Mode switch ------------------------------------------------------------------------------------------------------

void ConsoleWindowController::switchMode(const QString& address, const QString& mode) {
    qCInfo(lcWindow) << "mode switch to" << mode;
    // QString::toInt turns "1" into 1 and "2" into 2, and text that is not a number into 0.
    m_settings.setModeNo(mode.toInt());
    if (m_navigate)
        m_navigate(address);
    // The timer starts for any mode string, so the overlay shown below is hidden again even when
    // the mode is neither "1" nor "2".
    m_overlayEnd->start();

    const bool concise = mode == QLatin1String("1");
    const bool workbench = mode == QLatin1String("2");
    if (concise || workbench) {
        if (concise)
            m_settings.chooseConcise();
        else
            m_settings.chooseWorkbench();
        const SettingsMenuModel& menu = m_settings.menu();
        QSize window;
        // With neither default size nor full screen set, window stays an invalid QSize, so no
        // resize happens. m_overlaySize then keeps the last switch's size, which is
        // ConciseOverlayTwips at first.
        if (menu.defaultSize) {
            m_overlaySize = concise ? ConciseOverlayTwips : WorkbenchOverlayTwips;
            m_settings.applyModeSize();
            window = m_settings.consoleSize();
        } else if (menu.fullScreen) {
            m_overlaySize = concise ? ConciseFullOverlayTwips : WorkbenchFullOverlayTwips;
            window = m_settings.fullScreenSize();
        }
        // A maximised window keeps its size.
        if (window.isValid() && !m_surface.isMaximised())
            m_surface.resizeTo(window);
    }
    // For the concise default overlay of 10610x8820, the picture's left is (10610-3375)/2 = 3617
    // and its top is 8820/2+300 = 4710. The 3375x355 picture is thus centred across and sits just
    // below the middle.
    const QRect overlay(QPoint(0, 0), m_overlaySize);
    const QRect picture(QPoint((overlay.width() - LoadingPictureTwips.width()) / 2,
                               overlay.height() / 2 + LoadingPictureBelowCentreTwips),
                        LoadingPictureTwips);
    m_surface.showModeOverlay(overlay, picture);
}

// Alerts are dismissed before the overlay is hidden, and modeSwitchFinished is emitted last, so
// its listeners run with the overlay already gone.
void ConsoleWindowController::finishModeSwitch() {
    Q_EMIT alertsDismissRequested();
    m_surface.hideModeOverlay();
    Q_EMIT modeSwitchFinished();
}

// Page questions ---------------------------------------------------------------------------------------------------

bool ConsoleWindowController::isForeground() {
    return m_surface.isForeground();
}

// Returns 2 when the window is not in front and 1 otherwise. Restarting the edge watch is a side
// effect, which may come after the return when the element read answers through its callback.
int ConsoleWindowController::activation() {
    if (!m_surface.isForeground())
        return 2;
    // top is the window's offset from the screen top. For example, a window at -40 with edge
    // hiding on is slid up, since -40 <= -3, while one at -2 is not.
    const int top = m_surface.geometry().top() - m_surface.screenRect().top();
    if (edgeHideOn() && top <= SlidUpForActivationTwips) {
        // With no reader, no chat state can be read, so the watch starts at once.
        if (!m_readElement) {
            m_dock.startWatch();
        } else {
            // Edge hiding is tested again inside the callback because the setting may change
            // before the read answers. The watch starts for any class other than NoChatClass.
            m_readElement(ChatElement, QStringLiteral("className"), [this](const QString& className) {
                if (className != NoChatClass && edgeHideOn())
                    m_dock.startWatch();
            });
        }
    }
    return 1;
}

// Settings ---------------------------------------------------------------------------------------------------------

void ConsoleWindowController::settingChanged(const QString& key) {
    // While the console shows, the rule applies to the window itself. On the login view only
    // turning the setting off has an effect: the alert windows go on top.
    if (key == Settings::OnTopKey) {
        if (m_surface.showsConsole())
            applyOnTopRule();
        else if (!m_settings.menu().onTop)
            Q_EMIT alertWindowsOnTopRequested();
    } else if (key == Settings::EdgeHideKey) {
        const bool on = edgeHideOn();
        // visible is read before setTaskbarButton, which hides the window when the button changes,
        // so a window that was showing is shown again. With edge hiding on, the window has neither
        // a minimise nor a taskbar button.
        const bool visible = m_surface.isVisible();
        m_dock.setEnabled(on);
        m_surface.setMinimiseButton(!on);
        setTaskbarButton(!on, visible);
        // Turning edge hiding on starts the watch at once. Turning it off brings back a window
        // left above the screen.
        if (on)
            m_dock.startWatch();
        else
            revealIfSlidUp();
    }
}

void ConsoleWindowController::revealIfSlidUp() {
    if (m_surface.isMaximised() || m_surface.isMinimised())
        return;
    const QRect window = m_surface.geometry();
    const QRect screen = m_surface.screenRect();
    // A window at -6 or higher above the screen top, for example -200, is moved to the screen top
    // and shown; one at -5 stays where it is.
    if (window.top() - screen.top() <= SlidUpForRevealTwips) {
        m_surface.moveTo(QPoint(window.left(), screen.top()));
        m_surface.show();
    }
}

void ConsoleWindowController::edgeHideTurnedOff() {
    // Only records the state, which maximisedWhenEdgeHideTurnedOff reads back.
    m_maximisedAtEdgeHideOff = m_surface.isMaximised();
}

void ConsoleWindowController::rearmEdgeWatch() {
    m_dock.rearm();
}

void ConsoleWindowController::applyDefaultSize(QSize twips) {
    // The window is restored to normal state before the resize, so the new size applies to the
    // normal window.
    m_surface.showNormal();
    m_surface.show();
    m_surface.resizeTo(twips);
}

void ConsoleWindowController::applyFullScreen() {
    m_surface.showNormal();
    m_surface.showMaximised();
}

void ConsoleWindowController::applyOnTopRule() {
    const bool onTop = m_settings.menu().onTop;
    m_surface.setTopmost(onTop);
    if (!onTop)
        Q_EMIT alertWindowsOnTopRequested();
}

// Window events ----------------------------------------------------------------------------------------------------

void ConsoleWindowController::windowResized() {
    // While the network has failed, the tray, alert and tip state are left as they are on a
    // resize.
    if (m_shared.network != NetworkState::Failed) {
        Q_EMIT trayStatusRefreshRequested();
        Q_EMIT alertsDismissRequested();
        stopAlertFlashing();
        Q_EMIT tipTimerStopRequested();
    }
    // Topmost is set again after every size or state change while the setting is on.
    if (m_settings.menu().onTop)
        m_surface.setTopmost(true);

    const bool maximised = m_surface.isMaximised();
    const bool isMinimised = m_surface.isMinimised();
    // The mark survives minimising: a minimised window writes "0" to the page but leaves
    // m_maximisedMark alone, and only a normal-state window clears it.
    if (maximised) {
        m_maximisedMark = true;
        writeMaximised(true);
    } else if (isMinimised) {
        writeMaximised(false);
    } else {
        m_maximisedMark = false;
        writeMaximised(false);
    }
    // Any running slide or watch stops on every size or state change.
    m_dock.stopAll();

    if (isMinimised) {
        Q_EMIT minimised();
    } else {
        if (!maximised && !m_surface.showsConsole())
            return; // the login view: nothing more
        // Resets the browser's vertical offset and keeps its horizontal one.
        m_surface.setBrowserOffset(QPoint(m_surface.browserOffset().x(), 0));
        if (!maximised) {
            m_surface.focusBrowser();
            m_surface.raise();
            applyOnTopRule();
        }
    }
    Q_EMIT confirmationRepositionRequested();
}

void ConsoleWindowController::writeMaximised(bool on) {
    // Writes "1" or "0" to PageObject's MaximisedProperty; with no writer set, the write is
    // dropped.
    if (m_writeProperty)
        m_writeProperty(PageObject, MaximisedProperty, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void ConsoleWindowController::windowMovedByUser() {
    // Moves of a maximised or minimised window never reach the dock.
    if (m_surface.isMaximised() || m_surface.isMinimised())
        return;
    m_dock.userMoved();
}

void ConsoleWindowController::dragStarted() {
    m_dock.beginDrag();
}

void ConsoleWindowController::dragEnded() {
    // endMove runs only while a drag is on, because the settle timer may already have ended it.
    if (m_dock.dragging())
        m_dock.endMove();
}

// Actions ----------------------------------------------------------------------------------------------------------

bool ConsoleWindowController::applyConsoleLayout(const QString& consoleAddress) {
    // An address starting with ConsoleAddressPrefix returns false and keeps its size. Any other
    // address, including the empty one, gets SmallWindowTwips.
    if (consoleAddress.startsWith(ConsoleAddressPrefix))
        return false;
    m_surface.resizeTo(SmallWindowTwips);
    return true;
}

void ConsoleWindowController::stopAlertFlashing() {
    Q_EMIT alertFlashingStopRequested();
    // The browser offset is reset only once the console is ready.
    if (m_console.isConsoleReady())
        m_surface.setBrowserOffset(QPoint(0, 0));
}

void ConsoleWindowController::bringToFront() {
    // setTaskbarButton hides the window if the button changes, and the show below brings it back.
    if (edgeHideOn())
        setTaskbarButton(false);
    m_surface.showNormal();
    const QRect window = m_surface.geometry();
    const QRect screen = m_surface.screenRect();
    // A window above the screen is moved to 5 twips above the screen top. Any running slide stops
    // so that it does not move the window again.
    if (window.top() < screen.top()) {
        m_surface.moveTo(QPoint(window.left(), screen.top() + RevealedTopTwips));
        m_dock.stopSlide();
    }
    m_surface.show();
    m_surface.focusBrowser();
    // Raising stands in for "topmost, then the rule": flipping the
    // stays-on-top hint would re-create the native window.
    m_surface.raiseAndActivate();
    Q_EMIT broughtToFront();
    // The rule runs after the raise, so with "always on top" off the window loses topmost and the
    // alert windows go above it.
    applyOnTopRule();
}

void ConsoleWindowController::showFromTray() {
    const bool maximised = m_surface.isMaximised();
    // The edge watch is re-armed only for a window that is not maximised.
    if (!maximised)
        rearmEdgeWatch();
    if (edgeHideOn())
        setTaskbarButton(false);
    // Back as it was hidden: a maximised window stays maximised, as with the hot key.
    if (maximised)
        m_surface.showMaximised();
    else
        m_surface.showNormal();
    m_surface.show();
}

void ConsoleWindowController::showFromHotKey() {
    if (edgeHideOn()) {
        setTaskbarButton(false);
        // The watch restarts only when the top is below -8. For example, -100 restarts it, while
        // -8 or -5 does not.
        if (m_surface.geometry().top() - m_surface.screenRect().top() < SlidUpForHotKeyTwips)
            m_dock.startWatch();
    } else {
        // Without edge hiding, the taskbar button comes back.
        setTaskbarButton(true);
    }
    if (m_surface.isMaximised())
        m_surface.showMaximised();
    else
        m_surface.showNormal();
    m_surface.show();
}

void ConsoleWindowController::showMaximisedFromHotKey() {
    if (edgeHideOn())
        setTaskbarButton(false);
    m_surface.showMaximised();
    m_surface.show();
}

void ConsoleWindowController::hideFromHotKey() {
    m_surface.hide();
}

void ConsoleWindowController::quietAlertsAfterHotKey() {
    Q_EMIT alertsDismissRequested();
    stopAlertFlashing();
    Q_EMIT trayStatusRefreshRequested();
    Q_EMIT tipTimerStopRequested();
}

void ConsoleWindowController::setTaskbarButton(bool on, bool showAgain) {
    // The window is hidden only when the button actually changes. With showAgain false, it stays
    // hidden until some later show.
    if (m_surface.hasTaskbarButton() != on) {
        m_surface.hide();
        m_surface.setTaskbarButton(on);
    }
    if (showAgain)
        m_surface.show();
}

void ConsoleWindowController::shake(bool backToEdge) {
    m_shake.start(backToEdge);
}

} // namespace movari
