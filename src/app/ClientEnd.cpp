#include "app/ClientEnd.h"

#include "alerts/desk/AlertDesk.h"
#include "console/ConsoleSession.h"
#include "core/ConsoleReadiness.h"
#include "core/SharedState.h"
#include "core/Startup.h"
#include "platform/WorkingSet.h"
#include "signin/AutoLogin.h"
#include "system/IdleWatch.h"
#include "system/TrayIconModel.h"
#include "system/desk/HotKeyDesk.h"
#include "system/view/TrayIcon.h"
#include "window/view/ConsoleWindow.h"

#include <QSystemTrayIcon>

namespace movari {

bool ClientEnd::windowClosing() {
    const Startup::UnloadPlan plan = Startup::decideUnload(m_parts.shared, m_session && m_session->consoleReached());
    switch (plan.outcome) {
    case Startup::UnloadPlan::Outcome::HideToTray:
        // The alerts stop and the conversation panel empties as the window goes.
        m_parts.alerts.panel().clear();
        m_parts.alerts.center().stopFlash();
        if (Startup::hideToTray(m_parts.shared, false).showBalloon)
            m_parts.trayModel.showHideToTrayBalloon();
        trimWorkingSet();
        // Without a notification area there is no way back to a hidden window.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            m_parts.window.hide();
        else
            m_parts.window.showMinimized();
        return false;
    case Startup::UnloadPlan::Outcome::EndProcessNow:
    case Startup::UnloadPlan::Outcome::Quit:
        end(m_signingOut ? SignedOutExitCode : plan.exitCode);
        return true;
    }
    return true;
}

void ClientEnd::signOutFromTray() {
    m_parts.autoLogin.turnOffAndSave();
    m_signingOut = true;
    exitFromTray();
}

void ClientEnd::exitFromTray() {
    const bool pageOpen = Startup::beginTrayExit(m_parts.shared, m_parts.console.isConsoleReady()) && m_session;
    m_parts.idleWatch.stop();
    const auto close = [this] {
        m_parts.window.close();
        m_parts.shared.quitting = true;
    };
    if (!pageOpen) {
        close();
        return;
    }
    // The agent sees the client go at once; the process waits for the page's
    // sign-out requests (a few seconds at most) before it ends.
    m_parts.window.hide();
    m_parts.trayIcon.remove();
    m_session->endPage(close);
}

void ClientEnd::pageClosedWindow() {
    Startup::pageClosedWindow(m_parts.shared);
    end(0);
}

void ClientEnd::upgradeStarted() {
    m_parts.shared.mayEnd = true;
    m_parts.window.close();
    m_parts.shared.quitting = true;
}

void ClientEnd::end(int code) {
    m_parts.hotKey.release();
    m_parts.idleWatch.stop();
    m_parts.trayIcon.remove();
    Q_EMIT ended(code);
}

} // namespace movari
