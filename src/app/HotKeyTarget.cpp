/*
 * Carries out the hot key's requests by forwarding each to the console window or its controller,
 * the alert desk or the tray icon model, keeping no state beyond those four references.
 */
#include "app/HotKeyTarget.h"

#include "alerts/desk/AlertDesk.h"
#include "system/TrayIconModel.h"
#include "window/ConsoleWindowController.h"
#include "window/view/ConsoleWindow.h"

namespace movari {

bool HotKeyTarget::windowVisible() {
    return m_window.isVisible();
}

bool HotKeyTarget::hiddenWhileMaximised() {
    return m_windowRules.maximisedMark();
}

void HotKeyTarget::showWindowMaximised() {
    m_windowRules.showMaximisedFromHotKey();
}

void HotKeyTarget::showWindow() {
    m_windowRules.showFromHotKey();
}

void HotKeyTarget::hideWindow() {
    m_windowRules.hideFromHotKey();
}

void HotKeyTarget::clearAlertMark() {
    // The agent brings the console up: its pending alerts count as seen.
    m_alerts.center().clearUnread();
}

void HotKeyTarget::showNetworkFailure() {
    m_tray.setIcon(TrayPicture::NetworkFailure, TrayIconModel::NetworkFailureTip);
}

void HotKeyTarget::quietAlerts() {
    // The window rules are quieted first, then the console page's sound.
    m_windowRules.quietAlertsAfterHotKey();
    m_alerts.silenceConsole();
}

} // namespace movari
