/*
 * The timer's ticks call refreshNow, which shows the presence only when the client is not ending,
 * the network is up, no balloon is marked up and the alerts do not hold the tray.
 */
#include "system/TrayRefresh.h"

#include "core/SharedState.h"
#include "system/TrayIconModel.h"

namespace movari {

TrayRefresh::TrayRefresh(TimerSource& timers, TrayIconModel& tray, const SharedState& shared,
                         std::function<bool()> heldByAlerts)
    : m_tray(tray), m_shared(shared), m_heldByAlerts(std::move(heldByAlerts)),
      m_timer(timers.createTimer(IntervalMs, false)) {
    m_timer->onTimeout = [this] { refreshNow(); };
}

void TrayRefresh::start() {
    // Calling start while the timer already runs leaves it running as it is.
    if (!m_timer->isActive())
        m_timer->start();
}

void TrayRefresh::stop() {
    m_timer->stop();
}

void TrayRefresh::refreshNow() {
    if (m_shared.quitting || m_shared.exitRequested || m_shared.network == NetworkState::Failed)
        return;
    // The balloon mark and the alerts' hold are checked only after the quitting, exit and network
    // checks.
    if (m_tray.balloonUp() || m_heldByAlerts())
        return;
    m_tray.showPresence();
}

} // namespace movari
