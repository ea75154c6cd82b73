#pragma once

#include <QString>
#include <QtGlobal>

namespace movari {

// Presence and network reports of the console page ("gaibianzt",
// "pandingwangluo", "GetNet").
class PresenceOperations {
public:
    virtual ~PresenceOperations() = default;
    // The console changed the presence: "1" online, "2" away, "0" invisible.
    virtual void presenceChanged(const QString& code) = 0;
    // The page's view of the network state.
    virtual void networkReported(const QString& state) = 0;
    // The client's network check; false while it has no answer.
    virtual bool networkAvailable() = 0;
};

} // namespace movari
