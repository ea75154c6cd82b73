/*
 * Keeps the times of recent renderer ends in a queue and drops those at least one window old
 * before each count. Each end is recorded and then judged: the console is reloaded until the count
 * passes the limit, after which every end gives up until restart clears the queue and the flag.
 */
#include "ConsoleRecovery.h"

#include <QElapsedTimer>

namespace movari {

namespace {

qint64 processClockMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

ConsoleRecovery::ConsoleRecovery(Clock clock) : m_clock(clock ? std::move(clock) : Clock(processClockMs)) {}

void ConsoleRecovery::forgetOld(qint64 now) {
    // An end exactly one window ago no longer counts.
    while (!m_ends.empty() && now - m_ends.front() >= m_windowMs)
        m_ends.pop_front();
}

ConsoleRecovery::Decision ConsoleRecovery::rendererEnded() {
    const qint64 now = m_clock();
    forgetOld(now);
    m_ends.push_back(now);
    // With the defaults (limit 3, five minutes), a fourth end within five minutes gives up.
    if (m_gaveUp || int(m_ends.size()) > m_limit) {
        m_gaveUp = true;
        return Decision::GiveUp;
    }
    return Decision::Reload;
}

int ConsoleRecovery::recentEnds() {
    forgetOld(m_clock());
    return int(m_ends.size());
}

void ConsoleRecovery::restart() {
    m_ends.clear();
    m_gaveUp = false;
}

} // namespace movari
