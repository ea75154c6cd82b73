#pragma once

#include "core/ConsoleReadiness.h"
#include "core/Settings.h"

#include <QObject>
#include <QString>

#include <memory>

namespace movari {

class IdleSource;
class ManagedTimer;
class Presence;
class TimerSource;
struct SharedState;

// Switches an online agent to away or invisible after the leave time without
// keyboard or mouse input, and back online on the first check after input
// resumes. A presence the agent chose is left alone: only a switch made here
// is undone here.
//
// The watch checks every CheckIntervalMs while it runs. It runs only while the
// console is ready, an automatic choice is set, the network is not marked
// failed and the desktop can tell the idle time.
class IdleWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr int CheckIntervalMs = 4000;
    // Leave time in minutes until the page tells its own.
    static inline const QString DefaultLeaveTime = QStringLiteral("1");
    // Values of the "autoys" setting.
    static inline const QString SettingNone = QStringLiteral("1");
    static inline const QString SettingAway = QStringLiteral("0");
    static inline const QString SettingInvisible = QStringLiteral("2");

    // idle may be null (no desktop idle time here): the watch then stays off
    // and says so once in the log.
    IdleWatch(Presence& presence, const SharedState& shared, const ConsoleReadiness& console, TimerSource& timers,
              const IdleSource* idle, QObject* parent = nullptr);
    ~IdleWatch() override;

    // Applies the stored setting ("autoys"): "1" stops the watch and clears the
    // choice; "0" (away) and "2" (invisible) set the choice, check once and
    // start the watch when the console is ready. Other values change nothing.
    void applySetting(const QString& value);
    // The automatic choice from the menu.
    void setChoice(AutoAwayChoice choice) { m_choice = choice; }
    AutoAwayChoice choice() const { return m_choice; }

    // Starts checking at this interval (a menu entry chose away or invisible).
    void start(int checkMs = CheckIntervalMs);
    // Starts checking again if an automatic choice is set (tray clicked,
    // balloon shown, window shown from the tray, network back).
    void resume();
    // Stops checking ("无任何操作", exit, network lost).
    void stop();
    bool isRunning() const;

    // The page's leave time in minutes (mvclient.leavetime). A value that is
    // not a positive number is ignored and the last good one stays.
    void setLeaveTime(const QString& minutes);
    QString leaveTime() const { return m_leaveTime; }
    // Seconds without input before the switch: 60 × the leave time, but 70
    // for a leave time of one minute.
    int thresholdSeconds() const;
    // The captions of the two menu entries for the page's leave time.
    static QString awayCaption(const QString& minutes);
    static QString invisibleCaption(const QString& minutes);
    static QString defaultAwayCaption() { return QStringLiteral("5分钟无动作切换离开"); }
    static QString defaultInvisibleCaption() { return QStringLiteral("5分钟无动作自动隐身"); }

    // True after the watch switched the agent, until it brings the agent back.
    bool autoSwitched() const { return m_autoSwitched; }

    // One check: back online after input, or away/invisible after the leave time.
    void check();

    // The session's screen lock. Locked: an online agent goes away at once
    // (when that switch is on and the console is ready). Unlocked: an agent
    // this switch made away comes back online; a presence chosen meanwhile stays.
    void screenLocked();
    void screenUnlocked();
    void setAwayWhenLocked(bool on) { m_awayWhenLocked = on; }
    bool awayWhenLocked() const { return m_awayWhenLocked; }

Q_SIGNALS:
    // The agent is about to be switched automatically: alert flashing stops.
    void switching();
    // The agent was switched automatically to this presence. If the tray holds
    // back a balloon, it shows this presence now and drops the balloon mark.
    void switched(const QString& code);
    // Input resumed after an automatic switch; the agent is online again. The
    // alert mark is cleared; the tray shows online and drops the balloon mark.
    void returnedOnline();
    // New captions for the two menu entries.
    void captionsChanged(const QString& awayCaption, const QString& invisibleCaption);

private:
    bool mayRun();

    Presence& m_presence;
    const SharedState& m_shared;
    const ConsoleReadiness& m_console;
    const IdleSource* m_idle;
    std::unique_ptr<ManagedTimer> m_timer;
    AutoAwayChoice m_choice = AutoAwayChoice::None;
    QString m_leaveTime = DefaultLeaveTime;
    double m_leaveMinutes = 1.0;
    bool m_autoSwitched = false;
    bool m_awayWhenLocked = true;
    bool m_lockSwitched = false;
    bool m_noSourceLogged = false;
    bool m_unknownIdleLogged = false;
};

} // namespace movari
