#pragma once

#include <QString>

namespace movari {

// The desktop's own view of the network (QNetworkInformation: NetworkManager
// on Linux) as the client's network check reads it: "2" when the desktop
// says the internet is reachable, "1" when it says the machine is offline,
// "" when it cannot tell (no back-end, or only a local or site network).
class DesktopNetworkState {
public:
    DesktopNetworkState();
    QString statusText() const;
    // Whether a back-end answers at all.
    bool hasSource() const { return m_loaded; }

private:
    bool m_loaded = false;
};

} // namespace movari
