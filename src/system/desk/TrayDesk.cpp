#include "system/desk/TrayDesk.h"

#include "alerts/desk/AlertDesk.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "signin/AutoLogin.h"
#include "signin/SignIn.h"
#include "system/Connectivity.h"
#include "system/IdleWatch.h"
#include "system/Presence.h"
#include "system/TrayIconModel.h"
#include "system/TrayMenuState.h"
#include "system/TrayRefresh.h"
#include "system/view/MaintenanceDesk.h"
#include "window/ConsoleWindowController.h"
#include "window/view/ConsoleWindow.h"

#include <QCursor>

namespace movari {

TrayDesk::TrayDesk(Parts parts, QObject* parent)
    : QObject(parent), m_parts(parts), m_menu(m_parts.settings.menu(), m_parts.menuState, *this),
      m_icon(m_parts.model, &m_menu) {
    connectParts();
}

void TrayDesk::connectParts() {
    TrayIconModel& model = m_parts.model;
    connect(&m_icon, &TrayIcon::leftClicked, this, &TrayDesk::activated);
    connect(&m_icon, &TrayIcon::menuOpening, this, [this] {
        m_parts.idleWatch.resume();
        m_parts.windowRules.rearmEdgeWatch();
    });
    // Without a last sign-in file there is nothing to log in with automatically.
    connect(&m_icon, &TrayIcon::rightClicked, &m_parts.autoLogin, &AutoLogin::checkLastLoginFile);
    // From the console's readiness on the menu opens, and on a StatusNotifierItem tray goes to the panel.
    connect(&m_parts.signIn, &SignIn::consoleReady, &model, &TrayIconModel::noteConsoleReady);
    connect(&m_icon, &TrayIcon::hostReturned, &model, &TrayIconModel::showStartupBalloon);
    // The pointer resting on the flashing tray icon opens the conversation panel there.
    connect(&m_icon, &TrayIcon::pointerEntered, this, [this] {
        if (m_parts.alerts.center().flashing())
            m_parts.alerts.panel().open(QCursor::pos());
    });

    // A visitor balloon that ends clears the page's waiting-visitor value.
    connect(&model, &TrayIconModel::balloonEnded, this, [this] {
        m_parts.alerts.center().balloonEnded();
        Q_EMIT visitorBalloonEnded();
    });
    connect(&model, &TrayIconModel::balloonRequested, this, [this] { m_parts.idleWatch.resume(); });

    // An automatic switch shows the new presence where a balloon held the picture back.
    connect(&m_parts.idleWatch, &IdleWatch::switched, &model, [&model](const QString& code) {
        if (!model.balloonUp())
            return;
        model.setPresence(code);
        model.showPresence();
        model.clearBalloonMark();
    });
    connect(&m_parts.idleWatch, &IdleWatch::returnedOnline, &model, &TrayIconModel::clearBalloonMark);
    connect(&m_parts.idleWatch, &IdleWatch::switching, this, [this] { m_parts.alerts.center().stopFlash(); });

    // The picture, tooltip and ticks follow the presence the page confirms.
    connect(&m_parts.presence, &Presence::changed, this, [this, &model](const QString& code) {
        model.setPresence(code);
        m_parts.menuState.setPresence(code);
        if (!model.balloonUp())
            model.showPresence();
    });
    connect(&m_parts.presence, &Presence::trayRefreshRequested, &model, [this, &model] {
        if (!model.balloonUp() && m_parts.alerts.center().trayRefreshOn())
            model.showPresence();
    });

    connect(&m_parts.connectivity, &Connectivity::balloonRequested, &model,
            [&model](const QString& title, const QString& text, Connectivity::BalloonIcon icon, int ms) {
                TrayBalloon balloon;
                balloon.title = title;
                balloon.text = text;
                balloon.icon = icon == Connectivity::BalloonIcon::Error ? BalloonIcon::Error : BalloonIcon::Information;
                balloon.timeoutMs = ms;
                model.showBalloon(balloon);
            });
    connect(&m_parts.connectivity, &Connectivity::failedChanged, &model, [&model](bool failed) {
        if (failed)
            model.setIcon(TrayPicture::NetworkFailure, TrayIconModel::NetworkFailureTip);
        else
            model.showPresence();
    });

    // Restoring or resizing the window, and the hot key, put the presence back into the tray.
    connect(&m_parts.windowRules, &ConsoleWindowController::trayStatusRefreshRequested, this,
            [this] { m_parts.refresh.refreshNow(); });
    // Minimised: the tray shows the network failure, or the presence.
    connect(&m_parts.windowRules, &ConsoleWindowController::minimised, &model, [this, &model] {
        if (m_parts.shared.quitting)
            return;
        if (m_parts.shared.network == NetworkState::Failed)
            model.setIcon(TrayPicture::NetworkFailure, TrayIconModel::NetworkFailureTip);
        else if (!model.balloonUp())
            model.showPresence();
    });

    // Auto-login: the tray entry shows what the box and "jilu.ini" hold.
    connect(&m_parts.autoLogin, &AutoLogin::changed, this, [this](bool on) {
        m_parts.menuState.setAutoLogin(on);
        m_menu.refresh();
    });
}

void TrayDesk::online() {
    m_parts.presence.chooseFromTray(QStringLiteral("1"));
}

void TrayDesk::away() {
    m_parts.presence.chooseFromTray(QStringLiteral("2"));
}

void TrayDesk::invisible() {
    m_parts.presence.chooseFromTray(QStringLiteral("0"));
}

void TrayDesk::onTop() {
    m_parts.settings.toggleOnTop(m_parts.window.isMaximized());
}

void TrayDesk::visitorAlert() {
    m_parts.settings.toggleVisitorAlert(m_parts.window.isMaximized());
}

void TrayDesk::edgeHide() {
    m_parts.settings.toggleEdgeHide();
}

void TrayDesk::autoLogin() {
    m_parts.autoLogin.toggleFromTray(m_parts.signIn.isConsoleReady());
}

void TrayDesk::autoStart() {
    m_parts.settings.toggleAutoStart();
}

void TrayDesk::idleNone() {
    m_parts.settings.chooseIdleNone();
}

void TrayDesk::idleInvisible() {
    m_parts.settings.chooseIdleInvisible();
}

void TrayDesk::idleAway() {
    m_parts.settings.chooseIdleAway();
}

void TrayDesk::lockAway() {
    const bool on = !m_parts.idleWatch.awayWhenLocked();
    m_parts.idleWatch.setAwayWhenLocked(on);
    m_parts.menuState.setAwayWhenLocked(on);
}

void TrayDesk::defaultSize() {
    m_parts.settings.chooseDefaultSize();
}

void TrayDesk::fullScreen() {
    m_parts.settings.chooseFullScreen();
}

void TrayDesk::hotKey() {
    m_parts.settings.toggleHotKey(m_parts.window.isMaximized());
}

void TrayDesk::sound() {
    m_parts.alerts.center().toggleSound();
}

void TrayDesk::desktopNotifications() {
    const bool on = !m_parts.alerts.desktopNotifications();
    m_parts.alerts.setDesktopNotifications(on);
    m_parts.menuState.setDesktopNotifications(on);
}

void TrayDesk::alertMode(int mode) {
    m_parts.alerts.center().chooseAlertMode(mode);
}

void TrayDesk::openWindow() {
    m_parts.idleWatch.resume();
    m_parts.alerts.center().stopFlash();
    m_parts.alerts.panel().clear();
    m_parts.alerts.tip().close();
    // Before the console is reached the login window is what there is to show.
    if (m_parts.window.consoleLayout())
        m_parts.windowRules.showFromTray();
    else
        m_parts.window.bringToFront();
}

void TrayDesk::activated() {
    // A tray that tells no place for its icon (a StatusNotifierItem panel) never
    // sees the pointer rest on it: activating it while conversations flash
    // opens their panel at the pointer instead of the console.
    ConversationPanel& panel = m_parts.alerts.panel();
    if (m_parts.alerts.center().flashing() && !panel.isEmpty() && !m_icon.systemIcon().geometry().isValid()) {
        panel.open(QCursor::pos());
        return;
    }
    openWindow();
}

void TrayDesk::feedback() {
    m_parts.maintenance.feedbackFromTray();
}

} // namespace movari
