#pragma once

#include <QString>

#include <optional>

namespace movari {

// The desktop's own view of the network (QNetworkInformation: NetworkManager
// on Linux) as the client's network check reads it: "2" when the desktop
// says the internet is reachable, "1" when it says the machine is offline,
// "" when it cannot tell (no back-end, or only a local or site network).
// The back-end is loaded at the first question, so that a start-up does not
// wait for the system bus, and a page that never asks costs nothing.
class DesktopNetworkState {
public:
    QString statusText();

private:
    std::optional<bool> m_loaded;
};

} // namespace movari
