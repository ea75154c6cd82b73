#pragma once

#include "signin/ConsoleEntry.h"

namespace movari {

// A console that takes every request of the sign-in and does nothing, for
// tests that watch something else (the login window's widgets).
class QuietConsoleEntry final : public ConsoleEntry {
public:
    void prepareConsoleSize(const QString&) override {}
    void firstStageAccepted(bool) override {}
    bool openConsole(const QString&) override { return false; }
    void injectClient() override {}
    void bringToFront() override {}
    void updateOnlineStats() override {}
    void readConsoleConfig() override {}
    void showConsoleWindow() override {}
    void consoleMouseDown() override {}
    void showNotice() override {}
    void tellPresence() override {}
    void tellLoginPresence() override {}
};

} // namespace movari
