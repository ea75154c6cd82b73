// The hot key held through the GlobalShortcuts portal, against a stand-in
// portal on a private session bus: what is asked for, presses, each way the
// desktop refuses or takes the key back, letting go, and signals from strangers.

#include "PortalTestSupport.h"
#include "PrivateBus.h"

#include "EventWait.h"
#include "platform/portal/PortalGlobalShortcut.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <memory>

using movari::GlobalShortcut;
using movari::PortalGlobalShortcut;
using GrabResult = GlobalShortcut::GrabResult;

namespace {

// Lets a signal that may still come be delivered before "nothing happened" is checked.
void settle(int ms = 200) {
    waitForEvents([] { return false; }, ms);
}

class PortalGlobalShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString why = m_bus.start();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_connection = m_bus.connect();
        ASSERT_TRUE(m_connection.isConnected());
    }

    void startPortal(const QString& answer) {
        const QString why = m_standIn.start(m_bus.address(), {QStringLiteral("--answer"), answer});
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    std::unique_ptr<PortalGlobalShortcut> makeShortcut(int timeoutMs = 5000) {
        auto shortcut = std::make_unique<PortalGlobalShortcut>(m_connection);
        shortcut->setTimeout(timeoutMs);
        shortcut->setPressedHandler([this] { ++m_presses; });
        shortcut->setLostHandler([this, raw = shortcut.get()] {
            ++m_losses;
            m_heldWhenLost = raw->heldKey();
        });
        return shortcut;
    }

    // Grabs F<number> and waits until the portal bound it.
    void grabBound(PortalGlobalShortcut& shortcut, int number) {
        ASSERT_EQ(shortcut.grabFunctionKey(number), GrabResult::Grabbed);
        ASSERT_TRUE(waitForEvents([&] { return shortcut.bound() || m_losses > 0; }))
            << lines().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(shortcut.bound()) << lines().join(QLatin1Char('|')).toStdString();
    }

    QStringList lines() { return m_standIn.lines(); }

    QStringList linesStarting(const QString& prefix) {
        QStringList found;
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                found << line;
        return found;
    }

    bool waitForLines(const QString& prefix, int count, int ms = 5000) {
        return waitForEvents([&] { return linesStarting(prefix).size() >= count; }, ms);
    }

    // The sessions the portal created, in order.
    QStringList sessions() {
        QStringList paths;
        for (const QString& line : linesStarting(QStringLiteral("session ")))
            paths << line.section(QLatin1Char(' '), 1, 1);
        return paths;
    }

    // The portal presses the key (on the given session, else the live one) and
    // the shortcut's connection has received everything it sent by then.
    void pressAtPortal(const QString& session = QString()) {
        const int before = linesStarting(QStringLiteral("activated ")).size();
        m_standIn.tell(session.isEmpty() ? QByteArray("press") : "press " + session.toUtf8());
        ASSERT_TRUE(waitForLines(QStringLiteral("activated "), before + 1))
            << lines().join(QLatin1Char('|')).toStdString();
        syncWithPortal();
    }

    // A call to the portal on the shortcut's connection: its answer is read after
    // every signal the portal sent before, which the events then deliver.
    void syncWithPortal() {
        QDBusMessage get =
            QDBusMessage::createMethodCall(PortalGlobalShortcut::Service, PortalGlobalShortcut::ObjectPath,
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << PortalGlobalShortcut::Interface << QStringLiteral("version");
        m_connection.call(get, QDBus::Block, 5000);
        settle(100);
    }

    PrivateBus m_bus;
    QDBusConnection m_connection{QString()};
    StandInPortal m_standIn{QStringLiteral(MOVARI_STANDIN_SHORTCUTS_PORTAL)};
    int m_presses = 0;
    int m_losses = 0;
    int m_heldWhenLost = -1;
};

class ShortcutPortalKeyTest : public PortalGlobalShortcutTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShortcutPortalKeyTest, AsksForTheKeyAndEachPressArrivesOnce) {
    const int number = GetParam();
    startPortal(QStringLiteral("bind"));
    EXPECT_TRUE(PortalGlobalShortcut::available(m_connection));
    auto shortcut = makeShortcut();
    // Held at once, while the desktop is still asked.
    ASSERT_EQ(shortcut->grabFunctionKey(number), GrabResult::Grabbed);
    EXPECT_EQ(shortcut->heldKey(), number);
    EXPECT_FALSE(shortcut->bound());
    ASSERT_TRUE(waitForEvents([&] { return shortcut->bound() || m_losses > 0; }))
        << lines().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(shortcut->bound()) << lines().join(QLatin1Char('|')).toStdString();

    const QStringList binds = linesStarting(QStringLiteral("bind "));
    ASSERT_EQ(binds.size(), 1) << lines().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(sessions().size(), 1);
    // No parent window: the client's window may be hidden.
    EXPECT_TRUE(binds[0].startsWith(
        QStringLiteral("bind session=%1 id=movari-hotkey trigger=F%2 description=打开主窗体 parent=\"\" token=")
            .arg(sessions()[0])
            .arg(number)))
        << binds[0].toStdString();

    // The portal sends Activated and Deactivated: one press.
    ASSERT_NO_FATAL_FAILURE(pressAtPortal());
    EXPECT_EQ(m_presses, 1);
    ASSERT_NO_FATAL_FAILURE(pressAtPortal());
    EXPECT_EQ(m_presses, 2);
    EXPECT_EQ(m_losses, 0);
    EXPECT_EQ(shortcut->heldKey(), number);
}

INSTANTIATE_TEST_SUITE_P(Keys, ShortcutPortalKeyTest, ::testing::Values(1, 8, 12),
                         [](const auto& info) { return "F" + std::to_string(info.param); });

struct RefusalCase {
    const char* name;
    const char* answer;
    // The binding was still waited for: its request is closed too.
    bool requestOpen;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortcutPortalRefusalTest : public PortalGlobalShortcutTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ShortcutPortalRefusalTest, DropsTheKeyTellsTheHolderOnceAndClosesTheSession) {
    startPortal(QString::fromLatin1(GetParam().answer));
    auto shortcut = makeShortcut(400);
    ASSERT_EQ(shortcut->grabFunctionKey(8), GrabResult::Grabbed);
    EXPECT_EQ(shortcut->heldKey(), 8);
    ASSERT_TRUE(waitForEvents([&] { return m_losses > 0; })) << lines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_heldWhenLost, 0);
    EXPECT_EQ(shortcut->heldKey(), 0);
    EXPECT_FALSE(shortcut->bound());
    ASSERT_EQ(sessions().size(), 1);
    EXPECT_TRUE(m_standIn.waitForLine(QStringLiteral("close-session ") + sessions()[0]))
        << lines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_standIn.waitForLine(QStringLiteral("close-request "), GetParam().requestOpen ? 5000 : 300),
              GetParam().requestOpen)
        << lines().join(QLatin1Char('|')).toStdString();
    settle(600); // past another timeout
    EXPECT_EQ(m_losses, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, ShortcutPortalRefusalTest,
                         ::testing::Values(RefusalCase{"Refused", "refuse", false},
                                           RefusalCase{"Cancelled", "cancel", false},
                                           RefusalCase{"OtherShortcutsBound", "omit", false},
                                           RefusalCase{"NoAnswerInTime", "never", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TakeBackCase {
    const char* name;
    // true: the portal closes the session; false: the portal leaves the bus.
    bool closeSession;
    GrabResult nextGrab;
};

void PrintTo(const TakeBackCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortcutPortalTakeBackTest : public PortalGlobalShortcutTest,
                                   public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(ShortcutPortalTakeBackTest, DropsTheKeyAndTellsTheHolder) {
    startPortal(QStringLiteral("bind"));
    auto shortcut = makeShortcut();
    ASSERT_NO_FATAL_FAILURE(grabBound(*shortcut, 8));
    if (GetParam().closeSession)
        m_standIn.tell("close");
    else
        m_standIn.kill();
    ASSERT_TRUE(waitForEvents([&] { return m_losses > 0; })) << lines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_heldWhenLost, 0);
    EXPECT_EQ(shortcut->heldKey(), 0);
    EXPECT_FALSE(shortcut->bound());
    // A closed session is not closed again.
    settle();
    EXPECT_TRUE(linesStarting(QStringLiteral("close-session ")).isEmpty())
        << lines().join(QLatin1Char('|')).toStdString();
    // A key can be held again as long as there is a portal.
    EXPECT_EQ(shortcut->grabFunctionKey(9), GetParam().nextGrab);
    EXPECT_EQ(m_losses, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, ShortcutPortalTakeBackTest,
                         ::testing::Values(TakeBackCase{"SessionClosed", true, GrabResult::Grabbed},
                                           TakeBackCase{"PortalLeft", false, GrabResult::Unavailable}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalGlobalShortcutTest, GrabbingAnotherKeyClosesTheFirstSessionAndBindsInANewOne) {
    startPortal(QStringLiteral("bind"));
    auto shortcut = makeShortcut();
    ASSERT_NO_FATAL_FAILURE(grabBound(*shortcut, 8));
    ASSERT_EQ(sessions().size(), 1);
    const QString first = sessions()[0];

    ASSERT_EQ(shortcut->grabFunctionKey(9), GrabResult::Grabbed);
    EXPECT_EQ(shortcut->heldKey(), 9);
    EXPECT_TRUE(m_standIn.waitForLine(QStringLiteral("close-session ") + first))
        << lines().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitForEvents([&] { return shortcut->bound(); })) << lines().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(sessions().size(), 2);
    const QString second = sessions()[1];
    EXPECT_NE(second, first);
    const QStringList binds = linesStarting(QStringLiteral("bind "));
    ASSERT_EQ(binds.size(), 2);
    EXPECT_TRUE(binds[1].startsWith(QStringLiteral("bind session=%1 id=movari-hotkey trigger=F9 ").arg(second)))
        << binds[1].toStdString();

    // A press of the first session still on its way is not the new key's.
    ASSERT_NO_FATAL_FAILURE(pressAtPortal(first));
    EXPECT_EQ(m_presses, 0);
    ASSERT_NO_FATAL_FAILURE(pressAtPortal());
    EXPECT_EQ(m_presses, 1);
    EXPECT_EQ(m_losses, 0);
}

struct ReleaseCase {
    const char* name;
    const char* answer;
    bool bound; // released after the portal bound the key, else while it is being bound
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortcutPortalReleaseTest : public PortalGlobalShortcutTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ShortcutPortalReleaseTest, ClosesTheSessionAndLaterSignalsDoNothing) {
    startPortal(QString::fromLatin1(GetParam().answer));
    auto shortcut = makeShortcut(400);
    if (GetParam().bound) {
        ASSERT_NO_FATAL_FAILURE(grabBound(*shortcut, 8));
    } else {
        ASSERT_EQ(shortcut->grabFunctionKey(8), GrabResult::Grabbed);
        ASSERT_TRUE(m_standIn.waitForLine(QStringLiteral("bind ")));
    }
    ASSERT_EQ(sessions().size(), 1);
    const QString session = sessions()[0];

    shortcut->release();
    EXPECT_EQ(shortcut->heldKey(), 0);
    EXPECT_TRUE(m_standIn.waitForLine(QStringLiteral("close-session ") + session))
        << lines().join(QLatin1Char('|')).toStdString();
    if (GetParam().bound) {
        ASSERT_NO_FATAL_FAILURE(pressAtPortal(session)); // a press on its way when the session closed
    } else {
        EXPECT_TRUE(m_standIn.waitForLine(QStringLiteral("close-request ")))
            << lines().join(QLatin1Char('|')).toStdString();
    }
    settle(600); // past the timeout: letting go is not losing
    EXPECT_EQ(m_presses, 0);
    EXPECT_EQ(m_losses, 0);
}

INSTANTIATE_TEST_SUITE_P(When, ShortcutPortalReleaseTest,
                         ::testing::Values(ReleaseCase{"Bound", "bind", true},
                                           ReleaseCase{"WhileBinding", "never", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StrangerCase {
    const char* name;
    const char* member; // Activated on the portal's path, or Closed on the session's
    bool targeted;      // sent to the shortcut's connection, else to everyone
};

void PrintTo(const StrangerCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortcutPortalStrangerTest : public PortalGlobalShortcutTest,
                                   public ::testing::WithParamInterface<StrangerCase> {};

TEST_P(ShortcutPortalStrangerTest, SignalsFromAnotherConnectionDoNothing) {
    startPortal(QStringLiteral("bind"));
    auto shortcut = makeShortcut();
    ASSERT_NO_FATAL_FAILURE(grabBound(*shortcut, 8));
    ASSERT_EQ(sessions().size(), 1);
    const QString session = sessions()[0];

    // Everything as the portal would send it, but from another connection.
    QDBusConnection stranger = m_bus.connect();
    ASSERT_TRUE(stranger.isConnected());
    const QString member = QString::fromLatin1(GetParam().member);
    const bool activated = member == QLatin1String("Activated");
    const QString path = activated ? PortalGlobalShortcut::ObjectPath : session;
    const QString interface = activated ? PortalGlobalShortcut::Interface : PortalGlobalShortcut::SessionInterface;
    QDBusMessage signal = GetParam().targeted
                              ? QDBusMessage::createTargetedSignal(m_connection.baseService(), path, interface, member)
                              : QDBusMessage::createSignal(path, interface, member);
    if (activated)
        signal << QVariant::fromValue(QDBusObjectPath(session)) << PortalGlobalShortcut::ShortcutId << qulonglong(1)
               << QVariantMap();
    else
        signal << QVariantMap();
    ASSERT_TRUE(stranger.send(signal));
    // Answered by the shortcut's connection after it has read the signal.
    const QDBusMessage ping = stranger.call(
        QDBusMessage::createMethodCall(m_connection.baseService(), QStringLiteral("/"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
        QDBus::Block, 5000);
    ASSERT_EQ(ping.type(), QDBusMessage::ReplyMessage) << ping.errorMessage().toStdString();
    settle();
    EXPECT_EQ(m_presses, 0);
    EXPECT_EQ(m_losses, 0);
    EXPECT_EQ(shortcut->heldKey(), 8);

    // The same session and id from the portal do press the key.
    ASSERT_NO_FATAL_FAILURE(pressAtPortal());
    EXPECT_EQ(m_presses, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, ShortcutPortalStrangerTest,
                         ::testing::Values(StrangerCase{"ActivatedToUs", "Activated", true},
                                           StrangerCase{"ActivatedToAll", "Activated", false},
                                           StrangerCase{"SessionClosedToUs", "Closed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalGlobalShortcutTest, NoPortalOnTheBusIsUnavailable) {
    EXPECT_FALSE(PortalGlobalShortcut::available(m_connection));
    auto shortcut = makeShortcut();
    // Asked before the bus has said whether there is a portal: held until it has.
    ASSERT_EQ(shortcut->grabFunctionKey(8), GrabResult::Grabbed);
    ASSERT_TRUE(waitForEvents([&] { return m_losses > 0; }));
    EXPECT_EQ(m_heldWhenLost, 0);
    EXPECT_FALSE(shortcut->portalOnBus());
    // Known now: not held at all.
    EXPECT_EQ(shortcut->grabFunctionKey(8), GrabResult::Unavailable);
    EXPECT_EQ(shortcut->heldKey(), 0);
    settle();
    EXPECT_EQ(m_losses, 1);
}

TEST_F(PortalGlobalShortcutTest, PortalWithoutGlobalShortcutsIsNotAvailableAndRefusesTheKey) {
    // The screenshot stand-in owns the portal's name but offers no GlobalShortcuts.
    StandInPortal screenshotOnly;
    const QString why = screenshotOnly.start(m_bus.address(), {QStringLiteral("--answer"), QStringLiteral("never")});
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_FALSE(PortalGlobalShortcut::available(m_connection));
    auto shortcut = makeShortcut();
    ASSERT_EQ(shortcut->grabFunctionKey(8), GrabResult::Grabbed);
    ASSERT_TRUE(waitForEvents([&] { return m_losses > 0; }, 3000));
    EXPECT_EQ(shortcut->heldKey(), 0);
}

TEST_F(PortalGlobalShortcutTest, NumbersOutsideF1ToF12AreUnavailableAndAskNothing) {
    startPortal(QStringLiteral("bind"));
    auto shortcut = makeShortcut();
    for (const int number : {0, 13, -1}) {
        EXPECT_EQ(shortcut->grabFunctionKey(number), GrabResult::Unavailable) << number;
        EXPECT_EQ(shortcut->heldKey(), 0) << number;
    }
    syncWithPortal();
    EXPECT_TRUE(linesStarting(QStringLiteral("create-session ")).isEmpty())
        << lines().join(QLatin1Char('|')).toStdString();
}

} // namespace
