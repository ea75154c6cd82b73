/*
 * Connects the alert logic to the rest of the client. It owns the alert center, the conversation
 * panel and the tip window together with their widgets, and it answers all three classes'
 * surroundings calls itself. It turns those calls into calls on the console window, its window
 * rules, the tray, the tray menu, settings, sign-in and messages. Page scripts, notice requests
 * and notice-card closes leave as Qt signals. The constructor wires ConsoleWindowController's
 * signals to stop the flash, clear unread alerts or the panel, stop the tip's hover watch, and
 * raise or recentre the console confirmation. Desktop notifications are optional and created on
 * first use.
 */
#include "alerts/desk/AlertDesk.h"

#include "alerts/PageText.h"
#include "alerts/desk/ConversationNotifications.h"
#include "alerts/view/ConfirmationPopup.h"
#include "alerts/view/ConversationPanelView.h"
#include "alerts/view/TipWindowView.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/dbus/DesktopNotifications.h"
#include "signin/MessagePresenter.h"
#include "signin/SignIn.h"
#include "system/TrayIconModel.h"
#include "system/TrayMenuState.h"
#include "window/ConsoleWindowController.h"
#include "window/view/ConsoleWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace movari {

namespace {

// The screen holding a point (else the primary one): its full or its available area.
QRect screenRect(const QPoint& at, bool available) {
    // Falls back to the primary screen, and to a fixed 1024×768 rectangle when no screen exists at
    // all.
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0, 1024, 768};
    return available ? screen->availableGeometry() : screen->geometry();
}

} // namespace

AlertDesk::AlertDesk(Parts parts, QObject* parent)
    : QObject(parent), m_parts(parts), m_center(parts.timers, *this), m_panel(parts.timers, *this),
      m_panelView(std::make_unique<ConversationPanelView>(&m_panel)), m_tip(parts.timers, *this),
      m_tipView(std::make_unique<TipWindowView>(&m_tip)) {
    ConsoleWindowController& rules = m_parts.windowRules;
    // Both confirmation handlers do nothing until the popup has been created, and nothing while it
    // is hidden.
    connect(&rules, &ConsoleWindowController::alertWindowsOnTopRequested, this, [this] {
        if (m_consoleConfirmation && m_consoleConfirmation->isVisible())
            m_consoleConfirmation->raise();
    });
    connect(&rules, &ConsoleWindowController::confirmationRepositionRequested, this, [this] {
        if (m_consoleConfirmation && m_consoleConfirmation->isVisible())
            m_consoleConfirmation->recentre(m_parts.window.frameGeometry());
    });
    // Restoring the window, opening it from the tray or an automatic switch stop the flash.
    connect(&rules, &ConsoleWindowController::alertFlashingStopRequested, this, [this] { m_center.stopFlash(); });
    connect(&rules, &ConsoleWindowController::broughtToFront, this, [this] { m_center.clearUnread(); });
    connect(&rules, &ConsoleWindowController::alertsDismissRequested, this, [this] { m_panel.clear(); });
    connect(&rules, &ConsoleWindowController::tipTimerStopRequested, this, [this] { m_tip.stopHoverWatch(); });
}

AlertDesk::~AlertDesk() = default;

QWidget* AlertDesk::panelWidget() const {
    return m_panelView.get();
}

QWidget* AlertDesk::tipWidget() const {
    return m_tipView.get();
}

namespace {
// The key of the tip's notification: one at a time, like the window.
const QString TipKey = QStringLiteral("tip");
} // namespace

void AlertDesk::setDesktopNotifications(bool on, bool tipsToo) {
    // The notification objects are created on the first enable only and kept afterwards; turning
    // notifications off only disables the conversation ones.
    if (on && !m_conversationNotifications) {
        m_desktopNotifications = std::make_unique<DesktopNotifications>();
        m_conversationNotifications = std::make_unique<ConversationNotifications>(m_panel, *m_desktopNotifications);
        // "打开" on the tip's notification brings the console up, as a click on the tip does.
        connect(m_desktopNotifications.get(), &DesktopNotifications::actionInvoked, this,
                [this](const QString& key, const QString& action) {
                    if (key == TipKey && action == DesktopNotifications::OpenAction.id)
                        m_center.popUp();
                });
    }
    if (m_conversationNotifications)
        m_conversationNotifications->setEnabled(on);
    // tipsToo counts only while notifications are on, so switching them off sends tips back to the
    // tip window.
    m_tipsAsNotifications = on && tipsToo;
}

bool AlertDesk::desktopNotifications() const {
    // False until notifications have been switched on once.
    return m_conversationNotifications && m_conversationNotifications->enabled();
}

void AlertDesk::stopFlashShowingPresence() {
    m_center.stopFlash();
    // The tray icon goes back to presence only while the network works and no balloon is showing;
    // otherwise the flash just stops.
    if (!networkDown() && !m_parts.tray.balloonUp())
        m_parts.tray.showPresence();
}

void AlertDesk::silenceConsole() {
    if (consoleReady())
        Q_EMIT consoleScript(AlertCenter::ClearSoundScript);
}

void AlertDesk::raiseTip() {
    if (m_tipView->isVisible())
        m_tipView->raise();
}

void AlertDesk::showConsoleConfirmation(const QString& text, const QString& script) {
    if (!m_consoleConfirmation) {
        m_consoleConfirmation =
            std::make_unique<ConfirmationPopup>(ConfirmationPopup::Kind::ConsoleConfirmation, m_parts.dpi, nullptr);
        // The popup is created once and reused; an accepted confirmation hands its script back to
        // the console through consoleScript.
        m_consoleConfirmation->setScriptRunner([this](const QString& confirmed) { Q_EMIT consoleScript(confirmed); });
    }
    m_consoleConfirmation->showConfirmation(text, script, m_parts.window.frameGeometry(), m_parts.window.isMinimized());
}

// The alert policy's surroundings -----------------------------------------------------------------------------------

PopUpWindowState AlertDesk::windowState() {
    PopUpWindowState state;
    state.foreground = m_parts.windowRules.isForeground();
    state.maximised = m_parts.window.isMaximized();
    state.minimised = m_parts.window.isMinimized();
    state.hidden = !m_parts.window.isVisible();
    // The maximised mark matters only for a hidden window; a visible one always reports it as
    // false.
    state.maximisedBeforeHidden = state.hidden && m_parts.windowRules.maximisedMark();
    return state;
}

void AlertDesk::popUpWindow(PopUpAction action) {
    switch (action) {
    case PopUpAction::ShowMaximised:
        m_parts.window.showMaximized();
        m_parts.window.raise();
        break;
    case PopUpAction::BringToFront:
        m_parts.window.bringToFront();
        break;
    case PopUpAction::Nothing:
        break;
    }
}

void AlertDesk::shakeWindow() {
    // A window at or above the top edge is shaken back down to it.
    const bool atTopEdge = !m_parts.window.isMaximized() && m_parts.window.frameGeometry().top() <= 0;
    m_parts.windowRules.shake(atTopEdge);
}

void AlertDesk::processPendingEvents() {
    // Runs the queued events re-entrantly before returning to the caller.
    QCoreApplication::processEvents();
}

void AlertDesk::slideInIfEdgeHidden() {
    // Only a window that is not maximised is asked to slide in.
    if (!m_parts.window.isMaximized())
        m_parts.windowRules.edgeDock().slideIn();
}

void AlertDesk::confirmInConsole(const QString& text, const QString& scriptOnOk) {
    showConsoleConfirmation(text, scriptOnOk);
}

void AlertDesk::showMessage(const QString& text) {
    // No follow-up action is attached to the confirmation.
    m_parts.messages.confirm(text, {});
}

void AlertDesk::showTimedWarning(const QString& title, const QString& text, int ms) {
    m_parts.messages.showTimedMessage(text, title, MessagePresenter::Icon::Exclamation, ms);
}

void AlertDesk::runScript(const QString& script) {
    Q_EMIT consoleScript(script);
}

bool AlertDesk::consoleReady() {
    return m_parts.signIn.isConsoleReady();
}

bool AlertDesk::networkDown() {
    return m_parts.shared.network == NetworkState::Failed;
}

bool AlertDesk::quitting() {
    return m_parts.shared.quitting;
}

int AlertDesk::alertMode() {
    return m_parts.trayMenu.alertMode();
}

void AlertDesk::checkAlertMode(int mode) {
    m_parts.trayMenu.setAlertMode(mode);
}

bool AlertDesk::soundOn() {
    return m_parts.trayMenu.sound();
}

void AlertDesk::checkSound(bool on) {
    m_parts.trayMenu.setSound(on);
}

bool AlertDesk::visitorReminderOn() {
    return m_parts.settings.menu().visitorAlert;
}

void AlertDesk::showFlashFrame(AlertFlashKind kind, bool firstPhase) {
    // Call and WeChat keep their own tray frames; every other alert kind flashes as a message.
    const FlashKind trayKind = kind == AlertFlashKind::Call     ? FlashKind::Call
                               : kind == AlertFlashKind::WeChat ? FlashKind::WeChat
                                                                : FlashKind::Message;
    m_parts.tray.showFlash(trayKind, firstPhase);
}

void AlertDesk::flashTaskbarButton() {
    // Flashes the taskbar entry for 500 ms, and not at all while the client is quitting.
    if (!m_parts.shared.quitting)
        QApplication::alert(&m_parts.window, 500);
}

void AlertDesk::showPresenceIcon() {
    if (!m_parts.tray.balloonUp())
        m_parts.tray.showPresence();
}

void AlertDesk::showBalloon(const QString& title, const QString& text, int ms) {
    TrayBalloon balloon;
    balloon.title = title;
    balloon.text = text;
    balloon.icon = BalloonIcon::Information;
    balloon.timeoutMs = ms;
    m_parts.tray.showBalloon(balloon);
}

void AlertDesk::resetConsoleOffset() {
    // Goes to the window rules' stopAlertFlashing.
    m_parts.windowRules.stopAlertFlashing();
}

bool AlertDesk::tipReminderUp() {
    return m_tip.reminderUp();
}

bool AlertDesk::tipReminderSixSecondsUp() {
    return m_tip.reminderBlinking();
}

void AlertDesk::showTipCount(int count) {
    m_tip.setCount(count);
}

void AlertDesk::openTip(int style, TipPicture picture, const QString& text) {
    // With tips as notifications, the tip window stays closed. A reminder shows the fixed reminder
    // text, other tips show their cleaned text, and a call picture raises the urgency to critical.
    if (m_tipsAsNotifications) {
        const QString body = style == 2 ? TipWindow::ReminderText : pagetext::clean(text);
        m_desktopNotifications->show(TipKey, QStringLiteral("MOVARI"), body, {DesktopNotifications::OpenAction},
                                     picture == TipPicture::Call ? DesktopNotifications::Urgency::Critical
                                                                 : DesktopNotifications::Urgency::Normal);
        return;
    }
    // Style 2 is the reminder, opened with the alert center's current count and the agent name;
    // every other style opens an event or WeChat tip.
    if (style == 2)
        m_tip.openReminder(m_center.tipCount(), m_agentName);
    else
        m_tip.openEvent(picture, text);
}

void AlertDesk::closeTip() {
    m_tip.close();
    // The notification is closed only when tips go to notifications; the tip window is closed
    // either way.
    if (m_tipsAsNotifications)
        m_desktopNotifications->close(TipKey);
}

void AlertDesk::closeNoticeAndTip() {
    Q_EMIT noticeCardCloseRequested();
    m_tip.close();
}

void AlertDesk::panelTextChanged(const QString& text) {
    Q_EMIT conversationTextChanged(text);
}

void AlertDesk::conversationRow(const ConversationNotice& notice) {
    m_panel.addOrUpdate(notice);
    // Every added or updated row is mirrored into the desktop notifications once they exist.
    if (m_conversationNotifications)
        m_conversationNotifications->sync();
}

void AlertDesk::removeConversationRow(const QString& id, const QString&) {
    m_panel.removeByName(id);
}

void AlertDesk::openNotice(const QString& id, const QString& kind) {
    Q_EMIT noticeRequested(id, kind);
}

// The conversation panel's surroundings ---------------------------------------------------------------------------

void AlertDesk::stopFlash() {
    stopFlashShowingPresence();
}

void AlertDesk::showMainWindow() {
    m_parts.window.bringToFront();
}

void AlertDesk::stopTipBlink() {
    m_tip.stopHoverWatch();
}

void AlertDesk::hideTipFaces() {
    // A WeChat tip stays visible over the panel; event and reminder faces are hidden.
    if (m_tip.face() != TipWindow::Face::WeChat)
        m_tipView->hide();
}

void AlertDesk::showTipReminder() {
    // Only an open reminder that has not faded out of sight comes back, at its last place.
    if (m_tip.isOpen() && m_tip.face() == TipWindow::Face::Reminder && m_tip.onScreen())
        m_tipView->showAt(m_tip.place());
}

void AlertDesk::showPanelAt(const QRect& place) {
    m_panelView->showAt(place);
}

void AlertDesk::hidePanelView() {
    m_panelView->hide();
}

void AlertDesk::panelChanged() {
    m_panelView->update();
    if (m_conversationNotifications)
        m_conversationNotifications->sync();
}

QPoint AlertDesk::pointer() {
    return QCursor::pos();
}

QRect AlertDesk::screenArea(const QPoint& at) {
    // The panel keeps to the screen's available area, clear of taskbars and docks, while the tip
    // window measures against the full screen.
    return screenRect(at, true);
}

// The tip window's surroundings -------------------------------------------------------------------------------------

void AlertDesk::showTipAt(const QRect& place) {
    m_tipView->showAt(place);
}

void AlertDesk::hideTipView() {
    m_tipView->hide();
}

void AlertDesk::setTipAlpha(int alpha) {
    // Alpha 0–255 becomes opacity 0.0–1.0, so 255 is fully opaque and 128 is about 0.5.
    m_tipView->setWindowOpacity(alpha / 255.0);
}

void AlertDesk::tipChanged() {
    m_tipView->update();
}

QRect AlertDesk::screenAt(const QPoint& at) {
    // The screen holding the pointer (the agent's working screen), its full area.
    return screenRect(at, false);
}

void AlertDesk::popUpConsole() {
    // This takes the same path as the notification's open action: the alert center brings the
    // console forward.
    m_center.popUp();
}

void AlertDesk::clearPanel() {
    m_panel.clear();
}

void AlertDesk::resetAlertCount() {
    m_center.resetTipCount();
}

} // namespace movari
