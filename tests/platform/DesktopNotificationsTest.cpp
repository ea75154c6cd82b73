// Alerts as desktop notifications, against a notification server that each
// test registers on a private session bus (a dbus-daemon of its own).

#include "platform/dbus/DesktopNotifications.h"

#include "EventWait.h"
#include "PrivateBus.h"
#include "RecordingNotificationServer.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace movari;

namespace {

using Options = RecordingNotificationServer::Options;

// Object path shared by the Notify calls, the client's signal matches and the forged impostor
// signal.
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// Same string as the bus name the Notify call is addressed to.
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// Counts bus signals as they reach a connection, whoever sent them. Signals
// reach the connection's receivers together and in order: once one is counted,
// the client has had it and everything before it.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    // Total of both signals delivered to the connection. Tests poll it until it reaches the number
    // they sent, which proves delivery of everything earlier.
    int count = 0;
public Q_SLOTS:
    // Receives ActionInvoked (id, action key). It is picked over its overload by the SLOT
    // signature given in countSignalsAtTheClient.
    void seen(uint, const QString&) { ++count; }
    // Receives NotificationClosed (id, reason).
    void seen(uint, uint) { ++count; }
};

// Log lines of the notifications' category, while one is alive.
class LogCapture {
public:
    // s_lines is static, so lines from an earlier capture are cleared first. The handler in place
    // is kept to restore later.
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::take);
    }
    // Puts the earlier handler back. The captured lines stay in s_lines until the next capture
    // clears them.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Substring match: any captured line containing part counts once.
    int count(const QString& part) const {
        return int(std::count_if(s_lines.cbegin(), s_lines.cend(), [&](const QString& l) { return l.contains(part); }));
    }

private:
    // Messages of other categories, or without a category, are not stored and not passed on while
    // a capture is alive.
    static void take(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category && QByteArray(context.category) == "movari.platform.notifications")
            s_lines.append(text);
    }
    // Static because the installed handler is a plain function with no object to reach.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Each test gets its own bus. Servers and clients are owned by the fixture's lists, so the raw
// pointers the helpers return stay valid until the lists are cleared.
class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A bus that starts no services: a notification daemon installed on
        // the machine never answers in the server's place.
        const QString whyNot = m_bus.start();
        // Without a dbus-daemon of its own the test is skipped rather than failed.
        if (!whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        // Kept so every server the test starts joins the same bus.
        m_address = m_bus.address();
    }

    // Clients are destroyed before servers, so each DesktopNotifications goes away while its
    // server is still on the bus.
    void TearDown() override {
        m_notifications.clear();
        m_servers.clear();
    }

    // A connection of its own to the test bus.
    QDBusConnection connect(const QString& /*role*/) { return m_bus.connect(); }

    RecordingNotificationServer* startServer(const Options& options = {}) {
        // Static, so the tag keeps counting across all tests of the run: server1, server2 and so
        // on.
        static int serial = 0;
        auto server = std::make_shared<RecordingNotificationServer>(options);
        const QString whyNot = server->start(m_address, QStringLiteral("server") + QString::number(++serial));
        // EXPECT rather than ASSERT because the helper returns a value; a failed start is recorded
        // and the server is still returned.
        EXPECT_EQ(whyNot, QString());
        m_servers << server;
        return server.get();
    }

    // The client's notifications, constructed on a connection of their own.
    DesktopNotifications* makeNotifications(const NotificationApp& app = {}) {
        // Each call replaces m_clientBus. countSignalsAtTheClient therefore watches the connection
        // of the latest client.
        m_clientBus = connect(QStringLiteral("client"));
        auto made = std::make_shared<DesktopNotifications>(m_clientBus, app);
        m_notifications << made;
        return made.get();
    }

    // Constructed and waited for until the server's first answers are in.
    DesktopNotifications* readyNotifications(const NotificationApp& app = {}) {
        // On a 5 s timeout only the expectation fails; the client is returned anyway.
        DesktopNotifications* made = makeNotifications(app);
        // The spy is attached after construction. This relies on the first availabilityChanged
        // coming from the event loop that wait() runs, not from the constructor.
        QSignalSpy told(made, &DesktopNotifications::availabilityChanged);
        EXPECT_TRUE(told.wait(5000));
        return made;
    }

    // True once the server has recorded at least count Notify calls, from any sender.
    static bool waitForCalls(RecordingNotificationServer* server, int count) {
        return waitForEvents([&] { return server->notifyCalls().size() >= count; });
    }

    // Another program's notification on the server; its id.
    uint otherProgramsNotification(RecordingNotificationServer* server) {
        // Made once per test and reused. It is a separate sender from the client and is also used
        // to forge signals.
        if (!m_other.isConnected())
            m_other = connect(QStringLiteral("other-program"));
        // Arguments in Notify's order: app name, replaces id 0 (a new notification), icon,
        // summary, body, actions, hints, and timeout -1.
        QDBusMessage notify = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), Path,
                                                             Interface, QStringLiteral("Notify"));
        notify << QStringLiteral("other") << 0u << QString() << QStringLiteral("other") << QString() << QStringList()
               << QVariantMap() << -1;
        // Counted first, so the wait is for this call's record and not an earlier one.
        const int before = int(server->notifyCalls().size());
        // The reply is not read; the id is taken from the server's record instead.
        m_other.asyncCall(notify);
        EXPECT_TRUE(waitForCalls(server, before + 1));
        // The newest record is taken as this call's, which holds only while no other Notify
        // arrives meanwhile.
        return server->notifyCalls().constLast().id;
    }

    // Counts ActionInvoked and NotificationClosed as they reach the client's connection, whoever sent them.
    void countSignalsAtTheClient() {
        // An empty service matches any sender. The other program's signals and the impostor's are
        // counted too, unlike what the client itself acts on.
        ASSERT_TRUE(m_clientBus.connect(QString(), Path, Interface, QStringLiteral("ActionInvoked"), &m_atClient,
                                        SLOT(seen(uint, QString))));
        ASSERT_TRUE(m_clientBus.connect(QString(), Path, Interface, QStringLiteral("NotificationClosed"), &m_atClient,
                                        SLOT(seen(uint, uint))));
    }

    // Declared first, so destroyed last, after the connections, servers and clients.
    PrivateBus m_bus;
    // Unconnected until makeNotifications assigns the client's connection.
    QDBusConnection m_clientBus{QString()};
    // Unconnected until otherProgramsNotification first needs it.
    QDBusConnection m_other{QString()};
    SignalCounter m_atClient;
    QString m_address;
    // Owners of what startServer and makeNotifications hand out as raw pointers.
    QList<std::shared_ptr<RecordingNotificationServer>> m_servers;
    QList<std::shared_ptr<DesktopNotifications>> m_notifications;
};

// What reaches the server ----------------------------------------------------------------------------------------

TEST_F(DesktopNotificationsTest, AlertsReachTheServerAsItsCapabilitiesAllow) {
    // One server setup: the capabilities it advertises and the body, actions and urgency byte it
    // should then receive.
    struct Case {
        const char* name;
        QStringList capabilities;
        DesktopNotifications::Urgency urgency;
        QString body;
        QStringList actions;
        uchar urgencyByte;
    };
    // Traced: with body-markup, "a<b>&c\r\n" arrives as "a&lt;b&gt;&amp;c\n". Without it, only the
    // CRLF becomes LF.
    const QString text = QStringLiteral("李女士: a<b>&c\r\n北京");
    // Flattened key and label pairs: OpenAction goes as "default" and IgnoreAction as "ignore".
    const QStringList bothActions{QStringLiteral("default"), QStringLiteral("打开"), QStringLiteral("ignore"),
                                  QStringLiteral("忽略")};
    // Normal is expected as byte 1 and Critical as byte 2. A server without the actions capability
    // gets an empty action list even though two were asked.
    const QList<Case> cases{
        {"markup and actions",
         {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")},
         DesktopNotifications::Urgency::Normal,
         QStringLiteral("李女士: a&lt;b&gt;&amp;c\n北京"),
         bothActions,
         1},
        {"plain text, a call",
         {QStringLiteral("actions"), QStringLiteral("body")},
         DesktopNotifications::Urgency::Critical,
         QStringLiteral("李女士: a<b>&c\n北京"),
         bothActions,
         2},
        {"no actions",
         {QStringLiteral("body"), QStringLiteral("body-markup")},
         DesktopNotifications::Urgency::Normal,
         QStringLiteral("李女士: a&lt;b&gt;&amp;c\n北京"),
         {},
         1},
    };
    // Fields land as follows: the first as the app name, the second as the desktop-entry hint, the
    // third as the icon.
    const NotificationApp app{QStringLiteral("MOVARI"), QStringLiteral("io.movari.Client"),
                              QStringLiteral("movari-alert")};
    // Each case has its own server and client, both cleared at the end of the iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.capabilities = c.capabilities;
        RecordingNotificationServer* server = startServer(options);
        // Asked before the server's first answers: the alert waits for them.
        DesktopNotifications* notifications = makeNotifications(app);
        // Key, summary, body, actions, urgency. The key is not sent; it only groups alerts for
        // replacing and closing.
        notifications->show(QStringLiteral("visitor-7"), QStringLiteral("新消息"), text,
                            {DesktopNotifications::OpenAction, DesktopNotifications::IgnoreAction}, c.urgency);
        // The recorded call means the capabilities were read first, since its body and actions
        // already follow them.
        ASSERT_TRUE(waitForCalls(server, 1));
        EXPECT_TRUE(notifications->available());
        EXPECT_EQ(notifications->capabilities(), c.capabilities);

        const RecordingNotificationServer::NotifyCall& call = server->notifyCalls().first();
        EXPECT_EQ(call.appName, QStringLiteral("MOVARI"));
        EXPECT_EQ(call.appIcon, QStringLiteral("movari-alert"));
        // The first alert of a key replaces nothing.
        EXPECT_EQ(call.replacesId, 0u);
        EXPECT_EQ(call.summary, QStringLiteral("新消息"));
        EXPECT_EQ(call.body, c.body);
        EXPECT_EQ(call.actions, c.actions);
        EXPECT_EQ(call.expireTimeout, -1);
        // The urgency goes as a byte: servers read no other type.
        const QVariant urgency = call.hints.value(QStringLiteral("urgency"));
        // Sent as a byte, not an int, which a server reading only bytes would ignore.
        EXPECT_EQ(urgency.metaType().id(), QMetaType::UChar);
        EXPECT_EQ(urgency.value<uchar>(), c.urgencyByte);
        EXPECT_EQ(call.hints.value(QStringLiteral("category")).toString(), QStringLiteral("im.received"));
        EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("io.movari.Client"));
        // One GetCapabilities call so far.
        EXPECT_EQ(server->capabilityCalls(), 1);

        // The capabilities are read once: a second alert does not ask again.
        notifications->show(QStringLiteral("visitor-8"), QStringLiteral("新访客"), QString());
        ASSERT_TRUE(waitForCalls(server, 2));
        EXPECT_EQ(server->capabilityCalls(), 1);

        // Destroys this case's client, then its server, so the next case starts on a bus without
        // them.
        m_notifications.clear();
        m_servers.clear();
    }
}

// Replacing ------------------------------------------------------------------------------------------------------

TEST_F(DesktopNotificationsTest, ALaterAlertOfTheSameKeyReplacesTheEarlierOne) {
    // A server with default options, which advertises actions per the no-server test below.
    RecordingNotificationServer* server = startServer();
    DesktopNotifications* notifications = readyNotifications();
    ASSERT_TRUE(notifications->available());

    // visitor-1 shows twice and visitor-2 once, so three Notify calls but two notifications on the
    // server.
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("新消息"), QStringLiteral("你好"));
    ASSERT_TRUE(waitForCalls(server, 1));
    // The id the server gave visitor-1's first alert; the second is expected to carry it as
    // replacesId.
    const uint first = server->notifyCalls().at(0).id;
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("新消息 (2)"), QStringLiteral("在吗"));
    notifications->show(QStringLiteral("visitor-2"), QStringLiteral("新访客"), QStringLiteral("上海"));
    ASSERT_TRUE(waitForCalls(server, 3));

    // The replacement may go after the other key's alert: it waits for the first reply.
    const auto call = [&](const QString& summary) {
        // Looked up by summary because the arrival order is not fixed. A missing summary yields an
        // empty NotifyCall, which fails the checks.
        for (const auto& c : server->notifyCalls()) {
            if (c.summary == summary)
                return c;
        }
        return RecordingNotificationServer::NotifyCall{};
    };
    EXPECT_EQ(call(QStringLiteral("新消息 (2)")).replacesId, first);
    // Replacing keeps the id, so the key still maps to it for later closes and signals.
    EXPECT_EQ(call(QStringLiteral("新消息 (2)")).id, first);
    EXPECT_EQ(call(QStringLiteral("新访客")).replacesId, 0u);
    EXPECT_NE(call(QStringLiteral("新访客")).id, first);
    // The replaced notification counts once.
    EXPECT_EQ(server->shown().size(), 2);
    EXPECT_EQ(server->shown().value(first), QStringLiteral("新消息 (2)"));
}

TEST_F(DesktopNotificationsTest, AlertsOfAKeyWhoseReplyIsUnderWayWaitForItsId) {
    Options options;
    // The server withholds Notify replies until releaseReplies(), so the client has no id yet.
    options.holdReplies = true;
    RecordingNotificationServer* server = startServer(options);
    DesktopNotifications* notifications = readyNotifications();

    // Three alerts before the first reply: the last replaces the first, the middle one is never shown.
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("1"), QString());
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("2"), QString());
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("3"), QString());
    // One held reply means only the first alert was sent; the later ones for the key wait for its
    // id.
    ASSERT_TRUE(waitForEvents([&] { return server->heldReplies() == 1; }));
    server->releaseReplies();
    // Traced: alert "1" goes at once. "2" is superseded by "3" while waiting, so after release
    // only "3" follows, as a replacement of "1".
    ASSERT_TRUE(waitForCalls(server, 2));

    ASSERT_EQ(server->notifyCalls().size(), 2);
    EXPECT_EQ(server->notifyCalls().at(1).replacesId, server->notifyCalls().at(0).id);
    EXPECT_EQ(server->notifyCalls().at(1).summary, QStringLiteral("3"));
    EXPECT_EQ(server->shown().size(), 1);
}

TEST_F(DesktopNotificationsTest, AKeyClosedWhileItsReplyIsUnderWayIsClosedOnTheReply) {
    Options options;
    options.holdReplies = true;
    RecordingNotificationServer* server = startServer(options);
    DesktopNotifications* notifications = readyNotifications();
    QSignalSpy closed(notifications, &DesktopNotifications::closed);

    notifications->show(QStringLiteral("call-3"), QStringLiteral("新电话"), QString(), {},
                        DesktopNotifications::Urgency::Critical);
    ASSERT_TRUE(waitForEvents([&] { return server->heldReplies() == 1; }));
    // Asked while the id is still unknown; CloseNotification goes out once the reply brings it.
    notifications->close(QStringLiteral("call-3"));
    server->releaseReplies();

    ASSERT_TRUE(waitForEvents([&] { return closed.size() == 1; }));
    // Exactly one CloseNotification, for the id of the only Notify.
    EXPECT_EQ(server->closeCalls(), QList<uint>{server->notifyCalls().at(0).id});
    EXPECT_TRUE(server->shown().isEmpty());
    EXPECT_EQ(closed.at(0).at(0).toString(), QStringLiteral("call-3"));
    // The close is reported under the key as the client's own.
    EXPECT_EQ(closed.at(0).at(1).toUInt(), uint(DesktopNotifications::ClosedByClient));
}

// The server's signals -------------------------------------------------------------------------------------------

TEST_F(DesktopNotificationsTest, ActionsComeBackByKeyAndOthersAreIgnored) {
    RecordingNotificationServer* server = startServer();
    DesktopNotifications* notifications = readyNotifications();
    QSignalSpy invoked(notifications, &DesktopNotifications::actionInvoked);
    // activationToken comes separately from actionInvoked, and both are keyed.
    QSignalSpy tokens(notifications, &DesktopNotifications::activationToken);
    QSignalSpy closed(notifications, &DesktopNotifications::closed);
    countSignalsAtTheClient();

    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("one"), QString(),
                        {DesktopNotifications::OpenAction, DesktopNotifications::IgnoreAction});
    notifications->show(QStringLiteral("visitor-2"), QStringLiteral("two"), QString(),
                        {DesktopNotifications::OpenAction, DesktopNotifications::IgnoreAction});
    ASSERT_TRUE(waitForCalls(server, 2));
    // Another program's notification, shown through the other connection.
    const uint foreign = otherProgramsNotification(server);
    // Reverse lookup by summary gives our second notification's id.
    const uint second = server->shown().key(QStringLiteral("two"));
    ASSERT_NE(second, 0u);

    // Another program's notification clicked, and the same signal for ours from
    // a program that does not own the server's name.
    server->invokeAction(foreign, QStringLiteral("default"));
    // Same path, interface and arguments as a real click, but sent by a connection that does not
    // own the server's name; the client must drop it.
    QDBusMessage impostor = QDBusMessage::createSignal(Path, Interface, QStringLiteral("ActionInvoked"));
    impostor << second << QStringLiteral("default");
    m_other.send(impostor);
    // Then ours, with an activation token.
    server->invokeAction(second, QStringLiteral("ignore"), QStringLiteral("token-42"));

    // Foreign click, its closing, the impostor's, our click and its closing.
    ASSERT_TRUE(waitForEvents([&] { return m_atClient.count == 5; }));
    // Only our click got through: the foreign id matches no key, and the impostor's sender is not
    // the server.
    ASSERT_EQ(invoked.size(), 1);
    EXPECT_EQ(invoked.at(0).at(0).toString(), QStringLiteral("visitor-2"));
    EXPECT_EQ(invoked.at(0).at(1).toString(), QStringLiteral("ignore"));
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens.at(0).at(0).toString(), QStringLiteral("visitor-2"));
    EXPECT_EQ(tokens.at(0).at(1).toString(), QStringLiteral("token-42"));
    // The server closed it after the click.
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.at(0).at(0).toString(), QStringLiteral("visitor-2"));
    // The server's closing after the click arrives as a dismissal by the user.
    EXPECT_EQ(closed.at(0).at(1).toUInt(), uint(DesktopNotifications::DismissedByUser));
}

TEST_F(DesktopNotificationsTest, ClosingsComeBackByKey) {
    RecordingNotificationServer* server = startServer();
    DesktopNotifications* notifications = readyNotifications();
    QSignalSpy closed(notifications, &DesktopNotifications::closed);
    countSignalsAtTheClient();
    for (const QString& key : {QStringLiteral("visitor-1"), QStringLiteral("visitor-2"), QStringLiteral("visitor-3"),
                               QStringLiteral("visitor-4")})
        notifications->show(key, key, QString());
    // Four keys, four notifications.
    ASSERT_TRUE(waitForCalls(server, 4));
    // Another program's notification expires: not ours. Once that has reached
    // the client, so have the replies with our ids.
    server->expire(otherProgramsNotification(server));
    // The foreign expiry reaching the client proves the four earlier Notify replies did too, so
    // our ids are known by now.
    ASSERT_TRUE(waitForEvents([&] { return m_atClient.count == 1; }));
    EXPECT_TRUE(closed.isEmpty());

    notifications->close(QStringLiteral("visitor-1"));
    // Closing by key both calls CloseNotification and reports the closing.
    ASSERT_TRUE(waitForEvents([&] { return closed.size() == 1; }));
    EXPECT_EQ(server->closeCalls(), QList<uint>{server->notifyCalls().at(0).id});
    EXPECT_EQ(closed.at(0).at(0).toString(), QStringLiteral("visitor-1"));
    EXPECT_EQ(closed.at(0).at(1).toUInt(), uint(DesktopNotifications::ClosedByClient));

    // Expired by the server: reported with Expired, not as the client's own.
    server->expire(server->shown().key(QStringLiteral("visitor-2")));
    ASSERT_TRUE(waitForEvents([&] { return closed.size() == 2; }));
    EXPECT_EQ(closed.at(1).at(0).toString(), QStringLiteral("visitor-2"));
    EXPECT_EQ(closed.at(1).at(1).toUInt(), uint(DesktopNotifications::Expired));

    // A key shown again after its notification expired gets a new one.
    notifications->show(QStringLiteral("visitor-2"), QStringLiteral("visitor-2 again"), QString());
    // The expired key forgot its id, so this is a new notification, not a replacement.
    ASSERT_TRUE(waitForCalls(server, 6));
    EXPECT_EQ(server->notifyCalls().at(5).replacesId, 0u);

    // Closing all of them, that one too (its reply may still be under way).
    notifications->closeAll();
    // Traced: visitor-1 and visitor-2's first closing make two. closeAll then closes the new
    // visitor-2, visitor-3 and visitor-4, giving five.
    ASSERT_TRUE(waitForEvents([&] { return closed.size() == 5; }));
    EXPECT_TRUE(server->shown().isEmpty());
    QStringList keys;
    for (int i = 2; i < 5; ++i) {
        keys << closed.at(i).at(0).toString();
        EXPECT_EQ(closed.at(i).at(1).toUInt(), uint(DesktopNotifications::ClosedByClient));
    }
    // Sorted because closeAll reports the keys in no fixed order.
    keys.sort();
    EXPECT_EQ(keys,
              (QStringList{QStringLiteral("visitor-2"), QStringLiteral("visitor-3"), QStringLiteral("visitor-4")}));
}

// Without a server -----------------------------------------------------------------------------------------------

TEST_F(DesktopNotificationsTest, WithoutAServerNothingIsShownUntilOneComes) {
    // No server owns the name yet.
    DesktopNotifications* notifications = makeNotifications();
    QSignalSpy availability(notifications, &DesktopNotifications::availabilityChanged);
    // Asked before the first answer. With no server, it is never sent.
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("early"), QString());
    ASSERT_TRUE(availability.wait(5000));
    // The first report says no server is present, and no capabilities were read.
    EXPECT_FALSE(availability.at(0).at(0).toBool());
    EXPECT_FALSE(notifications->available());
    EXPECT_TRUE(notifications->capabilities().isEmpty());
    // Dropped while unavailable: the later server records only "later".
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("none"), QString());
    notifications->close(QStringLiteral("visitor-1"));

    // A server that comes later is read and used; what was asked before it came is not replayed.
    RecordingNotificationServer* server = startServer();
    // The server's arrival is noticed without any action from the client and reported as
    // available.
    ASSERT_TRUE(waitForEvents([&] { return availability.size() == 2; }));
    EXPECT_TRUE(availability.at(1).at(0).toBool());
    EXPECT_TRUE(notifications->capabilities().contains(QStringLiteral("actions")));
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("later"), QString());
    ASSERT_TRUE(waitForCalls(server, 1));
    EXPECT_EQ(server->notifyCalls().at(0).summary, QStringLiteral("later"));

    // The server leaves: its notifications went with it.
    QSignalSpy closed(notifications, &DesktopNotifications::closed);
    // Leaving the bus ends availability. The one key still shown is reported closed with
    // Undefined, since no server signal said why.
    server->stop();
    ASSERT_TRUE(waitForEvents([&] { return availability.size() == 3; }));
    EXPECT_FALSE(availability.at(2).at(0).toBool());
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.at(0).at(0).toString(), QStringLiteral("visitor-1"));
    EXPECT_EQ(closed.at(0).at(1).toUInt(), uint(DesktopNotifications::Undefined));
}

TEST_F(DesktopNotificationsTest, WithoutABusNothingIsAsked) {
    // A named but never connected connection: nothing is sent, and no availability change follows
    // from showing or closing.
    DesktopNotifications notifications(QDBusConnection(QStringLiteral("never-connected")), NotificationApp{});
    EXPECT_FALSE(notifications.available());
    notifications.show(QStringLiteral("visitor-1"), QStringLiteral("新消息"), QString());
    notifications.close(QStringLiteral("visitor-1"));
    EXPECT_FALSE(notifications.available());
}

// Do-not-disturb -------------------------------------------------------------------------------------------------

TEST_F(DesktopNotificationsTest, TheDesktopsDoNotDisturbHoldsAlertsBack) {
    // Captures the client's log lines to count "held back" reports.
    LogCapture log;
    Options options;
    // The server exposes an Inhibited property, set from the start.
    options.inhibitedProperty = true;
    options.inhibited = true;
    RecordingNotificationServer* server = startServer(options);
    DesktopNotifications* notifications = makeNotifications();
    QSignalSpy suppressedChanged(notifications, &DesktopNotifications::suppressedChanged);
    // Asked before the property was read: held back all the same.
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("early"), QString());
    // Made after the early show; the wait is for the first answers, including the property.
    QSignalSpy availability(notifications, &DesktopNotifications::availabilityChanged);
    ASSERT_TRUE(availability.wait(5000));
    EXPECT_TRUE(notifications->suppressed());
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("held"), QString());
    notifications->show(QStringLiteral("visitor-2"), QStringLiteral("held"), QString());
    // Traced: "early" and two "held" alerts in one quiet spell give a single log line.
    EXPECT_EQ(log.count(QStringLiteral("held back")), 1);

    // The change reaches the client through the property's change signal, without a new show.
    server->setInhibited(false);
    ASSERT_TRUE(waitForEvents([&] { return !notifications->suppressed(); }));
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("shown"), QString());
    // Alerts held back would have gone before it.
    ASSERT_TRUE(waitForCalls(server, 1));
    EXPECT_EQ(server->notifyCalls().at(0).summary, QStringLiteral("shown"));

    server->setInhibited(true);
    ASSERT_TRUE(waitForEvents([&] { return notifications->suppressed(); }));
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("held again"), QString());
    notifications->show(QStringLiteral("visitor-3"), QStringLiteral("held again"), QString());
    // Told again once for the new quiet spell.
    EXPECT_EQ(log.count(QStringLiteral("held back")), 2);
    // The two "held again" alerts of the second spell add one line, so two in all.
    EXPECT_EQ(suppressedChanged.size(), 3); // on (read), off, on

    server->setInhibited(false);
    ASSERT_TRUE(waitForEvents([&] { return !notifications->suppressed(); }));
    notifications->show(QStringLiteral("visitor-4"), QStringLiteral("after"), QString());
    ASSERT_TRUE(waitForCalls(server, 2));
    EXPECT_EQ(server->notifyCalls().at(1).summary, QStringLiteral("after"));
}

TEST_F(DesktopNotificationsTest, TheClientsOwnSwitchHoldsAlertsBack) {
    // Without the property, only setSuppressed can hold alerts back.
    RecordingNotificationServer* server = startServer(); // no Inhibited property, as on most desktops
    DesktopNotifications* notifications = readyNotifications();
    EXPECT_FALSE(notifications->suppressed());
    QSignalSpy suppressedChanged(notifications, &DesktopNotifications::suppressedChanged);

    // Takes effect at once, with no bus round trip.
    notifications->setSuppressed(true);
    EXPECT_TRUE(notifications->suppressed());
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("held"), QString());
    notifications->setSuppressed(false);
    notifications->show(QStringLiteral("visitor-1"), QStringLiteral("shown"), QString());
    // Alerts held back would have gone before it.
    ASSERT_TRUE(waitForCalls(server, 1));
    EXPECT_EQ(server->notifyCalls().at(0).summary, QStringLiteral("shown"));
    // One change for on and one for off.
    EXPECT_EQ(suppressedChanged.size(), 2);
}

} // namespace

#include "DesktopNotificationsTest.moc"
