#pragma once

#include "system/HotKey.h"

namespace movari {

class AlertDesk;
class ConsoleWindow;
class ConsoleWindowController;
class TrayIconModel;

// What the hot key acts on: the console window through its rules, the
// alerts (and through them the console page's sound) and the tray picture.
class HotKeyTarget final : public HotKeySurroundings {
public:
    HotKeyTarget(ConsoleWindow& window, ConsoleWindowController& windowRules, AlertDesk& alerts, TrayIconModel& tray)
        : m_window(window), m_windowRules(windowRules), m_alerts(alerts), m_tray(tray) {}

    bool windowVisible() override;
    bool hiddenWhileMaximised() override;
    void showWindowMaximised() override;
    void showWindow() override;
    void hideWindow() override;
    void clearAlertMark() override;
    void showNetworkFailure() override;
    void quietAlerts() override;

private:
    ConsoleWindow& m_window;
    ConsoleWindowController& m_windowRules;
    AlertDesk& m_alerts;
    TrayIconModel& m_tray;
};

} // namespace movari
