#pragma once

// What page polling tells the rest of the client: menu check marks and
// captions, the hot key, the tip window. The app implements it over the tray
// menu, the hot-key component and the alert windows; ConsoleSession calls it.
//
// What the implementer must do: override what exists; the base versions do
// nothing (the component that would show it has not been built yet).

#include <QString>

namespace movari {

class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;

    // readConsoleConfig: the sound switch "openmusic" checked exactly when on.
    virtual void setSoundChecked(bool /*on*/) {}
    // readConsoleConfig: alert mode 1..4 checks ts1..ts4 and unchecks the others.
    virtual void setAlertModeChecked(int /*mode*/) {}
    // Delayed injection: the two idle captions, minutes + "分钟无动作自动离开" / "分钟无动作自动隐身".
    virtual void setIdleCaptions(const QString& /*autohuifu*/, const QString& /*autoy*/) {}
    // Delayed injection: register function key F<n> (n 1..12) as the global hot
    // key and set the captions "打开主窗体(F<n>)" and "启用F<n>热键".
    virtual void registerHotKey(int /*n*/, const QString& /*openCaption*/, const QString& /*hooksCaption*/) {}
    // Console mouse-down: close the tip window.
    virtual void closeTipWindow() {}
};

} // namespace movari
