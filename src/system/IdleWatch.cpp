/*
 * Switches the agent away or invisible after a spell without input or when the screen locks, and
 * back again. One managed timer calls check at each tick. start and resume start the timer only
 * when mayRun allows it (an idle source exists and the network is not Failed); resume also needs a
 * choice and a ready console. m_autoSwitched and m_lockSwitched record the switches made here, so
 * only those are undone.
 */
#include "system/IdleWatch.h"

#include <utility>

#include "core/SharedState.h"
#include "platform/IdleSource.h"
#include "platform/TimerSource.h"
#include "system/Presence.h"
#include "system/SystemLog.h"

#include <cmath>

namespace movari {

IdleWatch::IdleWatch(Presence& presence, const SharedState& shared, const ConsoleReadiness& console,
                     TimerSource& timers, const IdleSource* idle, QObject* parent)
    : QObject(parent), m_presence(presence), m_shared(shared), m_console(console), m_idle(idle),
      m_timer(timers.createTimer(CheckIntervalMs, false)) {
    // Each tick of the timer runs one check.
    m_timer->onTimeout = [this] { check(); };
}

IdleWatch::~IdleWatch() = default;

void IdleWatch::applySetting(const QString& value) {
    // "1" stops the timer before clearing the choice, so no tick runs with a choice it no longer
    // has.
    if (value == SettingNone) {
        stop();
        m_choice = AutoAwayChoice::None;
        return;
    }
    if (value == SettingAway)
        m_choice = AutoAwayChoice::Away;
    else if (value == SettingInvisible)
        m_choice = AutoAwayChoice::Invisible;
    else
        return;
    // The interval is reset because start may have set a different one.
    m_timer->setInterval(CheckIntervalMs);
    // The check runs before resume, so a setting applied while the agent is already idle acts at
    // once; check returns early while the console is not ready.
    check();
    resume();
}

bool IdleWatch::mayRun() {
    // The flag keeps this message to once per watch.
    if (!m_idle) {
        if (!m_noSourceLogged)
            qCInfo(lcSystem) << "idle watch off: this desktop does not tell the time since the last input";
        m_noSourceLogged = true;
        return false;
    }
    // Only Failed blocks the watch; any other network state lets it run.
    return m_shared.network != NetworkState::Failed;
}

void IdleWatch::start(int checkMs) {
    if (!mayRun())
        return;
    m_timer->start(checkMs);
}

void IdleWatch::resume() {
    if (m_choice == AutoAwayChoice::None || !m_console.isConsoleReady() || !mayRun())
        return;
    // start() without an argument keeps the interval set last.
    m_timer->start();
}

void IdleWatch::stop() {
    m_timer->stop();
}

bool IdleWatch::isRunning() const {
    return m_timer->isActive();
}

void IdleWatch::setLeaveTime(const QString& minutes) {
    bool ok = false;
    const double value = minutes.trimmed().toDouble(&ok);
    // "abc", "0", "-2", "inf" and "nan" are refused; "2.5" is accepted and gives a threshold of
    // 150 s.
    if (!ok || !std::isfinite(value) || value <= 0) {
        qCInfo(lcSystem) << "leave time" << minutes << "is not a number of minutes; keeping" << m_leaveTime;
        return;
    }
    // The text is kept as given, so the captions show "2.50" when the page sends "2.50".
    m_leaveTime = minutes;
    m_leaveMinutes = value;
    Q_EMIT captionsChanged(awayCaption(minutes), invisibleCaption(minutes));
}

int IdleWatch::thresholdSeconds() const {
    // For example, 0.5 gives 30, 1 gives 60 and is raised to 70, and 1.01 gives 60.6, which rounds
    // to 61. Leave times below about 0.0084 minutes round to 0 seconds.
    const auto seconds = static_cast<int>(std::lround(60.0 * m_leaveMinutes));
    return seconds == 60 ? 70 : seconds;
}

QString IdleWatch::awayCaption(const QString& minutes) {
    return minutes + QStringLiteral("分钟无动作自动离开");
}

QString IdleWatch::invisibleCaption(const QString& minutes) {
    return minutes + QStringLiteral("分钟无动作自动隐身");
}

void IdleWatch::check() {
    if (!m_console.isConsoleReady() || !m_idle)
        return;
    const std::optional<qint64> idle = m_idle->idleMs();
    // The warning is logged once per run of failed readings; a good reading clears the flag.
    if (!idle) {
        if (!m_unknownIdleLogged)
            qCWarning(lcSystem) << "idle check skipped: the desktop did not tell the idle time";
        m_unknownIdleLogged = true;
        return;
    }
    m_unknownIdleLogged = false;
    const qint64 thresholdMs = qint64(thresholdSeconds()) * 1000;
    qCDebug(lcSystem) << "idle" << *idle << "ms of" << thresholdMs << "presence" << m_presence.code();

    // Coming back uses "<" while switching uses "<=", so an idle time exactly at the threshold
    // does neither.
    if (*idle < thresholdMs && m_autoSwitched) {
        m_presence.switchTo(Presence::Online);
        m_autoSwitched = false;
        qCInfo(lcSystem) << "input resumed: back online";
        Q_EMIT returnedOnline();
    }

    // Only an online agent is switched, and only once: the switch itself
    // leaves the agent away or invisible until input resumes.
    if (!m_presence.isOnline() || *idle <= thresholdMs || m_choice == AutoAwayChoice::None)
        return;
    // switching is emitted before the presence changes, so listeners can stop flashing first.
    Q_EMIT switching();
    const QString code = m_choice == AutoAwayChoice::Away ? Presence::Away : Presence::Invisible;
    m_presence.switchTo(code);
    m_autoSwitched = true;
    qCInfo(lcSystem) << "no input for" << *idle / 1000 << "s: presence" << code;
    Q_EMIT switched(code);
}

void IdleWatch::screenLocked() {
    // m_lockSwitched is set only when this method actually switched the agent.
    if (!m_awayWhenLocked || !m_console.isConsoleReady() || !m_presence.isOnline())
        return;
    Q_EMIT switching();
    m_presence.switchTo(Presence::Away);
    m_lockSwitched = true;
    qCInfo(lcSystem) << "screen locked: presence away";
    Q_EMIT switched(Presence::Away);
}

void IdleWatch::screenUnlocked() {
    // std::exchange clears the flag on every unlock, so a second unlock does nothing.
    if (!std::exchange(m_lockSwitched, false))
        return;
    // A presence chosen during the lock is anything but Away, and it is left alone.
    if (m_presence.code() != Presence::Away)
        return;
    m_presence.switchTo(Presence::Online);
    qCInfo(lcSystem) << "screen unlocked: back online";
    Q_EMIT returnedOnline();
}

} // namespace movari
