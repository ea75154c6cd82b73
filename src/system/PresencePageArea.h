#pragma once

#include "system/PresenceOperations.h"

namespace movari {

class Connectivity;
class Presence;

// Serves the page's presence and network operations from the presence and
// connectivity components.
class PresencePageArea final : public PresenceOperations {
public:
    PresencePageArea(Presence& presence, Connectivity& connectivity)
        : m_presence(presence), m_connectivity(connectivity) {}

    void presenceChanged(const QString& code) override;
    void networkReported(const QString& state) override;
    bool networkAvailable() override;

private:
    Presence& m_presence;
    Connectivity& m_connectivity;
};

} // namespace movari
