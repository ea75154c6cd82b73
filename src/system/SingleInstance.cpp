/*
 * Lets one start own a program directory. claim() tries the lock file; the winner listens on a
 * local socket whose name comes from the directory, and a loser sends one activation line to that
 * socket and gives up. The listening side reads one line per connection, emits activationRequested
 * for the exact message and closes the connection. The lock and the server last as long as this
 * object.
 */
#include "system/SingleInstance.h"

#include "system/SystemLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace movari {

namespace {

// How long a second start keeps trying to reach the first client, which may
// still be starting up.
constexpr int ReachFirstMs = 3000;
// Each connection attempt waits up to this long; failed attempts repeat until ReachFirstMs has
// passed.
constexpr int ConnectAttemptMs = 500;

} // namespace

SingleInstance::SingleInstance(QString programDir, QObject* parent) : QObject(parent), m_dir(std::move(programDir)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& programDir) {
    const QFileInfo info(programDir);
    // A directory that does not exist has no canonical path, so the cleaned absolute path is used
    // instead.
    const QString path = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    // Hashing gives different spellings of one directory the same short name without path
    // separators: "movari-" followed by 24 hex digits.
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("movari-") + QString::fromLatin1(hash);
}

SingleInstance::Outcome SingleInstance::claim() {
    m_lock = std::make_unique<QLockFile>(QDir(m_dir).filePath(LockFileName));
    // Only a dead owner makes a lock stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Outcome::First;
    }
    // Any error other than a held lock means there is no guard at all, so the lock object is
    // dropped.
    if (m_lock->error() != QLockFile::LockFailedError) {
        qCWarning(lcSystem) << "cannot make the lock file in" << m_dir << "- a second client is not prevented";
        m_lock.reset();
        return Outcome::Unguarded;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    // The owner's process id is read only for the log line.
    m_lock->getLockInfo(&pid, &host, &app);
    qCInfo(lcSystem) << "another client (process" << pid << ") runs in" << m_dir;
    m_lock.reset();
    if (!askFirstToActivate())
        qCWarning(lcSystem) << "the running client did not answer; it keeps running as it is";
    return Outcome::AnotherRuns;
}

void SingleInstance::listen() {
    const QString name = serverName(m_dir);
    m_server = new QLocalServer(this);
    // Only the same user can connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket of that name was left by a client that crashed.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qCWarning(lcSystem) << "cannot listen for a second start on" << name << ":" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

void SingleInstance::accept() {
    // One newConnection signal may cover several connections, so all pending ones are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The line may have arrived already, so it is read at once; otherwise readyRead calls this
        // again.
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    // A partial line waits for more data.
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine();
    socket->disconnectFromServer();
    // Any other line is ignored, though the connection is still closed.
    if (line == ActivationMessage) {
        qCInfo(lcSystem) << "a second start asks for the window";
        Q_EMIT activationRequested();
    }
}

bool SingleInstance::askFirstToActivate() {
    const QString name = serverName(m_dir);
    const QDeadlineTimer deadline(ReachFirstMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(ConnectAttemptMs)) {
            socket.write(ActivationMessage);
            // Success means the bytes were written; no answer from the first client is awaited.
            const bool sent = socket.waitForBytesWritten(ConnectAttemptMs);
            socket.disconnectFromServer();
            return sent;
        }
        // The deadline is checked only after a failed attempt, so at least one attempt is always
        // made.
        if (deadline.hasExpired())
            return false;
        // The pause blocks the calling thread between attempts.
        QThread::msleep(100);
    }
}

} // namespace movari
