/*
 * Passes each page call on: the presence reports go to Presence, the network reports to
 * Connectivity, and the network question to an immediate check.
 */
#include "system/PresencePageArea.h"

#include "system/Connectivity.h"
#include "system/Presence.h"

namespace movari {

void PresencePageArea::presenceChanged(const QString& code) {
    m_presence.reportFromPage(code);
}

void PresencePageArea::networkReported(const QString& state) {
    m_connectivity.report(state);
}

bool PresencePageArea::networkAvailable() {
    return m_connectivity.checkNow();
}

} // namespace movari
