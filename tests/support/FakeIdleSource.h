#pragma once

#include "FakeTimerSource.h"
#include "platform/IdleSource.h"

// Idle time on the fake clock: the time since the last input() call, or
// nothing while the desktop is made to not know.
class FakeIdleSource final : public movari::IdleSource {
public:
    explicit FakeIdleSource(const FakeTimerSource& clock) : m_clock(clock), m_lastInput(clock.tickMs()) {}

    std::optional<qint64> idleMs() const override {
        if (m_unknown)
            return std::nullopt;
        return m_clock.tickMs() - m_lastInput;
    }

    void input() { m_lastInput = m_clock.tickMs(); }
    void setUnknown(bool unknown) { m_unknown = unknown; }

private:
    const FakeTimerSource& m_clock;
    qint64 m_lastInput;
    bool m_unknown = false;
};
