/*
 * Tests Connectivity, which turns the page's network reports and a status-text check into shared
 * state, tray balloons, a failed signal and pauses of the idle watch. The fixture builds the real
 * Presence, an IdleWatch on fake timers and idle time, and Connectivity, in dependency order. The
 * page area stands in for the page's calls. Presence's scripts are captured, and signal spies
 * record balloons, failed changes and tray refreshes. statusText is what the check function
 * returns and is set per case.
 */
#include "FakeIdleSource.h"

#include "ConsoleReadyFlag.h"
#include "core/SharedState.h"
#include "system/Connectivity.h"
#include "system/IdleWatch.h"
#include "system/Presence.h"
#include "system/PresencePageArea.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class ConnectivityTest : public ::testing::Test {
protected:
    // The console is marked ready so the idle watch may run and Presence sends scripts.
    ConnectivityTest() { console.ready = true; }

    // The page's operations, as the client object forwards them.
    PresenceOperations& page() { return area; }
    // Argument 1 of the signal is the balloon text. Argument 0 is the title, 2 the icon and 3 the
    // time in milliseconds, as the loss test reads them.
    QString balloonText(int i) const { return balloons[i][1].toString(); }

    SharedState shared;
    ConsoleReadyFlag console;
    QStringList scripts;
    // Members are built in declaration order, so each may take references to those above it.
    // Reordering them would hand over unbuilt objects.
    Presence presence{console, [this](const QString& script) { scripts << script; }};
    FakeTimerSource timers;
    FakeIdleSource idle{timers};
    IdleWatch watch{presence, shared, console, timers, &idle};
    QString statusText;
    Connectivity connectivity{shared, presence, watch, [this] { return statusText; }};
    PresencePageArea area{presence, connectivity};
    // The spies come last so they attach after connectivity and presence exist.
    QSignalSpy balloons{&connectivity, &Connectivity::balloonRequested};
    QSignalSpy failedChanges{&connectivity, &Connectivity::failedChanged};
    QSignalSpy trayRefresh{&presence, &Presence::trayRefreshRequested};
};

} // namespace

// A working report while the state is still Unknown is not a recovery, so no balloon is shown and
// nothing changes.
TEST_F(ConnectivityTest, WorkingReportAtStartChangesNothing) {
    page().networkReported(QStringLiteral("1"));
    EXPECT_EQ(balloons.count(), 0);
    EXPECT_EQ(connectivity.status(), Connectivity::Status::Unknown);
    EXPECT_EQ(shared.network, NetworkState::Unknown);
}

// Each "0" report shows a loss balloon, but failedChanged fires only on the switch: two losses
// give two balloons and one signal. The first "1" then gives one recovery balloon, one
// failedChanged(false) and one tray refresh; a second "1" adds nothing.
TEST_F(ConnectivityTest, EveryLossIsToldAndOneRecoveryOnce) {
    page().networkReported(QStringLiteral("0"));
    page().networkReported(QStringLiteral("0"));
    EXPECT_EQ(shared.network, NetworkState::Failed);
    ASSERT_EQ(balloons.count(), 2);
    EXPECT_EQ(balloons[0][0].toString(), QStringLiteral("MOVARI"));
    EXPECT_EQ(balloonText(0), QStringLiteral("当前尚未连接网络,请查看修复!"));
    EXPECT_EQ(balloons[0][2].value<Connectivity::BalloonIcon>(), Connectivity::BalloonIcon::Error);
    EXPECT_EQ(balloons[0][3].toInt(), 5000);
    ASSERT_EQ(failedChanges.count(), 1);
    EXPECT_TRUE(failedChanges[0][0].toBool());

    page().networkReported(QStringLiteral("1"));
    page().networkReported(QStringLiteral("1"));
    ASSERT_EQ(balloons.count(), 3);
    EXPECT_EQ(balloonText(2), QStringLiteral("当前网络连接正常!"));
    EXPECT_EQ(balloons[2][2].value<Connectivity::BalloonIcon>(), Connectivity::BalloonIcon::Information);
    EXPECT_EQ(connectivity.status(), Connectivity::Status::Working);
    EXPECT_NE(shared.network, NetworkState::Failed);
    ASSERT_EQ(failedChanges.count(), 2);
    EXPECT_FALSE(failedChanges[1][0].toBool());
    EXPECT_EQ(trayRefresh.count(), 1) << "the recovery shows the presence in the tray again";
}

// Only "0" and "1" are acted on. Any other report text leaves the failed state and the balloons as
// they were.
TEST_F(ConnectivityTest, OtherReportsChangeNothing) {
    page().networkReported(QStringLiteral("0"));
    page().networkReported(QStringLiteral("maybe"));
    EXPECT_EQ(balloons.count(), 1);
    EXPECT_TRUE(connectivity.failed());
}

// A loss stops the watch, and while the network is failed neither resume nor start runs it, so 200
// s of idle time sends no script. Recovery restarts the watch, and the next four-second check,
// already past the threshold, switches to away.
TEST_F(ConnectivityTest, IdleWatchPausesWhileTheNetworkIsDown) {
    watch.applySetting(IdleWatch::SettingAway);
    ASSERT_TRUE(watch.isRunning());
    page().networkReported(QStringLiteral("0"));
    EXPECT_FALSE(watch.isRunning());

    // Balloons, tray clicks and menu choices would start it again; not while the network is down.
    watch.resume();
    watch.start();
    EXPECT_FALSE(watch.isRunning());
    timers.advance(200000);
    EXPECT_TRUE(scripts.isEmpty()) << "idle, but the watch stays stopped";

    page().networkReported(QStringLiteral("1"));
    EXPECT_TRUE(watch.isRunning());
    timers.advance(4000);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(2)")});
}

// With no auto-away choice set, recovery has nothing to resume, so the watch stays stopped.
TEST_F(ConnectivityTest, RecoveryLeavesAStoppedWatchStoppedWithoutAChoice) {
    page().networkReported(QStringLiteral("0"));
    page().networkReported(QStringLiteral("1"));
    EXPECT_FALSE(watch.isRunning());
}

// The text is trimmed first. "1" means failed, "2" reachable, and anything else, empty included,
// counts as working since the page reported no loss. Only a failure is written to the shared
// state. The cases share one object, so "0" following "1" also shows the check clearing a failure.
TEST_F(ConnectivityTest, OwnCheckMapsTheStatusText) {
    const struct {
        const char* text;
        bool available;
        Connectivity::Status status;
        NetworkState shared;
    } cases[] = {
        {" 2\r\n", true, Connectivity::Status::Reachable, NetworkState::Unknown},
        {"1", false, Connectivity::Status::Failed, NetworkState::Failed},
        // Unknown to the desktop: working, as the page has reported no loss.
        {"0", true, Connectivity::Status::Working, NetworkState::Unknown},
        {"", true, Connectivity::Status::Working, NetworkState::Unknown},
        {"1 \r\n", false, Connectivity::Status::Failed, NetworkState::Failed},
    };
    for (const auto& c : cases) {
        statusText = QString::fromUtf8(c.text);
        EXPECT_EQ(page().networkAvailable(), c.available) << "'" << c.text << "'";
        EXPECT_EQ(connectivity.status(), c.status) << "'" << c.text << "'";
        EXPECT_EQ(shared.network, c.shared) << "'" << c.text << "'";
    }
}

// Built without a check function, checkNow answers from the page's reports alone: working until a
// "0", then failed until a "1".
TEST(ConnectivityWithoutCheck, UnknownStateIsWorkingUntilThePageReportsALoss) {
    SharedState shared;
    ConsoleReadyFlag console;
    Presence presence(console, {});
    FakeTimerSource timers;
    IdleWatch watch(presence, shared, console, timers, nullptr);
    Connectivity connectivity(shared, presence, watch);
    EXPECT_TRUE(connectivity.checkNow());
    EXPECT_FALSE(connectivity.failed());
    connectivity.report(QStringLiteral("0"));
    EXPECT_FALSE(connectivity.checkNow());
    EXPECT_TRUE(connectivity.failed());
    EXPECT_EQ(shared.network, NetworkState::Failed);
    connectivity.report(QStringLiteral("1"));
    EXPECT_TRUE(connectivity.checkNow());
}

// A presence report from the page sets the code and fires confirmedByPage once.
TEST_F(ConnectivityTest, PagePresenceReportReachesThePresence) {
    QSignalSpy confirmed(&presence, &Presence::confirmedByPage);
    page().presenceChanged(QStringLiteral("2"));
    EXPECT_EQ(presence.code(), QStringLiteral("2"));
    ASSERT_EQ(confirmed.count(), 1);
}
