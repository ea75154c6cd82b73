/*
 * Brings up a session bus and a gnome-keyring-daemon that keep all their files in a temporary
 * home, unlocks the keyring with a password written to its input, and waits until the daemon owns
 * the Secret Service name. Only then does it point this process's DBUS_SESSION_BUS_ADDRESS at the
 * new bus, so later session-bus users in the test reach it. PrivateKeyringEnvironment runs start()
 * as a gtest global environment and keeps the reason for any failure in whyNot. readFromKeyring()
 * runs one SecretServiceKeyring read and waits for its answer.
 */
#include "PrivateKeyring.h"

#include "EventWait.h"

#include "core/SecretServiceKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>

namespace {

// The daemons end with the test process, however it ends.
void endWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

PrivateKeyring::~PrivateKeyring() {
    // A stopped process does not act on SIGTERM until it is continued, so it is resumed first.
    thaw();
    // The connection opened by start() for its name check, closed by the same name.
    QDBusConnection::disconnectFromBus(QStringLiteral("private-keyring-check"));
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        // SIGTERM with 3 s to exit, then SIGKILL.
        if (!m_keyring.waitForFinished(3000)) {
            m_keyring.kill();
            m_keyring.waitForFinished(3000);
        }
    }
}

QString PrivateKeyring::start() {
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    // Both programs are needed; with either missing, nothing is started.
    if (busDaemon.isEmpty() || keyringDaemon.isEmpty())
        return QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");
    if (!m_home.isValid())
        return QStringLiteral("no temporary folder");

    // The daemons keep their files (keyrings, sockets) in the temporary folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The bus and the keyring share this environment, so both keep their files under the temporary
    // home.
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    env.remove(QStringLiteral("DISPLAY")); // no prompt window, ever
    m_bus->setProcessEnvironment(env);
    m_bus->setChildProcessModifier(endWithParent);
    // A session bus that starts no service of its own: no other keyring
    // daemon comes up behind the test's back.
    const QString config = m_home.filePath(QStringLiteral("bus.conf"));
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly) ||
        configFile.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n") < 0)
        return QStringLiteral("cannot write the bus configuration");
    configFile.close();
    m_bus->start(busDaemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_bus->waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start");
    QDeadlineTimer deadline(5000);
    while (!m_bus->canReadLine() && !deadline.hasExpired())
        m_bus->waitForReadyRead(100);
    // Empty when no whole line came within 5 s.
    const QString address = QString::fromUtf8(m_bus->readLine()).trimmed();
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon gave no address");

    // The same environment plus the new bus address, so the keyring daemon joins the private bus
    // and not the test's session.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_keyring.setProcessEnvironment(env);
    m_keyring.setChildProcessModifier(endWithParent);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --foreground keeps the daemon as the started process, and --components=secrets limits it to
    // the Secret Service.
    m_keyring.start(keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                    QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return QStringLiteral("gnome-keyring-daemon did not start");
    // --unlock reads the password up to the end of its input.
    m_keyring.write("movari-test-keyring");
    m_keyring.waitForBytesWritten(5000);
    // Closing the channel gives the end of input, without which the daemon keeps waiting for more
    // password.
    m_keyring.closeWriteChannel();

    // A named connection used only for the check below; the destructor closes it by this name.
    QDBusConnection check = QDBusConnection::connectToBus(address, QStringLiteral("private-keyring-check"));
    if (!check.isConnected())
        return QStringLiteral("cannot connect to the private bus");
    QDeadlineTimer registered(10000);
    // Asks every 50 ms for up to 10 s, and stops early if the daemon has exited.
    while (!check.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
        if (registered.hasExpired() || m_keyring.state() == QProcess::NotRunning)
            return QStringLiteral("gnome-keyring-daemon did not take the Secret Service name");
        QThread::msleep(50);
    }
    // Set only once the name is registered, so a failed start leaves the variable as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return QString();
}

void PrivateKeyring::freeze() {
    // Same pattern as in DesktopStandIn: no effect unless running and not frozen, so each thaw()
    // matches one freeze().
    if (m_keyring.state() == QProcess::Running && !m_frozen) {
        ::kill(pid_t(m_keyring.processId()), SIGSTOP);
        m_frozen = true;
    }
}

void PrivateKeyring::thaw() {
    if (m_frozen) {
        ::kill(pid_t(m_keyring.processId()), SIGCONT);
        m_frozen = false;
    }
}

void PrivateKeyringEnvironment::SetUp() {
    keyring = std::make_unique<PrivateKeyring>();
    // The reason is kept instead of failing here, so each test can skip on it; an empty whyNot
    // means the keyring is up.
    whyNot = keyring->start();
}

void PrivateKeyringEnvironment::TearDown() {
    // Resetting runs the destructor, ending the keyring daemon while gtest is still running.
    keyring.reset();
}

std::optional<QString> readFromKeyring(const QString& service, const QString& key) {
    movari::SecretServiceKeyring reader(service);
    bool answered = false;
    std::optional<QString> found;
    // answered is set for any answer, but found only for Done, so every other answer gives
    // nullopt.
    reader.read(key, [&](movari::PasswordKeyring::Answer answer, const QString& password) {
        answered = true;
        if (answer == movari::PasswordKeyring::Answer::Done)
            found = password;
    });
    // EXPECT_TRUE records a test failure when the wait returns false.
    EXPECT_TRUE(waitForEvents([&] { return answered; }));
    return found;
}
