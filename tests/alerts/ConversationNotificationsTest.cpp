// The conversation rows as desktop notifications, against a recording
// notification server on a private session bus.
#include "alerts/desk/ConversationNotifications.h"
#include "alerts/AlertCenter.h"
#include "alerts/ConversationPanel.h"
#include "platform/dbus/DesktopNotifications.h"

#include "EventWait.h"
#include "FakeTimerSource.h"
#include "PrivateBus.h"
#include "RecordingNotificationServer.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class ConversationNotificationsTest : public ::testing::Test, public PanelSurroundings {
protected:
    // A machine without a session bus makes start() return the reason, and an empty string means
    // the bus is up, so the test is skipped rather than failed there. The fixture waits until the
    // notifier reports available() before it builds the mirror and switches it on.
    void SetUp() override {
        const QString whyNot = m_bus.start();
        if (!whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        ASSERT_EQ(server.start(m_bus.address(), QStringLiteral("server")), QString());
        notifications = std::make_unique<DesktopNotifications>(m_bus.connect(), NotificationApp{});
        ASSERT_TRUE(waitForEvents([&] { return notifications->available(); }));
        mirror = std::make_unique<ConversationNotifications>(panel, *notifications);
        mirror->setEnabled(true);
    }
    // The mirror, built over *notifications, is destroyed first so it never outlives the notifier;
    // the recording server stops last, after both have let go of the bus.
    void TearDown() override {
        mirror.reset();
        notifications.reset();
        server.stop();
    }

    // Every notice gets the same address, source "1" and last field "0"; the explicit sync is what
    // makes the mirror compare the panel's rows with what it has sent and call the server.
    void add(const QString& id, const QString& name, const QString& text) {
        panel.addOrUpdate({id, name, QStringLiteral("广州"), QStringLiteral("1"), text, QStringLiteral("0")});
        mirror->sync();
    }
    // Passes once the server has seen at least n Notify calls, so a surplus would still pass;
    // exact totals are checked with notifyCalls().size() where they matter.
    bool waitForCalls(int n) {
        return waitForEvents([&] { return server.notifyCalls().size() >= n; });
    }

    // PanelSurroundings: the page's scripts are recorded, the rest does nothing here.
    void runScript(const QString& script) override { scripts << script; }
    void stopFlash() override {}
    void showMainWindow() override { ++windowShown; }
    void stopTipBlink() override {}
    void closeTip() override {}
    void hideTipFaces() override {}
    void showTipReminder() override {}
    void showPanelAt(const QRect&) override {}
    void hidePanelView() override {}
    void panelChanged() override {}
    // Pointer and screen are fixed at the bottom right of a 1920 by 1080 area, as the panel's
    // placement plays no part in these tests.
    QPoint pointer() override { return {1900, 1070}; }
    QRect screenArea(const QPoint&) override { return {0, 0, 1920, 1080}; }

    // Members are built in declaration order: the panel takes the timers and this fixture as its
    // surroundings, and the notifier and mirror are made later in SetUp once the bus and server
    // are running.
    PrivateBus m_bus;
    RecordingNotificationServer server{RecordingNotificationServer::Options{}};
    FakeTimerSource timers;
    ConversationPanel panel{timers, *this};
    std::unique_ptr<DesktopNotifications> notifications;
    std::unique_ptr<ConversationNotifications> mirror;
    QStringList scripts;
    int windowShown = 0;
};

} // namespace

// A new conversation is sent with replacesId 0; the second message of "v17" carries the id the
// server gave the first, and "v18" starts again at 0. A total of exactly three calls shows the
// sync with nothing changed sent nothing.
TEST_F(ConversationNotificationsTest, OneNotificationPerConversationReplacedAsMessagesComeIn) {
    add(QStringLiteral("v17"), QStringLiteral("张先生"), QStringLiteral("你好"));
    ASSERT_TRUE(waitForCalls(1));
    const auto first = server.notifyCalls().at(0);
    // The notification's summary is the panel's name line without its leading space, and the
    // actions come as id and label pairs.
    EXPECT_EQ(first.summary, ConversationPanel::nameLine(panel.rows().at(0)).trimmed());
    EXPECT_EQ(first.actions, (QStringList{"default", "打开", "ignore", "忽略"}));
    EXPECT_EQ(first.replacesId, 0u);

    add(QStringLiteral("v17"), QStringLiteral("张先生"), QStringLiteral("在吗"));
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(server.notifyCalls().at(1).replacesId, first.id) << "the same conversation replaces its notification";
    mirror->sync(); // nothing changed: nothing sent again
    add(QStringLiteral("v18"), QStringLiteral("李女士"), QStringLiteral("价格?"));
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(server.notifyCalls().at(2).replacesId, 0u);
    EXPECT_EQ(server.notifyCalls().size(), 3);
}

// "打开" opens that very conversation in the console; "忽略" only takes its row away.
TEST_F(ConversationNotificationsTest, ActionsReachTheRowOfTheirConversation) {
    add(QStringLiteral("v17"), QStringLiteral("张先生"), QStringLiteral("你好"));
    add(QStringLiteral("w5"), QStringLiteral("微信粉丝"), QStringLiteral("hi"));
    ASSERT_TRUE(waitForCalls(2));
    const uint visitorId = server.notifyCalls().at(0).id;
    const uint secondId = server.notifyCalls().at(1).id;

    // The "default" action removes the "v17" row, runs that conversation's open script with source
    // 1 and shows the main window once.
    server.invokeAction(visitorId, QStringLiteral("default"));
    ASSERT_TRUE(waitForEvents([&] { return panel.rows().size() == 1; }));
    EXPECT_EQ(panel.rows().at(0).id, QStringLiteral("w5"));
    EXPECT_TRUE(scripts.contains(ConversationPanel::openScript(QStringLiteral("v17"), 1)))
        << scripts.join(u' ').toStdString();
    EXPECT_EQ(windowShown, 1);

    scripts.clear();
    server.invokeAction(secondId, QStringLiteral("ignore"));
    ASSERT_TRUE(waitForEvents([&] { return panel.rows().empty(); }));
    // "ignore" runs only the clear-sound script and leaves the window count at 1, so no
    // conversation was opened.
    EXPECT_EQ(scripts, QStringList{AlertCenter::ClearSoundScript}) << "ignored: nothing opens";
    EXPECT_EQ(windowShown, 1);
}

// shown() counts the notifications the server still has open: removing a row and syncing closes
// its notification, switching the mirror off closes all of them, and an add after that makes no
// further Notify call.
TEST_F(ConversationNotificationsTest, RowsGoneOrSwitchedOffTakeTheirNotificationsAway) {
    add(QStringLiteral("v17"), QStringLiteral("张先生"), QStringLiteral("你好"));
    add(QStringLiteral("v18"), QStringLiteral("李女士"), QStringLiteral("价格?"));
    ASSERT_TRUE(waitForCalls(2));
    ASSERT_TRUE(waitForEvents([&] { return server.shown().size() == 2; }));

    // The page answered the first conversation elsewhere ("fankui").
    panel.removeByName(QStringLiteral("张先生"));
    mirror->sync();
    ASSERT_TRUE(waitForEvents([&] { return server.shown().size() == 1; }));

    mirror->setEnabled(false);
    ASSERT_TRUE(waitForEvents([&] { return server.shown().isEmpty(); }));
    add(QStringLiteral("v19"), QStringLiteral("王先生"), QStringLiteral("?"));
    EXPECT_EQ(server.notifyCalls().size(), 2) << "switched off: nothing shown";
}
