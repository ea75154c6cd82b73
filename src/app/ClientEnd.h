#pragma once

#include <QObject>

namespace movari {

class AlertDesk;
class AutoLogin;
class ConsoleReadiness;
class ConsoleSession;
class ConsoleWindow;
class HotKeyDesk;
class IdleWatch;
class TrayIcon;
class TrayIconModel;
struct SharedState;

// How the client goes: the close button hides it to the tray (or, without a
// notification area, minimises it); "退出程序" and "退出登录" sign the page
// out first; the page closing its window and an accepted upgrade end it at
// once. Whatever the path, the tray icon and the hot key are gone before
// ended(code) asks the process to end.
class ClientEnd final : public QObject {
    Q_OBJECT
public:
    // The exit code of "退出登录": the process starts the client again at its login window.
    static constexpr int SignedOutExitCode = 75;

    struct Parts {
        SharedState& shared;
        const ConsoleReadiness& console;
        ConsoleWindow& window;
        TrayIcon& trayIcon;
        TrayIconModel& trayModel;
        AlertDesk& alerts;
        HotKeyDesk& hotKey;
        IdleWatch& idleWatch;
        AutoLogin& autoLogin;
    };
    explicit ClientEnd(Parts parts, QObject* parent = nullptr) : QObject(parent), m_parts(parts) {}

    // The console session whose page signs out on the way (once the console stage exists).
    void setConsole(ConsoleSession* session) { m_session = session; }

    // The window's close: true when the window may close (the process ends).
    bool windowClosing();
    // "退出程序": the page's exit() when the console is open, then the window unloads.
    void exitFromTray();
    // "退出登录": auto-login off and saved, then as "退出程序"; the process ends with SignedOutExitCode.
    void signOutFromTray();
    // The console page closed its window.
    void pageClosedWindow();
    // The upgrade has been handed over.
    void upgradeStarted();

Q_SIGNALS:
    // The process should end with this code.
    void ended(int exitCode);

private:
    // The tray icon and the hot key go, then ended(code).
    void end(int code);

    Parts m_parts;
    ConsoleSession* m_session = nullptr;
    bool m_signingOut = false;
};

} // namespace movari
