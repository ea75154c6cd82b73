#pragma once

#include "core/ConsoleReadiness.h"

// The console's readiness as a test sets it.
struct ConsoleReadyFlag : movari::ConsoleReadiness {
    bool ready = false;
    bool isConsoleReady() const override { return ready; }
};
