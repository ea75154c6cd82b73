#pragma once

#include "platform/ManagedTimer.h"

#include <QtGlobal>

#include <memory>

namespace movari {

// Makes timers and tells the time, so that the timing logic can run against a
// fake clock in tests.
class TimerSource {
public:
    virtual ~TimerSource() = default;

    // A stopped timer; a single-shot timer stops itself before its tick runs.
    virtual std::unique_ptr<ManagedTimer> createTimer(int intervalMs, bool singleShot) = 0;
    // Milliseconds since an arbitrary fixed start (the system's tick count).
    virtual qint64 tickMs() const = 0;
};

} // namespace movari
