#include "SecretServiceKeyring.h"

#include "CoreLog.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QFileInfo>
#include <QTimer>

#include <atomic>

namespace movari {

namespace {

std::atomic<bool> g_stalled{false};
QThread* g_thread = nullptr;
QObject* g_worker = nullptr;

void stopKeyringThread() {
    g_thread->quit();
    // A keyring call that never came back may hold the thread; the process is
    // ending, so it is left rather than waited for.
    if (!g_thread->wait(2000)) {
        qCWarning(lcCore) << "keyring: the keyring thread did not end; left running at exit";
        return;
    }
    delete g_worker;
    delete g_thread;
    g_worker = nullptr;
    g_thread = nullptr;
}

// Every keyring call of the process runs on one thread: qtkeychain runs its
// jobs one at a time from a queue that belongs to the thread of its first job.
QObject* keyringWorker() {
    if (!g_worker) {
        g_thread = new QThread;
        g_thread->setObjectName(QStringLiteral("keyring"));
        g_worker = new QObject;
        g_worker->moveToThread(g_thread);
        g_thread->start();
        qAddPostRoutine(stopKeyringThread);
    }
    return g_worker;
}

} // namespace

struct SecretServiceKeyring::Link {
    QMutex mutex;
    SecretServiceKeyring* owner = nullptr; // null once the keyring object is gone
};

SecretServiceKeyring::SecretServiceKeyring(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs), m_link(std::make_shared<Link>()) {
    m_link->owner = this;
}

SecretServiceKeyring::~SecretServiceKeyring() {
    QMutexLocker lock(&m_link->mutex);
    m_link->owner = nullptr;
}

QString SecretServiceKeyring::serviceFor(const QString& dir) {
    const QString canonical = QDir(dir).canonicalPath();
    return QStringLiteral("MOVARI ") + (canonical.isEmpty() ? QDir(dir).absolutePath() : canonical);
}

std::unique_ptr<PasswordKeyring> SecretServiceKeyring::forProgramDirectory(const QString& dir) {
    return std::make_unique<SecretServiceKeyring>(serviceFor(dir));
}

bool SecretServiceKeyring::sessionBusReachable() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // The per-user bus of systemd, found by its usual place when the address is not given.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool SecretServiceKeyring::stalled() {
    return g_stalled;
}

void SecretServiceKeyring::read(const QString& key, Reply reply) {
    run(Kind::Read, key, QString(), std::move(reply));
}

void SecretServiceKeyring::write(const QString& key, const QString& password, Reply reply) {
    run(Kind::Write, key, password, std::move(reply));
}

void SecretServiceKeyring::remove(const QString& key, Reply reply) {
    run(Kind::Remove, key, QString(), std::move(reply));
}

void SecretServiceKeyring::run(Kind kind, const QString& key, const QString& password, Reply reply) {
    // Touched on this (the caller's) thread only; the worker only carries it.
    struct Call {
        Reply reply;
        QPointer<QTimer> timer;
        bool answered = false;
    };
    auto call = std::make_shared<Call>();
    call->reply = std::move(reply);
    auto answer = [call](Answer result, const QString& text) {
        if (call->answered)
            return;
        call->answered = true;
        if (call->timer)
            call->timer->deleteLater();
        call->reply(result, text);
    };
    // Without a session bus there is no keyring to ask: the keyring library
    // (and the GLib it brings) is not loaded for nothing.
    if (g_stalled || !sessionBusReachable()) {
        QTimer::singleShot(0, this, [answer] { answer(Answer::Unavailable, QString()); });
        return;
    }

    call->timer = new QTimer(this);
    call->timer->setSingleShot(true);
    connect(call->timer, &QTimer::timeout, this, [answer, call] {
        if (call->answered)
            return;
        g_stalled = true;
        qCWarning(lcCore) << "keyring: no answer in time; passwords are kept in the program directory's files";
        answer(Answer::Unavailable, QString());
    });
    call->timer->start(m_timeoutMs);

    QMetaObject::invokeMethod(
        keyringWorker(),
        [kind, key, password, service = m_service, link = m_link, answer] {
            QKeychain::Job* job = nullptr;
            switch (kind) {
            case Kind::Read:
                job = new QKeychain::ReadPasswordJob(service);
                break;
            case Kind::Write: {
                auto* write = new QKeychain::WritePasswordJob(service);
                write->setTextData(password);
                job = write;
                break;
            }
            case Kind::Remove:
                job = new QKeychain::DeletePasswordJob(service);
                break;
            }
            job->setAutoDelete(true);
            job->setKey(key);
            QObject::connect(job, &QKeychain::Job::finished, job, [kind, link, answer](QKeychain::Job* done) {
                Answer result = Answer::Unavailable;
                QString text;
                switch (done->error()) {
                case QKeychain::NoError:
                    result = Answer::Done;
                    if (kind == Kind::Read)
                        text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
                    break;
                case QKeychain::EntryNotFound:
                    result = Answer::Missing;
                    break;
                default:
                    qCInfo(lcCore) << "keyring: not available:" << done->errorString();
                    break;
                }
                QMutexLocker lock(&link->mutex);
                if (link->owner)
                    QMetaObject::invokeMethod(
                        link->owner, [answer, result, text] { answer(result, text); }, Qt::QueuedConnection);
            });
            job->start();
        },
        Qt::QueuedConnection);
}

} // namespace movari
