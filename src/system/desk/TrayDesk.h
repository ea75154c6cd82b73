#pragma once

#include "system/view/TrayIcon.h"
#include "system/view/TrayMenu.h"

#include <QObject>

namespace movari {

class AlertDesk;
class AutoLogin;
class Connectivity;
class ConsoleWindow;
class ConsoleWindowController;
class IdleWatch;
class MaintenanceDesk;
class Presence;
class Settings;
class SignIn;
class TrayIconModel;
class TrayMenuState;
class TrayRefresh;
struct SharedState;

// The notification area: the tray icon and its menu, what their entries and
// clicks act on, and what the icon shows as presence, network, balloons and
// alerts change. The two ways out leave as signals, as does the end of a
// visitor balloon (the page's waiting-visitor value is cleared).
class TrayDesk final : public QObject, public TrayCommands {
    Q_OBJECT
public:
    struct Parts {
        SharedState& shared;
        TrayIconModel& model;
        TrayRefresh& refresh;
        Connectivity& connectivity;
        Presence& presence;
        Settings& settings;
        ConsoleWindow& window;
        ConsoleWindowController& windowRules;
        IdleWatch& idleWatch;
        TrayMenuState& menuState;
        AutoLogin& autoLogin;
        SignIn& signIn;
        AlertDesk& alerts;
        MaintenanceDesk& maintenance;
    };
    explicit TrayDesk(Parts parts, QObject* parent = nullptr);

    TrayIcon& icon() { return m_icon; }
    TrayMenu& menu() { return m_menu; }
    // The menu takes its ticks and captions from the models again.
    void refreshMenu() { m_menu.refresh(); }

    void online() override;
    void away() override;
    void invisible() override;
    void onTop() override;
    void visitorAlert() override;
    void edgeHide() override;
    void autoLogin() override;
    void autoStart() override;
    void idleNone() override;
    void idleInvisible() override;
    void idleAway() override;
    void lockAway() override;
    void defaultSize() override;
    void fullScreen() override;
    void hotKey() override;
    void sound() override;
    void desktopNotifications() override;
    void alertMode(int mode) override;
    // Also the left click on the icon: the alerts stop and the console window
    // (before the console, the login window) comes forward.
    void openWindow() override;
    void feedback() override;
    // The icon's activation (a left click): the console window, or the
    // conversation panel where the tray tells no place for the pointer to rest.
    void activated();
    void signOut() override { Q_EMIT signOutRequested(); }
    void exit() override { Q_EMIT exitRequested(); }

Q_SIGNALS:
    // "退出登录"
    void signOutRequested();
    // "退出程序"
    void exitRequested();
    // A visitor balloon ended (clicked or timed out).
    void visitorBalloonEnded();

private:
    void connectParts();

    Parts m_parts;
    TrayMenu m_menu;
    TrayIcon m_icon;
};

} // namespace movari
