/*
 * Runs a dbus-daemon of the test's own and a separate helper process attached to buses given to
 * it. PrivateBus::start() writes a configuration that listens in its temporary folder, starts the
 * daemon and takes the bus address from its first line of output. connect() hands out connections
 * under unique names and remembers them, so the destructor closes them before it stops the daemon.
 * DesktopStandIn::start() launches the helper with the given addresses in place of the inherited
 * ones and waits for a "ready" line. tell() writes lines to its input, and freeze() and thaw()
 * pause and resume it with a flag, so thaw() only resumes what freeze() stopped.
 */
#include "PrivateBus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <atomic>
#include <csignal>

#include <sys/prctl.h>

namespace {

// The daemons end with the test process, however it ends.
void endWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// SIGTERM with 3 s to exit, then SIGKILL with 3 s more.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

PrivateBus::~PrivateBus() {
    // Each name handed out by connect() is removed from Qt's registry of named connections.
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    stop(m_daemon);
}

QString PrivateBus::start() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return QStringLiteral("dbus-daemon is not installed");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // A session bus that starts no services: a desktop service installed on the
    // machine (a notification daemon, a portal) never answers in a stand-in's place.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    // The socket goes in the temporary folder. The policy lets any connection own any name and
    // send anywhere, so the test and the helper can take whatever names they need.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8()) < 0)
        return QStringLiteral("cannot write the bus configuration");
    file.close();
    // Runs in the child before exec, so the daemon gets SIGKILL when the test process ends.
    m_daemon.setChildProcessModifier(endWithParent);
    // --nofork keeps the daemon as the started process so QProcess can track and stop it.
    // --print-address=1 writes the address to standard output, where it is read below.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start");
    QDeadlineTimer deadline(5000);
    // Waits for a whole line for up to 5 s, in 100 ms steps.
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    // With no line by then, readLine() gives an empty string, reported just below.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return QStringLiteral("dbus-daemon gave no address");
    return QString();
}

QDBusConnection PrivateBus::connect() {
    // Shared by every PrivateBus in the process, so names such as private-bus-0 and private-bus-1
    // never repeat; Qt would return the existing connection for a name already in use.
    static std::atomic<int> next = 0;
    const QString name = QStringLiteral("private-bus-%1").arg(next++);
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

DesktopStandIn::~DesktopStandIn() {
    // A stopped process cannot read the end of its input or exit, so it is resumed first.
    thaw();
    if (m_process.state() != QProcess::NotRunning) {
        // The helper gets end of input and 3 s to exit before it is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            kill();
    }
}

QString DesktopStandIn::start(const QStringList& options, const QString& sessionBus, const QString& systemBus) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited addresses are removed first, so an empty argument leaves the helper with no
    // address for that bus instead of the test's own.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"));
    if (!sessionBus.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
    if (!systemBus.isEmpty())
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
    m_process.setProcessEnvironment(env);
    m_process.setChildProcessModifier(endWithParent);
    m_process.setReadChannel(QProcess::StandardOutput);
    // The helper's standard error goes to the test's output, while its standard output is kept for
    // the "ready" line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(MOVARI_DESKTOP_STANDIN), options);
    if (!m_process.waitForStarted(5000))
        return QStringLiteral("the stand-in services did not start");
    QDeadlineTimer deadline(10000);
    // Also stops waiting as soon as the helper exits.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    // The first line, trimmed, must be exactly "ready"; any other line, or none, is a failure.
    if (m_process.readLine().trimmed() != "ready")
        return QStringLiteral("the stand-in services did not take their names");
    return QString();
}

void DesktopStandIn::tell(const QByteArray& line) {
    // A newline ends each line; the write is waited for for up to 3 s.
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(3000);
}

void DesktopStandIn::kill() {
    // thaw() clears the frozen flag, so a later thaw() sends no signal to the ended process.
    thaw();
    m_process.kill();
    m_process.waitForFinished(3000);
}

void DesktopStandIn::freeze() {
    // No effect unless running and not already frozen, so each thaw() matches one freeze().
    if (m_process.state() == QProcess::Running && !m_frozen) {
        ::kill(pid_t(m_process.processId()), SIGSTOP);
        m_frozen = true;
    }
}

void DesktopStandIn::thaw() {
    if (m_frozen) {
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_frozen = false;
    }
}
