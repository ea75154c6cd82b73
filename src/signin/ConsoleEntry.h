#pragma once

#include <QString>

namespace movari {

// The console browser and window as the sign-in drives them, from the
// first-stage answer to the end of the console-ready step.
class ConsoleEntry {
public:
    virtual ~ConsoleEntry() = default;

    // Press step 1: the console size for the size setting ("1" default, "3" full screen).
    virtual void prepareConsoleSize(const QString& sizeSetting) = 0;
    // First stage accepted: the online clock starts (first time only: automatic maximise when set).
    virtual void firstStageAccepted(bool firstTime) = 0;
    // Second stage: load the console address into the console browser. Returns
    // false when the sign-in should navigate the browser itself.
    virtual bool openConsole(const QString& address) = 0;

    // Console-ready step, in its order.
    virtual void injectClient() = 0;
    virtual void bringToFront() = 0;
    virtual void updateOnlineStats() = 0;
    virtual void readConsoleConfig() = 0;
    // First time only: show the console window centred at the console size and start the delayed injection.
    virtual void showConsoleWindow() = 0;
    virtual void consoleMouseDown() = 0;
    // Delayed notice: tell the page the notice is ready and show the notice window.
    virtual void showNotice() = 0;
    // The page is told the presence the client holds; then, once after
    // sign-in, the one chosen on the login window.
    virtual void tellPresence() = 0;
    virtual void tellLoginPresence() = 0;
};

} // namespace movari
