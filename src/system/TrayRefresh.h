#pragma once

#include "platform/ManagedTimer.h"
#include "platform/TimerSource.h"

#include <functional>
#include <memory>

namespace movari {

class TrayIconModel;
struct SharedState;

// Keeps the tray tooltip current: every half second the tray shows the
// presence picture with the agent's name, account, counters and online time.
// It holds back while an alert owns the tray (a flash, a balloon), while the
// network is down (the failure picture stays) and once the client is ending.
class TrayRefresh final {
public:
    static constexpr int IntervalMs = 500;

    // heldByAlerts: true while the alerts keep the tray for a flash or a visitor balloon.
    TrayRefresh(TimerSource& timers, TrayIconModel& tray, const SharedState& shared,
                std::function<bool()> heldByAlerts);

    void start();
    void stop();
    bool running() const { return m_timer->isActive(); }
    // One refresh now, under the same rules as a tick.
    void refreshNow();

private:
    TrayIconModel& m_tray;
    const SharedState& m_shared;
    std::function<bool()> m_heldByAlerts;
    std::unique_ptr<ManagedTimer> m_timer;
};

} // namespace movari
