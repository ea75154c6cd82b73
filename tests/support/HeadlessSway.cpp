/*
 * Runs sway in a temporary runtime folder of its own, waits until its Wayland socket answers, runs
 * clients against it and stops it. start() finds sway; as root it gets or makes a system account
 * and gives the folder to it. It then writes a one-line configuration, launches sway with a
 * minimal environment and polls the folder for a wayland-N socket, confirming each one with a
 * Wayland sync round trip. m_display is set only after that check passes, and runClient() passes
 * it on to clients. stop() runs from the destructor and after a failed start, and log() reads the
 * error file sway writes in the same folder.
 */
#include "HeadlessSway.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <wayland-client.h>

#include <csignal>
#include <optional>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Taken from the password database and applied in the child process before sway is executed.
struct Account {
    uid_t uid;
    gid_t gid;
};

// The throwaway user, made when missing.
std::optional<Account> throwawayAccount(QString* whyNot) {
    // An existing account is reused; useradd runs only when the lookup finds none.
    if (const passwd* entry = ::getpwnam(HeadlessSway::ThrowawayUser))
        return Account{entry->pw_uid, entry->pw_gid};
    const QString useradd = QStandardPaths::findExecutable(QStringLiteral("useradd"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (useradd.isEmpty()) {
        *whyNot = QStringLiteral("sway does not run as root and useradd is not there to make a user for it");
        return std::nullopt;
    }
    // Whether useradd worked is judged by looking the user up again, not by its exit status.
    QProcess::execute(useradd, {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                                QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(HeadlessSway::ThrowawayUser)});
    if (const passwd* entry = ::getpwnam(HeadlessSway::ThrowawayUser))
        return Account{entry->pw_uid, entry->pw_gid};
    *whyNot = QStringLiteral("could not make the user %1 to run sway").arg(HeadlessSway::ThrowawayUser);
    return std::nullopt;
}

// Called once the compositor has handled every request sent before the sync; it sets the flag
// passed as listener data.
void onSyncDone(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}

// Whether a compositor answers on the socket within the time.
bool answers(const QByteArray& display, int timeoutMs) {
    // display is an absolute socket path, which wl_display_connect accepts as it is.
    wl_display* connection = wl_display_connect(display.constData());
    if (!connection)
        return false;
    static const wl_callback_listener listener = {onSyncDone};
    bool done = false;
    wl_callback* callback = wl_display_sync(connection);
    wl_callback_add_listener(callback, &listener, &done);
    wl_display_flush(connection);
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired()) {
        // The read protocol of libwayland: queued events are dispatched until prepare_read
        // succeeds, and every successful prepare is followed by exactly one read_events or
        // cancel_read in the branches below.
        while (wl_display_prepare_read(connection) != 0)
            wl_display_dispatch_pending(connection);
        pollfd fd = {wl_display_get_fd(connection), POLLIN, 0};
        // Each poll waits at most 100 ms, so the deadline is checked that often; a timeout of 1000
        // ms allows about 10 rounds.
        if (::poll(&fd, 1, 100) > 0) {
            // A read error ends the wait with done still false.
            if (wl_display_read_events(connection) < 0)
                break;
        } else {
            wl_display_cancel_read(connection);
        }
        wl_display_dispatch_pending(connection);
    }
    // The callback is destroyed while the connection is still open, then the connection is closed.
    wl_callback_destroy(callback);
    wl_display_disconnect(connection);
    return done;
}

} // namespace

HeadlessSway::~HeadlessSway() {
    stop();
}

QString HeadlessSway::start() {
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (sway.isEmpty())
        return QStringLiteral("sway is not installed");
    if (!m_runtime.isValid())
        return QStringLiteral("no temporary folder");

    std::optional<Account> account;
    // Only as root is sway moved to another account. The folder is handed to that account so sway
    // can make its socket there.
    if (::geteuid() == 0) {
        QString whyNot;
        account = throwawayAccount(&whyNot);
        if (!account)
            return whyNot;
        if (::chown(QFile::encodeName(m_runtime.path()).constData(), account->uid, account->gid) != 0)
            return QStringLiteral("cannot give the runtime folder to %1").arg(ThrowawayUser);
    }
    // Mode 0700, set after the change of owner, so only sway's own user and root reach the folder.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // No bar, no background, no X server: just the compositor.
    const QString config = m_runtime.filePath(QStringLiteral("config"));
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write("xwayland disable\n") < 0)
        return QStringLiteral("cannot write the sway configuration");
    configFile.close();

    // Built from empty with only PATH copied, so no WAYLAND_DISPLAY or DISPLAY of the test's
    // session reaches sway. HOME and XDG_RUNTIME_DIR both point at the folder, where sway then
    // makes its socket and reads nothing else.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), m_runtime.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    m_sway.setProcessEnvironment(env);
    m_sway.setWorkingDirectory(m_runtime.path());
    m_sway.setStandardOutputFile(QProcess::nullDevice());
    m_sway.setStandardErrorFile(m_runtime.filePath(QStringLiteral("sway.log")));
    // Runs in the child between fork and exec, with the account captured by value. Groups are
    // cleared and the gid set before the uid because a process that has given up root can no
    // longer change them; any failure exits with 127, so sway never runs as root.
    m_sway.setChildProcessModifier([account] {
        if (account && (::setgroups(0, nullptr) != 0 || ::setgid(account->gid) != 0 || ::setuid(account->uid) != 0))
            ::_exit(127);
        // After the change of user, which clears it: sway ends with the test.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    m_sway.start(sway, {QStringLiteral("-c"), config});
    if (!m_sway.waitForStarted(5000))
        return QStringLiteral("sway did not start");

    QDeadlineTimer deadline(15000);
    // Ends once a socket answers, after 15 s, or as soon as sway exits.
    while (m_display.isEmpty() && !deadline.hasExpired() && m_sway.state() == QProcess::Running) {
        // QDir::System is needed because sockets are not regular files. The pattern keeps names
        // like wayland-1 and drops their wayland-1.lock files.
        const QStringList sockets = QDir(m_runtime.path())
                                        .entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files)
                                        .filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
        // Only the first match is tried, for up to 1000 ms per round; with none yet, the loop
        // sleeps 50 ms.
        if (!sockets.isEmpty() && answers(QFile::encodeName(m_runtime.filePath(sockets.first())), 1000))
            m_display = QFile::encodeName(m_runtime.filePath(sockets.first()));
        else
            QThread::msleep(50);
    }
    if (m_display.isEmpty()) {
        // The log tail goes into the message first, then sway is stopped, so a failed start leaves
        // no process behind.
        const QString why = QStringLiteral("sway did not answer on a socket: ") + log();
        stop();
        return why;
    }
    return QString();
}

void HeadlessSway::stop() {
    // Nothing to do after an earlier stop() or a failed start, so the destructor may always call
    // it.
    if (m_sway.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, with 5 s to exit, then SIGKILL.
    m_sway.terminate();
    if (!m_sway.waitForFinished(5000)) {
        m_sway.kill();
        m_sway.waitForFinished(5000);
    }
}

QString HeadlessSway::runClient(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return program + QStringLiteral(" is not installed");
    QProcess client;
    // The test's own environment with WAYLAND_DISPLAY set to the absolute socket path, which
    // libwayland clients use directly.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QFile::decodeName(m_display));
    client.setProcessEnvironment(env);
    // Merged channels so a failure message carries both standard output and standard error.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(path, arguments);
    // A client still running after 10 s is killed and reported as not finished.
    if (!client.waitForFinished(10000)) {
        client.kill();
        client.waitForFinished(3000);
        return program + QStringLiteral(" did not finish");
    }
    // A crash and a non-zero exit code both count as failures.
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(client.readAll());
    return QString();
}

QString HeadlessSway::log() const {
    QFile file(m_runtime.filePath(QStringLiteral("sway.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The last 2000 characters; a shorter log comes back whole, and a missing file gives an empty
    // string.
    return QString::fromLocal8Bit(file.readAll()).right(2000);
}
