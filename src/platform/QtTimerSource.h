#pragma once

#include "platform/TimerSource.h"

#include <QElapsedTimer>

namespace movari {

// Timers on the Qt event loop and the monotonic clock.
class QtTimerSource final : public TimerSource {
public:
    QtTimerSource();
    std::unique_ptr<ManagedTimer> createTimer(int intervalMs, bool singleShot) override;
    qint64 tickMs() const override;

private:
    QElapsedTimer m_clock;
};

} // namespace movari
