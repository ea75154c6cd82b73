/*
 * Presence holds the agent's presence code and takes changes from three places. Page reports set
 * it directly and signal the change. Tray choices and switchTo only hand a chgzt script to the
 * injected callback and wait for the page's report. The login window's choice sets the code at
 * once. ConsoleReadyFlag decides whether scripts may go to the page, and the tellPage steps replay
 * the held code and the login choice once the console is ready.
 */
#include "system/Presence.h"
#include "ConsoleReadyFlag.h"
#include "core/SharedState.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class PresenceTest : public ::testing::Test {
protected:
    ConsoleReadyFlag console;
    QStringList scripts;
    // Declared after console and scripts because its constructor takes the flag and a callback
    // that appends to scripts.
    Presence presence{console, [this](const QString& script) { scripts << script; }};
    QSignalSpy changed{&presence, &Presence::changed};
    QSignalSpy confirmed{&presence, &Presence::confirmedByPage};
    QSignalSpy trayRefresh{&presence, &Presence::trayRefreshRequested};
    QSignalSpy messages{&presence, &Presence::messageRequested};
};

} // namespace

TEST_F(PresenceTest, StartsOnline) {
    // A new Presence holds "1", which counts as online.
    EXPECT_EQ(presence.code(), QStringLiteral("1"));
    EXPECT_TRUE(presence.isOnline());
}

TEST_F(PresenceTest, PageReportsReachTheTray) {
    presence.reportFromPage(QStringLiteral("2"));
    EXPECT_EQ(presence.code(), QStringLiteral("2"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("2"));
    ASSERT_EQ(confirmed.count(), 1);
    EXPECT_EQ(confirmed[0][0].toString(), QStringLiteral("2"));

    // The same presence again: nothing changed, but the tray is shown it again.
    presence.reportFromPage(QStringLiteral("2"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(confirmed.count(), 2);

    presence.reportFromPage(QStringLiteral("0"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(presence.isOnline());
    EXPECT_TRUE(scripts.isEmpty()) << "a report is not echoed to the page";
}

TEST_F(PresenceTest, UnknownReportIsKeptButLeavesTheTrayAlone) {
    // "7" is stored and announced as a change, but it is neither confirmed nor online, and
    // refreshTray emits nothing for it.
    presence.reportFromPage(QStringLiteral("7"));
    EXPECT_EQ(presence.code(), QStringLiteral("7"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(confirmed.count(), 0);
    EXPECT_FALSE(presence.isOnline());
    presence.refreshTray();
    EXPECT_EQ(trayRefresh.count(), 0);
}

TEST_F(PresenceTest, TrayChoiceAsksThePageAndWaitsForItsAnswer) {
    // Tray choices are sent only when the console is ready.
    console.ready = true;
    const struct {
        QString code;
        QString script;
    } cases[] = {{QStringLiteral("1"), QStringLiteral("chgzt(1)")},
                 {QStringLiteral("2"), QStringLiteral("chgzt(2)")},
                 {QStringLiteral("0"), QStringLiteral("chgzt(0)")}};
    for (const auto& c : cases) {
        scripts.clear();
        // Each choice sends exactly one chgzt script carrying the chosen code.
        presence.chooseFromTray(c.code);
        EXPECT_EQ(scripts, QStringList{c.script});
    }
    EXPECT_EQ(presence.code(), QStringLiteral("1")) << "unchanged until the page reports";
    EXPECT_EQ(changed.count(), 0);

    presence.reportFromPage(QStringLiteral("0"));
    EXPECT_EQ(presence.code(), QStringLiteral("0"));
}

TEST_F(PresenceTest, TrayChoiceBeforeTheConsoleIsRefused) {
    // The console is not ready, so no script is sent and messageRequested carries the text, the
    // title and 10000 as its third argument.
    presence.chooseFromTray(QStringLiteral("2"));
    EXPECT_TRUE(scripts.isEmpty());
    EXPECT_EQ(presence.code(), QStringLiteral("1"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("  \r\n 该功能登陆前请在登陆窗口进行操作!"));
    EXPECT_EQ(messages[0][1].toString(), QStringLiteral("修改失败"));
    EXPECT_EQ(messages[0][2].toInt(), 10000);
}

TEST_F(PresenceTest, LoginWindowChoiceIsKnownAtOnceAndNotSent) {
    presence.chooseBeforeSignIn(QStringLiteral("0"));
    EXPECT_EQ(presence.code(), QStringLiteral("0"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("0"));
    EXPECT_TRUE(scripts.isEmpty());
    // "x" is not accepted, so the code stays "0".
    presence.chooseBeforeSignIn(QStringLiteral("x"));
    EXPECT_EQ(presence.code(), QStringLiteral("0"));
}

TEST_F(PresenceTest, TrayRefreshSaysWhetherTheConsoleIsReady) {
    // A refresh sends the current code and whether the console is ready. switchTo then sends
    // chgzt(2), and the next refresh already shows "2".
    presence.refreshTray();
    console.ready = true;
    presence.switchTo(QStringLiteral("2"));
    presence.refreshTray();
    ASSERT_EQ(trayRefresh.count(), 2);
    EXPECT_EQ(trayRefresh[0][0].toString(), QStringLiteral("1"));
    EXPECT_FALSE(trayRefresh[0][1].toBool());
    EXPECT_EQ(trayRefresh[1][0].toString(), QStringLiteral("2"));
    EXPECT_TRUE(trayRefresh[1][1].toBool());
    EXPECT_EQ(scripts, QStringList{QStringLiteral("chgzt(2)")});
}

TEST(PresenceTooltip, ComposesNameStateAccountAndCounters) {
    EXPECT_EQ(Presence::trayTooltip(QStringLiteral("小王"), QStringLiteral("2"), QStringLiteral("80001"),
                                    QStringLiteral("对话:3")),
              QStringLiteral("MOVARI 小王 离开\r\n账号:80001\r\n对话:3"));
    // Each state word starts with a space; an unknown code gives no word.
    EXPECT_EQ(Presence::stateWord(QStringLiteral("1")), QStringLiteral(" 在线"));
    EXPECT_EQ(Presence::stateWord(QStringLiteral("0")), QStringLiteral(" 隐身"));
    EXPECT_EQ(Presence::stateWord(QStringLiteral("9")), QString());
    EXPECT_EQ(Presence::signedOutTooltip(), QStringLiteral("MOVARI "));
}

// The console-ready step tells the page what the client holds, then the login window's choice once: a page that
// reported its own presence in between is put back to what the agent chose.
TEST_F(PresenceTest, LoginChoiceIsToldOnceAfterWhatThePageReported) {
    const struct {
        const char* chosen;
        const char* reportedMeanwhile;
        QStringList told;
    } cases[] = {
        {"2", "1", {"chgzt(1)", "chgzt(2)", "chgzt(1)"}},
        {"0", "", {"chgzt(0)", "chgzt(0)", "chgzt(0)"}},
        {"1", "2", {"chgzt(2)", "chgzt(2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ConsoleReadyFlag console;
        QStringList told;
        Presence p{console, [&told](const QString& script) { told << script; }};
        p.chooseBeforeSignIn(QString::fromLatin1(c.chosen));
        // An empty string means no report came in between.
        if (*c.reportedMeanwhile)
            p.reportFromPage(QString::fromLatin1(c.reportedMeanwhile));
        p.tellPage();
        p.tellPageLoginChoice();
        p.tellPage();
        p.tellPageLoginChoice(); // a second console-ready step: the choice was told already
        EXPECT_EQ(told, c.told);
    }
}
