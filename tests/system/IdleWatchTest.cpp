/*
 * Tests IdleWatch, which polls idle time on a timer. Once the agent has been idle past a threshold
 * taken from the leave time, it switches Presence to away or invisible through a page script, and
 * back to online at the first check after input. The fixture wires the real Presence and IdleWatch
 * to a fake timer source and to a fake idle source driven by it. Advancing the timers both ages
 * the idle time and fires the watch's four-second checks. Other cases cover an unready console,
 * unknown idle time, a missing idle source, presences the agent chose, and switching on screen
 * lock.
 */
#include "FakeIdleSource.h"

#include "ConsoleReadyFlag.h"
#include "core/SharedState.h"
#include "system/IdleWatch.h"
#include "system/Presence.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Filled by collectLog while it is installed, and cleared by the test that reads it.
QStringList g_logLines;

// Keeps messages of any type, but only in the movari.system category, so other logging does not
// disturb the count.
void collectLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QLatin1String(context.category) == QLatin1String("movari.system"))
        g_logLines << message;
}

class IdleWatchTest : public ::testing::Test {
protected:
    // The console is ready by default; cases that need otherwise change it before starting the
    // watch.
    IdleWatchTest() { console.ready = true; }

    // Runs the clock for this many milliseconds; the watch checks every four seconds.
    void wait(qint64 ms) { timers.advance(ms); }

    SharedState shared;

    ConsoleReadyFlag console;
    QStringList scripts;
    Presence presence{console, [this](const QString& script) { scripts << script; }};
    FakeTimerSource timers;
    FakeIdleSource idle{timers};
    // Built after presence, timers and idle since it binds to them. The fake idle source shares
    // the timer clock.
    IdleWatch watch{presence, shared, console, timers, &idle};
};

} // namespace

// The threshold is the leave time in minutes times 60, except that one minute gives 70.
// Surrounding spaces are allowed and fractions are accepted: "0.5" gives 30. Empty, non-numeric,
// zero or negative values keep the previous threshold, so "", "abc", "0" and "-3" all stay at 600
// from " 10 ".
TEST(IdleThreshold, FollowsTheLeaveTimeAndKeepsTheLastGoodOne) {
    struct Case {
        const char* leaveTime;
        int thresholdSeconds;
    } cases[] = {
        {"1", 70},                                                       // one minute waits 70 seconds, not 60
        {"5", 300},   {"2", 120}, {"0.5", 30}, {" 10 ", 600}, {"", 600}, // not a number: the previous leave time stays
        {"abc", 600}, {"0", 600}, {"-3", 600}, {"3", 180},
    };
    SharedState shared;
    ConsoleReadyFlag console;
    Presence presence(console, {});
    FakeTimerSource timers;
    IdleWatch watch(presence, shared, console, timers, nullptr);
    EXPECT_EQ(watch.thresholdSeconds(), 70) << "the leave time starts at one minute";
    for (const Case& c : cases) {
        watch.setLeaveTime(QString::fromUtf8(c.leaveTime));
        EXPECT_EQ(watch.thresholdSeconds(), c.thresholdSeconds) << "leave time '" << c.leaveTime << "'";
    }
}

// Captions are emitted only for an accepted leave time. "soon" is rejected, so there is one signal
// carrying the away and invisible captions.
TEST(IdleThreshold, CaptionsFollowTheLeaveTime) {
    SharedState shared;
    ConsoleReadyFlag console;
    Presence presence(console, {});
    FakeTimerSource timers;
    IdleWatch watch(presence, shared, console, timers, nullptr);
    QSignalSpy captions(&watch, &IdleWatch::captionsChanged);
    watch.setLeaveTime(QStringLiteral("10"));
    watch.setLeaveTime(QStringLiteral("soon"));
    ASSERT_EQ(captions.count(), 1);
    EXPECT_EQ(captions[0][0].toString(), QStringLiteral("10分钟无动作自动离开"));
    EXPECT_EQ(captions[0][1].toString(), QStringLiteral("10分钟无动作自动隐身"));
}

// Checks come every 4 s. The check at 68 s is still under 70 s and the one at 72 s is the first
// over, so the switch lands at 72 s.
TEST_F(IdleWatchTest, LeaveTimeOneSwitchesAfterSeventySecondsNotSixty) {
    watch.applySetting(IdleWatch::SettingAway);
    ASSERT_TRUE(watch.isRunning());
    wait(68000); // checks at 4 s steps up to 68 s of no input
    EXPECT_TRUE(scripts.isEmpty()) << scripts.join(u' ').toStdString();
    wait(4000); // 72 s
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(2)")});
}

// With leave time 5 the threshold is 300 s. The check at 296 s does nothing, and by 304 s the
// switch has happened once and is not repeated while the agent stays idle. After input, the next
// check returns the agent to online and clears the auto-switched mark. Later checks send nothing
// while the agent keeps working.
TEST_F(IdleWatchTest, AwayOnceAfterTheLeaveTimeAndOnlineOnTheFirstCheckAfterInput) {
    QSignalSpy switching(&watch, &IdleWatch::switching);
    QSignalSpy switched(&watch, &IdleWatch::switched);
    QSignalSpy returned(&watch, &IdleWatch::returnedOnline);
    watch.setLeaveTime(QStringLiteral("5"));
    watch.applySetting(IdleWatch::SettingAway);
    wait(296000);
    EXPECT_TRUE(scripts.isEmpty());
    wait(8000); // past 300 s
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(2)")});
    EXPECT_EQ(presence.code(), Presence::Away);
    EXPECT_TRUE(watch.autoSwitched());
    EXPECT_EQ(switching.count(), 1);
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched[0][0].toString(), Presence::Away);

    // The page confirming the away the watch set does not count as the agent's own choice, so the
    // input below still brings the agent back online.
    presence.reportFromPage(Presence::Away); // the page confirms
    wait(120000);
    EXPECT_EQ(scripts.size(), 1) << "switched once only";

    idle.input();
    wait(4000);
    EXPECT_EQ(scripts, (QStringList{QStringLiteral("chgzt(2)"), QStringLiteral("chgzt(1)")}));
    EXPECT_EQ(presence.code(), Presence::Online);
    EXPECT_FALSE(watch.autoSwitched());
    EXPECT_EQ(returned.count(), 1);
    wait(12000);
    EXPECT_EQ(scripts.size(), 2) << "nothing more while the agent works";
}

// The invisible setting sends chgzt(0) instead, at the same 72 s check.
TEST_F(IdleWatchTest, InvisibleSettingSwitchesToInvisible) {
    watch.applySetting(IdleWatch::SettingInvisible);
    wait(72000);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(0)")});
    EXPECT_EQ(presence.code(), Presence::Invisible);
}

// Each case builds its own objects so the chosen presence is the only state. Away or invisible
// chosen by the agent is never overwritten, whether the page confirmed it or it was picked before
// sign-in. Neither long idle time under the invisible setting nor later input sends any script.
TEST_F(IdleWatchTest, AChosenPresenceStaysThroughIdleAndInput) {
    struct Case {
        const char* name;
        std::function<void(Presence&)> choose;
    } cases[] = {
        {"away from the tray, confirmed by the page", [](Presence& p) { p.reportFromPage(Presence::Away); }},
        {"invisible from the tray, confirmed by the page", [](Presence& p) { p.reportFromPage(Presence::Invisible); }},
        // Chosen on the login window and not yet confirmed when the console opens.
        {"away on the login window", [](Presence& p) { p.chooseBeforeSignIn(Presence::Away); }},
    };
    for (const Case& c : cases) {
        SharedState shared;
        ConsoleReadyFlag console;
        console.ready = true;
        QStringList sent;
        Presence presence(console, [&sent](const QString& script) { sent << script; });
        FakeTimerSource timers;
        FakeIdleSource idle(timers);
        IdleWatch watch(presence, shared, console, timers, &idle);
        c.choose(presence);
        const QString chosen = presence.code();
        // Idle time builds up before applySetting, so its immediate check already sees a time past
        // the threshold.
        timers.advance(100000); // idle long before the watch looks
        watch.applySetting(IdleWatch::SettingInvisible);
        timers.advance(100000);
        idle.input();
        timers.advance(8000);
        EXPECT_TRUE(sent.isEmpty()) << c.name << ": " << sent.join(u' ').toStdString();
        EXPECT_EQ(presence.code(), chosen) << c.name;
    }
}

// The none setting stops the watch and clears the choice, so neither time passing nor resume
// starts it again.
TEST_F(IdleWatchTest, NothingSettingStopsTheWatch) {
    watch.applySetting(IdleWatch::SettingAway);
    watch.applySetting(IdleWatch::SettingNone);
    EXPECT_FALSE(watch.isRunning());
    EXPECT_EQ(watch.choice(), AutoAwayChoice::None);
    wait(200000);
    EXPECT_TRUE(scripts.isEmpty());
    watch.resume(); // a tray click does not start it without a choice
    EXPECT_FALSE(watch.isRunning());
}

// applySetting checks at once instead of waiting one interval, so 80 s of earlier idle time
// switches without the clock moving.
TEST_F(IdleWatchTest, AppliedSettingChecksAtOnce) {
    wait(80000); // the agent was already idle when the console opened
    watch.applySetting(IdleWatch::SettingAway);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(2)")});
}

// While the console is not ready, applySetting does not start the watch. Once it is ready, resume
// starts it and the first check switches.
TEST_F(IdleWatchTest, WaitsForTheConsole) {
    console.ready = false;
    watch.applySetting(IdleWatch::SettingAway);
    EXPECT_FALSE(watch.isRunning());
    wait(100000);
    EXPECT_TRUE(scripts.isEmpty());

    console.ready = true;
    watch.resume();
    EXPECT_TRUE(watch.isRunning());
    wait(4000);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(2)")});
}

// setChoice followed by an explicit start is the menu's path, which bypasses applySetting; stop
// then halts the watch.
TEST_F(IdleWatchTest, MenuChoiceStartsAtTheGivenInterval) {
    watch.setChoice(AutoAwayChoice::Invisible);
    watch.start(IdleWatch::CheckIntervalMs);
    EXPECT_TRUE(watch.isRunning());
    wait(72000);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(0)")});
    watch.stop();
    EXPECT_FALSE(watch.isRunning());
}

// While the idle time is unknown, each check is skipped rather than taken as idle. Once the time
// is known again, the next check switches.
TEST_F(IdleWatchTest, UnknownIdleTimeSkipsTheCheck) {
    watch.applySetting(IdleWatch::SettingAway);
    idle.setUnknown(true);
    wait(200000);
    EXPECT_TRUE(scripts.isEmpty());
    idle.setUnknown(false);
    wait(4000);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(2)")});
}

// With no idle source the watch never runs, whatever tries to start it, and it logs its off
// message only once across applySetting, start and resume. The previous handler is restored before
// the assertions so failures print normally.
TEST(IdleWatchWithoutDesktop, StaysOffAndSaysSoOnce) {
    g_logLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectLog);
    SharedState shared;
    ConsoleReadyFlag console;
    console.ready = true;
    QStringList sent;
    Presence presence(console, [&sent](const QString& script) { sent << script; });
    FakeTimerSource timers;
    IdleWatch watch(presence, shared, console, timers, nullptr);
    watch.applySetting(IdleWatch::SettingAway);
    watch.start();
    watch.resume();
    timers.advance(200000);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(watch.isRunning());
    EXPECT_TRUE(sent.isEmpty());
    const QStringList offLines = g_logLines.filter(QStringLiteral("idle watch off"));
    EXPECT_EQ(offLines.size(), 1) << g_logLines.join(u'\n').toStdString();
}

// The screen lock: an online agent goes away at once and comes back on unlock; what the agent chose stays theirs.
TEST_F(IdleWatchTest, ScreenLockMakesAnOnlineAgentAwayUntilUnlocked) {
    // A lock switches an online agent to away at once, without waiting for a check. A second lock
    // report is ignored. The first unlock returns the agent to online, and a second unlock does
    // nothing.
    QSignalSpy switched(&watch, &IdleWatch::switched);
    QSignalSpy back(&watch, &IdleWatch::returnedOnline);
    watch.screenLocked();
    EXPECT_EQ(presence.code(), Presence::Away);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(2)")});
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched[0][0].toString(), Presence::Away);
    watch.screenLocked(); // a second source telling the same lock
    EXPECT_EQ(scripts.size(), 1);
    watch.screenUnlocked();
    EXPECT_EQ(presence.code(), Presence::Online);
    EXPECT_EQ(scripts.last(), QStringLiteral("chgzt(1)"));
    EXPECT_EQ(back.count(), 1);
    watch.screenUnlocked();
    EXPECT_EQ(scripts.size(), 2) << "an unlock without a lock of ours changes nothing";
}

// Each case builds its own watch on the fixture's timers and idle source. A lock switches nothing
// when the agent is already away or invisible, when switching on lock is off, or when the console
// is not ready. An unlock does not undo a presence the agent chose while locked.
TEST_F(IdleWatchTest, ScreenLockLeavesAloneWhatItDidNotSwitch) {
    const struct {
        const char* name;
        bool consoleReady;
        bool switchOn;
        QString before;   // the presence at the lock
        QString meantime; // chosen by the agent while locked (empty: nothing)
        QString after;    // after the unlock
    } cases[] = {
        {"agent already away", true, true, Presence::Away, {}, Presence::Away},
        {"agent invisible", true, true, Presence::Invisible, {}, Presence::Invisible},
        {"switch off", true, false, Presence::Online, {}, Presence::Online},
        {"console not ready", false, true, Presence::Online, {}, Presence::Online},
        {"agent chose invisible while locked", true, true, Presence::Online, Presence::Invisible, Presence::Invisible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        ConsoleReadyFlag console;
        console.ready = c.consoleReady;
        Presence p(console, {});
        // The presence is set through a page report so it stands as the agent's state before the
        // lock.
        p.reportFromPage(c.before);
        IdleWatch w(p, state, console, timers, &idle);
        w.setAwayWhenLocked(c.switchOn);
        w.screenLocked();
        if (!c.meantime.isEmpty())
            p.reportFromPage(c.meantime);
        w.screenUnlocked();
        EXPECT_EQ(p.code(), c.after);
    }
}
