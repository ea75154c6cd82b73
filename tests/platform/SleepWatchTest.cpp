// Waking from sleep is noticed from logind's signal, on a private bus that
// the test starts (dbus-daemon) and on which it plays logind.

#include "platform/dbus/SleepWatch.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class SleepWatchTest : public ::testing::Test {
protected:
    // Starts a private dbus-daemon in the foreground with a session-bus configuration;
    // --print-address=1 writes its address to standard output (descriptor 1), and the first line
    // read back is taken as that address. Without the executable the test is skipped rather than
    // failed.
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        QDeadlineTimer deadline(5000);
        // Polls in 100 ms steps until a whole line is buffered or 5 s pass; if no line comes,
        // readLine yields an empty string and the assertion below fails.
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
    }
    // Both named connections are dropped before the daemon dies, so a later test asking for the
    // same connection name gets a new connection to its own daemon and not a cached one to this
    // dead address.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("watched"));
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    QProcess m_daemon;
    QString m_address;
};

// Broadcasts PrepareForSleep at logind's path and interface with one boolean: true for going to
// sleep, false for waking. The ASSERT inside this void helper returns only from the helper, so the
// calling test keeps running after a failed send.
void sendPrepareForSleep(QDBusConnection& logind, bool sleeping) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    ASSERT_TRUE(logind.send(signal));
}

TEST_F(SleepWatchTest, WakingIsReportedGoingToSleepIsNot) {
    QDBusConnection logind = QDBusConnection::connectToBus(m_address, QStringLiteral("logind"));
    ASSERT_TRUE(logind.isConnected());
    // Owning org.freedesktop.login1 makes this connection the signal sender that the watch
    // accepts.
    ASSERT_TRUE(logind.interface()->registerService(QStringLiteral("org.freedesktop.login1")).isValid());
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("watched"));
    ASSERT_TRUE(bus.isConnected());

    SleepWatch watch(bus);
    ASSERT_TRUE(watch.watching());
    QSignalSpy resumed(&watch, &SleepWatch::resumed);
    // The true signal is sent first and the false one second, so exactly one resumed emission is
    // expected.
    sendPrepareForSleep(logind, true);
    sendPrepareForSleep(logind, false);
    EXPECT_TRUE(resumed.wait(5000));
    // The sleep signal before came first and was not taken for a wake-up.
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed.count(), 1);
}

TEST_F(SleepWatchTest, TheSameSignalFromAnotherSenderIsIgnored) {
    // Same connection name as logind in the other test, but this connection never registers the
    // logind service, so its signal has to be filtered out by sender.
    QDBusConnection impostor = QDBusConnection::connectToBus(m_address, QStringLiteral("logind"));
    ASSERT_TRUE(impostor.isConnected()); // does not own the logind name
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("watched"));
    SleepWatch watch(bus);
    QSignalSpy resumed(&watch, &SleepWatch::resumed);
    sendPrepareForSleep(impostor, false);
    EXPECT_FALSE(resumed.wait(500));
}

// No fixture and no daemon: the connection to a socket path that does not exist fails, and every
// Qt message emitted while the watch is built is captured.
TEST(SleepWatchWithoutBus, NeverReportsAndSaysSoOnce) {
    // Static, because the handler must be a captureless lambda that converts to a plain function
    // pointer, so it cannot capture the local list.
    static QStringList* sink = nullptr;
    QStringList logged;
    sink = &logged;
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { *sink << m; });
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    SleepWatch watch(none);
    // The previous handler is restored before the assertions, so nothing logged later ends up in
    // the list.
    qInstallMessageHandler(previous);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    EXPECT_FALSE(watch.watching());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("no system bus"))) << logged[0].toStdString();
}

} // namespace
