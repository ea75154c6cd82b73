#pragma once

#include <QtGlobal>

#include <optional>

namespace movari {

// How long the agent's desktop has gone without keyboard or mouse input.
class IdleSource {
public:
    virtual ~IdleSource() = default;

    // Milliseconds since the last keyboard or mouse input in the agent's
    // session, or nullopt when the desktop cannot tell right now.
    virtual std::optional<qint64> idleMs() const = 0;
};

} // namespace movari
