#pragma once

#include "platform/GlobalShortcut.h"

#include <QString>

#include <functional>

namespace movari {

struct SharedState;

// What the hot key acts on: the console window, the alerts and the tray.
class HotKeySurroundings {
public:
    virtual ~HotKeySurroundings() = default;
    virtual bool windowVisible() = 0;
    // The window was maximised when it was hidden.
    virtual bool hiddenWhileMaximised() = 0;
    // The window comes back maximised (whatever the switch says).
    virtual void showWindowMaximised() = 0;
    // The window comes back as it was (maximised or normal), edge hiding respected.
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    // The pending-message mark of the alerts is cleared.
    virtual void clearAlertMark() = 0;
    // The tray icon shows the network failure.
    virtual void showNetworkFailure() = 0;
    // After a show or hide: alerts dismissed and silenced, tray tooltip refreshed.
    virtual void quietAlerts() = 0;
};

// The desktop-wide function key that hides and shows the console window.
// The page names the key once after sign-in ("1" to "12" for F1 to F12); the
// tray entry "启用F8热键" (whatever key it names by then) decides whether the
// key shows and hides the window at all. A key another program holds is left
// to it. The key is let go on exit.
class HotKey {
public:
    HotKey(GlobalShortcut& shortcut, const SharedState& shared, std::function<bool()> switchedOn,
           HotKeySurroundings& surroundings);
    ~HotKey();

    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    // The F number the page's text names: plain "1" to "12"; 0 for any other text.
    static int functionKeyFor(const QString& pageText);

    // Grabs F<number>; true when the key is now ours. A key held by another
    // program, or no desktop to grab on, is noted in the log and ignored.
    bool choose(int number);
    // Lets the key go (exit paths).
    void release();
    int heldKey() const { return m_shortcut.heldKey(); }

    // The key was pressed: show or hide the window.
    void pressed();

private:
    GlobalShortcut& m_shortcut;
    const SharedState& m_shared;
    std::function<bool()> m_switchedOn;
    HotKeySurroundings& m_out;
};

} // namespace movari
