#pragma once

#include "platform/GlobalShortcut.h"
#include "system/HotKey.h"

#include <QObject>

#include <memory>

namespace movari {

class AlertDesk;
class ConsoleWindow;
class ConsoleWindowController;
class Settings;
class TrayIconModel;
class TrayMenuState;
struct SharedState;

// The desktop-wide function key that hides and shows the console window: the
// desktop's key grab, the key the page registers, and what the key acts on
// (the console window through its rules, the alerts and the tray picture).
// A key the desktop cannot hold is marked on the tray entry, and once a
// balloon tells the agent how to bind a desktop shortcut instead.
class HotKeyDesk final : public QObject, public HotKeySurroundings {
    Q_OBJECT
public:
    struct Parts {
        const SharedState& shared;
        const Settings& settings;
        ConsoleWindow& window;
        ConsoleWindowController& windowRules;
        AlertDesk& alerts;
        TrayIconModel& tray;
        TrayMenuState& menuState;
    };
    // shortcut: the desktop's key grab (nullptr: the X server's where there is one, else none).
    explicit HotKeyDesk(Parts parts, std::unique_ptr<GlobalShortcut> shortcut = nullptr, QObject* parent = nullptr);
    ~HotKeyDesk() override;

    HotKey& hotKey() { return m_hotKey; }
    // The page registered this function key (1-12).
    void chooseFromPage(int key);
    // The key is given back to the desktop before the process ends.
    void release() { m_hotKey.release(); }

    bool windowVisible() override;
    bool hiddenWhileMaximised() override;
    void showWindowMaximised() override;
    void showWindow() override;
    void hideWindow() override;
    void clearAlertMark() override;
    void showNetworkFailure() override;
    void quietAlerts() override;

Q_SIGNALS:
    // The tray entry's caption changed.
    void menuCaptionChanged();

private:
    // The key cannot be held: the tray entry says so, and once a balloon.
    void keyUnavailable(int key);

    Parts m_parts;
    std::unique_ptr<GlobalShortcut> m_shortcut;
    HotKey m_hotKey;
    // The function key the page registered.
    int m_pageKey = 0;
    // The balloon about a key this desktop cannot hold was shown.
    bool m_warned = false;
};

} // namespace movari
