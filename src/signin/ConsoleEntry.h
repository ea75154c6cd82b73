#pragma once

#include <QString>

namespace movari {

// The console browser and window as the sign-in drives them, from the
// first-stage answer to the end of the console-ready step. Every operation
// defaults to doing nothing, so a test overrides only what it watches.
class ConsoleEntry {
public:
    virtual ~ConsoleEntry() = default;

    // Press step 1: the console size for the size setting ("1" default, "3" full screen).
    virtual void prepareConsoleSize(const QString& sizeSetting) { Q_UNUSED(sizeSetting); }
    // First stage accepted: the online clock starts (first time only: automatic maximise when set).
    virtual void firstStageAccepted(bool firstTime) { Q_UNUSED(firstTime); }
    // Second stage: load the console address into the console browser. Returns
    // false when the sign-in should navigate the browser itself.
    virtual bool openConsole(const QString& address) {
        Q_UNUSED(address);
        return false;
    }

    // Console-ready step, in its order.
    virtual void injectClient() {}
    virtual void bringToFront() {}
    virtual void updateOnlineStats() {}
    virtual void readConsoleConfig() {}
    // First time only: show the console window centred at the console size and start the delayed injection.
    virtual void showConsoleWindow() {}
    virtual void consoleMouseDown() {}
    // Delayed notice: tell the page the notice is ready and show the notice window.
    virtual void showNotice() {}
};

} // namespace movari
