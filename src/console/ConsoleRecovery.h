#pragma once

// Decides what happens when the console page's renderer ends abnormally:
// load the console again, or give up once the renderer has ended too often in
// a short time (a page that kills its renderer on every load would otherwise
// be reloaded for ever).
//
// What the caller must do:
// - Call rendererEnded() for every abnormal end of the console's renderer and
//   act on the answer: Reload loads the console address again, GiveUp leaves
//   the console as it is until the agent asks for a reload.
// - Call restart() when the agent asks for a reload after giving up: the ends
//   counted so far are forgotten.
// The clock is injected (milliseconds of a monotonic clock), so the rule is
// tested without waiting.

#include <QtGlobal>

#include <deque>
#include <functional>

namespace movari {

class ConsoleRecovery final {
public:
    using Clock = std::function<qint64()>;
    enum class Decision { Reload, GiveUp };

    // Reloads allowed within the window; the next end in the window gives up.
    static constexpr int DefaultReloadLimit = 3;
    static constexpr qint64 DefaultWindowMs = 5 * 60 * 1000;

    // Without a clock, a monotonic clock of the process is used.
    explicit ConsoleRecovery(Clock clock = {});

    void setReloadLimit(int reloads) { m_limit = reloads; }
    int reloadLimit() const { return m_limit; }
    void setWindowMs(qint64 ms) { m_windowMs = ms; }

    // Records an end at the clock's time and decides.
    Decision rendererEnded();
    // Ends counted within the window up to now (the one just recorded included).
    int recentEnds();
    bool gaveUp() const { return m_gaveUp; }
    // The agent asked for a reload: counting starts afresh.
    void restart();

private:
    void forgetOld(qint64 now);

    Clock m_clock;
    int m_limit = DefaultReloadLimit;
    qint64 m_windowMs = DefaultWindowMs;
    std::deque<qint64> m_ends;
    bool m_gaveUp = false;
};

} // namespace movari
