// Screen locks from logind (a stand-in on a private bus used as the system
// bus) and from the screen savers on a private session bus.

#include "EventWait.h"
#include "PrivateBus.h"

#include "platform/dbus/ScreenLockWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMutex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace movari;

namespace {

const QString SessionPath = QStringLiteral("/org/freedesktop/login1/session/_33");

// The handler fills this log with messages of the movari.platform.lock category. The mutex is
// needed because a Qt message handler can be called from any thread.
QStringList g_lockLog;
QMutex g_lockLogMutex;

// While this handler is installed, messages of other categories are dropped.
void keepLockLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (qstrcmp(context.category, "movari.platform.lock") == 0) {
        const QMutexLocker lock(&g_lockLogMutex);
        g_lockLog << message;
    }
}

class ScreenLockWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If either bus cannot start, the test is skipped. The watch uses m_session and m_system;
        // the control connections act as separate clients.
        for (PrivateBus* bus : {&m_sessionBus, &m_systemBus}) {
            const QString whyNot = bus->start();
            if (!whyNot.isEmpty())
                GTEST_SKIP() << whyNot.toStdString();
        }
        m_session = m_sessionBus.connect();
        m_system = m_systemBus.connect();
        // What loginctl and the desktop's own tools would use.
        m_sessionControl = m_sessionBus.connect();
        m_systemControl = m_systemBus.connect();
        ASSERT_TRUE(m_session.isConnected() && m_system.isConnected());
    }

    void startServices(const QStringList& options) {
        const QString whyNot = m_services.start(options, m_sessionBus.address(), m_systemBus.address());
        ASSERT_TRUE(whyNot.isEmpty()) << whyNot.toStdString();
    }

    static QString ownPid() { return QString::number(::getpid()); }

    // Waits until the watch follows the login session and its subscriptions
    // have reached the bus.
    bool watchingLoginSession(const ScreenLockWatch& watch) {
        if (!waitForEvents([&] { return !watch.loginSession().isEmpty(); }))
            return false;
        // A blocking call on the same connection returns only after the bus has handled the
        // messages sent before it, including the watch's match rules; the answer itself is unused.
        m_system.interface()->isServiceRegistered(ScreenLockWatch::LogindService);
        return true;
    }

    // Subscriptions on the session bus have reached the bus.
    void sessionBusSettled() { m_session.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")); }

public:
    // Calls as loginctl or the desktop's tools would; false (and a failure) on an error reply.
    bool call(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
              const QString& method, const QVariantList& arguments = {}) {
        // Blocks for up to five seconds. EXPECT records a failed reply without stopping the test,
        // and the return value lets the caller ASSERT.
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    bool logind(const QString& path, const QString& interface, const QString& method,
                const QVariantList& arguments = {}) {
        // Goes over m_systemControl, so these calls come from a connection other than the watch's.
        return call(m_systemControl, ScreenLockWatch::LogindService, path, interface, method, arguments);
    }

protected:
    PrivateBus m_sessionBus;
    PrivateBus m_systemBus;
    DesktopStandIn m_services;
    // Connections with an empty name are unconnected until SetUp assigns the real ones.
    QDBusConnection m_session{QString()};
    QDBusConnection m_system{QString()};
    QDBusConnection m_sessionControl{QString()};
    QDBusConnection m_systemControl{QString()};
};

const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString Session = QStringLiteral("org.freedesktop.login1.Session");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");

// How logind comes to tell a lock and an unlock.
struct LogindCase {
    const char* name;
    // Each function gets the fixture so it can call logind(). Each must return whether the call
    // got an ordinary reply.
    std::function<bool(ScreenLockWatchTest&)> lock;
    std::function<bool(ScreenLockWatchTest&)> unlock;
    friend void PrintTo(const LogindCase& test, std::ostream* out) { *out << test.name; }
};

class LogindLockTest : public ScreenLockWatchTest, public ::testing::WithParamInterface<LogindCase> {};

// Three ways to lock: Lock/Unlock on the session, LockSession/UnlockSession on the Manager with id
// "3", and SetLockedHint true/false. Each must yield exactly one locked signal and one unlocked
// signal.
const LogindCase logindCases[] = {
    {"SessionLockAndUnlock", [](auto& t) { return t.logind(SessionPath, Session, QStringLiteral("Lock")); },
     [](auto& t) { return t.logind(SessionPath, Session, QStringLiteral("Unlock")); }},
    {"LoginctlLockSession",
     [](auto& t) { return t.logind(ManagerPath, Manager, QStringLiteral("LockSession"), {QStringLiteral("3")}); },
     [](auto& t) { return t.logind(ManagerPath, Manager, QStringLiteral("UnlockSession"), {QStringLiteral("3")}); }},
    {"LockedHintFromTheLocker",
     [](auto& t) { return t.logind(SessionPath, Session, QStringLiteral("SetLockedHint"), {true}); },
     [](auto& t) { return t.logind(SessionPath, Session, QStringLiteral("SetLockedHint"), {false}); }},
};

TEST_P(LogindLockTest, LockAndUnlockArrive) {
    startServices({QStringLiteral("--logind"), QStringLiteral("--session-pids=") + ownPid()});
    ScreenLockWatch watch(m_session, m_system);
    QSignalSpy locked(&watch, &ScreenLockWatch::locked);
    QSignalSpy unlocked(&watch, &ScreenLockWatch::unlocked);
    ASSERT_TRUE(watchingLoginSession(watch));
    EXPECT_EQ(watch.loginSession(), SessionPath);

    ASSERT_TRUE(GetParam().lock(*this));
    EXPECT_TRUE(waitForEvents([&] { return locked.count() == 1; }));
    EXPECT_TRUE(watch.isLocked());
    EXPECT_EQ(unlocked.count(), 0);

    ASSERT_TRUE(GetParam().unlock(*this));
    EXPECT_TRUE(waitForEvents([&] { return unlocked.count() == 1; }));
    EXPECT_FALSE(watch.isLocked());
    // The unlock must not bring a second locked signal.
    EXPECT_EQ(locked.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Logind, LogindLockTest, ::testing::ValuesIn(logindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenLockWatchTest, FindsTheUsersDisplaySessionFromOutsideASession) {
    // A client started outside any login session (a user service, say):
    // logind's "auto" session is the user's display session.
    startServices({QStringLiteral("--logind"), QStringLiteral("--display-session")});
    ScreenLockWatch watch(m_session, m_system);
    QSignalSpy locked(&watch, &ScreenLockWatch::locked);
    ASSERT_TRUE(watchingLoginSession(watch));
    EXPECT_EQ(watch.loginSession(), SessionPath);
    ASSERT_TRUE(logind(SessionPath, Session, QStringLiteral("Lock")));
    EXPECT_TRUE(waitForEvents([&] { return locked.count() == 1; }));
}

// Counts the desktop's lock signals as they reach a connection.
class LockSignals : public QObject {
    Q_OBJECT
public:
    int count = 0;
public Q_SLOTS:
    void plain() { ++count; }
    void active(bool) { ++count; }
    void properties(const QString&, const QVariantMap&, const QStringList&) { ++count; }
};

TEST_F(ScreenLockWatchTest, ALockToldByEverySourceIsToldOnce) {
    startServices({QStringLiteral("--logind"), QStringLiteral("--session-pids=") + ownPid(),
                   QStringLiteral("--screensaver=kde")});
    ScreenLockWatch watch(m_session, m_system);
    QSignalSpy locked(&watch, &ScreenLockWatch::locked);
    QSignalSpy unlocked(&watch, &ScreenLockWatch::unlocked);
    ASSERT_TRUE(watchingLoginSession(watch));
    LockSignals seen;
    m_system.connect(ScreenLockWatch::LogindService, SessionPath, Session, QStringLiteral("Lock"), &seen,
                     SLOT(plain()));
    m_system.connect(ScreenLockWatch::LogindService, SessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), &seen, SLOT(properties(QString, QVariantMap, QStringList)));
    m_session.connect(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), &seen,
                      SLOT(active(bool)));
    sessionBusSettled();
    m_system.interface()->isServiceRegistered(ScreenLockWatch::LogindService);

    // As on KDE: logind asks for the lock, the locker locks, tells logind and
    // its own screen saver interface.
    ASSERT_TRUE(logind(SessionPath, Session, QStringLiteral("Lock")));
    ASSERT_TRUE(call(m_sessionControl, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
                     QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Lock")));
    ASSERT_TRUE(logind(SessionPath, Session, QStringLiteral("SetLockedHint"), {true}));
    // Three signals are expected after the lock: logind's Lock, the screen saver's ActiveChanged
    // and PropertiesChanged for the locked hint; the two unlock steps bring the count to 5.
    ASSERT_TRUE(waitForEvents([&] { return seen.count == 3; })) << seen.count;
    // Lets the watch's own handlers run for the signals just delivered before its signals are
    // counted. Three sources, yet only one locked and later one unlocked.
    QCoreApplication::processEvents();
    EXPECT_EQ(locked.count(), 1);

    // The user types the password: the locker tells its interface and logind.
    m_services.tell("unlock");
    ASSERT_TRUE(logind(SessionPath, Session, QStringLiteral("SetLockedHint"), {false}));
    ASSERT_TRUE(waitForEvents([&] { return seen.count == 5; })) << seen.count;
    QCoreApplication::processEvents();
    EXPECT_EQ(unlocked.count(), 1);
    EXPECT_EQ(locked.count(), 1);
}

// How a screen saver on the session bus comes to tell a lock and an unlock.
struct ScreenSaverCase {
    const char* name;
    QString option;
    QString service;
    QString path;
    QString lockMethod;
    QVariantList lockArguments;
    // A line to the stand-in (the user at the greeter) or a call of this method with false.
    QByteArray unlockLine;
    QString unlockMethod;
    friend void PrintTo(const ScreenSaverCase& test, std::ostream* out) { *out << test.name; }
};

const ScreenSaverCase screenSaverCases[] = {
    // KDE's locker: Lock on the freedesktop name; unlocking is the greeter's.
    {"KdeScreenLocker",
     QStringLiteral("--screensaver=kde"),
     QStringLiteral("org.freedesktop.ScreenSaver"),
     QStringLiteral("/ScreenSaver"),
     QStringLiteral("Lock"),
     {},
     "unlock",
     {}},
    // GNOME Shell: org.gnome.ScreenSaver, SetActive both ways.
    {"GnomeShell",
     QStringLiteral("--gnome-screensaver"),
     QStringLiteral("org.gnome.ScreenSaver"),
     QStringLiteral("/org/gnome/ScreenSaver"),
     QStringLiteral("SetActive"),
     {true},
     {},
     QStringLiteral("SetActive")},
};

class ScreenSaverLockTest : public ScreenLockWatchTest, public ::testing::WithParamInterface<ScreenSaverCase> {};

TEST_P(ScreenSaverLockTest, LockAndUnlockArriveWithoutLogind) {
    const ScreenSaverCase& test = GetParam();
    // logind is on the system bus but knows no session of this user.
    startServices({test.option, QStringLiteral("--logind")});
    ScreenLockWatch watch(m_session, m_system);
    QSignalSpy locked(&watch, &ScreenLockWatch::locked);
    QSignalSpy unlocked(&watch, &ScreenLockWatch::unlocked);
    sessionBusSettled();

    ASSERT_TRUE(call(m_sessionControl, test.service, test.path, test.service, test.lockMethod, test.lockArguments));
    EXPECT_TRUE(waitForEvents([&] { return locked.count() == 1; }));
    if (!test.unlockLine.isEmpty())
        m_services.tell(test.unlockLine);
    else
        ASSERT_TRUE(call(m_sessionControl, test.service, test.path, test.service, test.unlockMethod, {false}));
    EXPECT_TRUE(waitForEvents([&] { return unlocked.count() == 1; }));
    EXPECT_EQ(locked.count(), 1);
    EXPECT_TRUE(watch.loginSession().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ScreenSavers, ScreenSaverLockTest, ::testing::ValuesIn(screenSaverCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenLockWatchTest, WithoutSystemBusSaysSoOnceAndKeepsTheScreenSaver) {
    startServices({QStringLiteral("--screensaver=kde")});
    // Nothing listens at this path, so the connection is not connected. The watch must log "no
    // system bus" once and still follow the screen saver.
    const QDBusConnection noSystemBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/system_bus_socket"), QStringLiteral("no-system-bus"));
    ASSERT_FALSE(noSystemBus.isConnected());

    g_lockLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLockLog);
    {
        ScreenLockWatch watch(m_session, noSystemBus);
        QSignalSpy locked(&watch, &ScreenLockWatch::locked);
        sessionBusSettled();
        // The call goes to /org/freedesktop/ScreenSaver, not the /ScreenSaver path used elsewhere,
        // and must still get a reply.
        ASSERT_TRUE(call(m_sessionControl, QStringLiteral("org.freedesktop.ScreenSaver"),
                         QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                         QStringLiteral("Lock")));
        EXPECT_TRUE(waitForEvents([&] { return locked.count() == 1; }));
    }
    qInstallMessageHandler(previous);
    // Removes the named connection so the name is not left registered in the process.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-system-bus"));
    EXPECT_EQ(g_lockLog.filter(QStringLiteral("no system bus")).size(), 1) << g_lockLog.join(u'\n').toStdString();
}

TEST_F(ScreenLockWatchTest, WithoutLoginSessionSaysSoOnce) {
    startServices({QStringLiteral("--logind")});
    g_lockLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLockLog);
    ScreenLockWatch watch(m_session, m_system);
    // The lookups end in the log line.
    const bool said = waitForEvents([&] {
        // The handler may be appending at the same time, hence the lock.
        const QMutexLocker lock(&g_lockLogMutex);
        return !g_lockLog.filter(QStringLiteral("no login session")).isEmpty();
    });
    // Gives the watch one more pass, so a second line it might log is caught before the handler is
    // removed.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(said);
    EXPECT_EQ(g_lockLog.filter(QStringLiteral("no login session")).size(), 1) << g_lockLog.join(u'\n').toStdString();
    EXPECT_TRUE(watch.loginSession().isEmpty());
}

TEST_F(ScreenLockWatchTest, TheProcessBusesComeFromTheEnvironment) {
    // The only case here on the process's own buses (Qt keeps the first
    // connection to each for the life of the process).
    startServices({QStringLiteral("--logind"), QStringLiteral("--session-pids=") + ownPid()});
    // The addresses are set before the watch is built, because the default constructor uses the
    // process's own session and system buses.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_sessionBus.address().toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus.address().toUtf8());
    ScreenLockWatch watch;
    QSignalSpy locked(&watch, &ScreenLockWatch::locked);
    ASSERT_TRUE(waitForEvents([&] { return !watch.loginSession().isEmpty(); }));
    // A blocking round trip on the process's system bus, so the watch's match rules are in place
    // before the lock is sent.
    QDBusConnection::systemBus().interface()->isServiceRegistered(ScreenLockWatch::LogindService);
    ASSERT_TRUE(logind(SessionPath, Session, QStringLiteral("Lock")));
    EXPECT_TRUE(waitForEvents([&] { return locked.count() == 1; }));
}

} // namespace

#include "ScreenLockWatchTest.moc"
