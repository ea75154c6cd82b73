/*
 * Tracks whether the screen is locked and emits locked() or unlocked() only when that view flips.
 * On the session bus it listens for ActiveChanged from two screen-saver services. On the system
 * bus it asks logind for the login session, first by the caller's process and failing that through
 * the auto session's id, then follows that session's Lock, Unlock and LockedHint changes and reads
 * LockedHint once. Every source ends in report(), which keeps one m_locked flag, so whichever
 * source speaks first sets it and repeats are absorbed.
 */
#include "platform/dbus/ScreenLockWatch.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace movari {

namespace {

Q_LOGGING_CATEGORY(lcScreenLock, "movari.platform.lock")

const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// logind's name for the caller's session, or without one the user's display session.
const QString AutoSessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
const QString LockedHint = QStringLiteral("LockedHint");
constexpr int LogindTimeoutMs = 5000;

QDBusMessage logindCall(const QString& path, const QString& interface, const QString& method,
                        const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(ScreenLockWatch::LogindService, path, interface, method);
    message.setArguments(arguments);
    return message;
}

QDBusMessage getProperty(const QString& path, const QString& name) {
    // Properties.Get takes the interface and the property name; the answer is a single variant.
    return logindCall(path, PropertiesInterface, QStringLiteral("Get"), {SessionInterface, name});
}

// Runs then(reply) when the call is answered; the connection ends with context.
template <typename Then>
void whenAnswered(QDBusConnection& bus, const QDBusMessage& message, QObject* context, Then then) {
    // The watcher is parented to context, and the connection ends with it, so callbacks never run
    // on a destroyed object. After LogindTimeoutMs without an answer, reply() is an error message,
    // and the callers take their fallback paths.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, LogindTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, then] {
        watcher->deleteLater();
        then(watcher->reply());
    });
}

QString errorText(const QDBusMessage& reply) {
    return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

} // namespace

ScreenLockWatch::ScreenLockWatch(QObject* parent)
    : ScreenLockWatch(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), parent) {}

ScreenLockWatch::ScreenLockWatch(const QDBusConnection& sessionBus, const QDBusConnection& systemBus, QObject* parent)
    : QObject(parent), m_sessionBus(sessionBus), m_systemBus(systemBus) {
    // The session bus is watched regardless of the system bus, so either source alone can still
    // report locks.
    watchSessionBus();
    if (m_systemBus.isConnected())
        findLoginSession();
    else
        qCInfo(lcScreenLock) << "no system bus: screen locks are told by the session bus's screen saver only";
}

ScreenLockWatch::~ScreenLockWatch() = default;

void ScreenLockWatch::watchSessionBus() {
    if (!m_sessionBus.isConnected()) {
        qCInfo(lcScreenLock) << "no session bus: the screen saver's locks are not watched";
        return;
    }
    // Both services are subscribed by name whether present or not, so whichever the desktop
    // provides is heard. If both speak, report() drops the second.
    m_sessionBus.connect(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                         SLOT(onScreenSaverActiveChanged(bool)));
    m_sessionBus.connect(QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
                         QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                         SLOT(onScreenSaverActiveChanged(bool)));
}

void ScreenLockWatch::findLoginSession() {
    // PID 0: logind takes the caller's process from the bus, which also holds
    // inside a PID namespace.
    const QDBusMessage call =
        logindCall(LogindPath, ManagerInterface, QStringLiteral("GetSessionByPID"), {QVariant::fromValue(0u)});
    whenAnswered(m_systemBus, call, this, [this](const QDBusMessage& reply) {
        // Only an object-path answer is taken; an error, including a timeout, falls through to the
        // auto session.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("o"))
            return watchLoginSession(reply.arguments().constFirst().value<QDBusObjectPath>().path());
        qCDebug(lcScreenLock) << "logind knows no session of this process:" << errorText(reply);
        findAutoSession();
    });
}

void ScreenLockWatch::findAutoSession() {
    // The path "auto" answers for the session it stands for but signals come
    // from the session's own path: ask its id, then its path.
    whenAnswered(
        m_systemBus, getProperty(AutoSessionPath, QStringLiteral("Id")), this, [this](const QDBusMessage& reply) {
            // Id arrives wrapped in a variant; an error reply yields an empty id and ends the
            // search.
            const QString id = reply.type() == QDBusMessage::ReplyMessage
                                   ? reply.arguments().constFirst().value<QDBusVariant>().variant().toString()
                                   : QString();
            if (id.isEmpty())
                return noLoginSession(errorText(reply));
            const QDBusMessage call = logindCall(LogindPath, ManagerInterface, QStringLiteral("GetSession"), {id});
            whenAnswered(m_systemBus, call, this, [this](const QDBusMessage& sessionReply) {
                if (sessionReply.type() != QDBusMessage::ReplyMessage || sessionReply.signature() != QLatin1String("o"))
                    return noLoginSession(errorText(sessionReply));
                watchLoginSession(sessionReply.arguments().constFirst().value<QDBusObjectPath>().path());
            });
        });
}

// Only logged: the session bus's screen savers remain the sole source.
void ScreenLockWatch::noLoginSession(const QString& why) {
    qCInfo(lcScreenLock).noquote() << "no login session from logind (" << why
                                   << "): screen locks are told by the session bus's screen saver only";
}

void ScreenLockWatch::watchLoginSession(const QString& path) {
    // Subscriptions come before reading LockedHint, so a change right after the read is not
    // missed.
    m_systemBus.connect(LogindService, path, SessionInterface, QStringLiteral("Lock"), this, SLOT(onLogindLock()));
    m_systemBus.connect(LogindService, path, SessionInterface, QStringLiteral("Unlock"), this, SLOT(onLogindUnlock()));
    m_systemBus.connect(LogindService, path, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                        SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    m_sessionPath = path;
    qCDebug(lcScreenLock) << "watching the login session" << path;
    // A session locked already at the start is taken as it is, without a signal.
    whenAnswered(m_systemBus, getProperty(path, LockedHint), this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("v"))
            m_locked = m_locked || reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    });
    // Emitted right after subscribing, before the LockedHint answer arrives.
    Q_EMIT loginSessionWatched();
}

void ScreenLockWatch::onScreenSaverActiveChanged(bool active) {
    report(active, "screen saver");
}

void ScreenLockWatch::onLogindLock() {
    report(true, "logind Lock");
}

void ScreenLockWatch::onLogindUnlock() {
    report(false, "logind Unlock");
}

void ScreenLockWatch::onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                 const QStringList&) {
    const auto hint = changed.constFind(LockedHint);
    // Invalidated properties are ignored; only a LockedHint value actually sent for the session
    // interface is reported.
    if (interface == SessionInterface && hint != changed.constEnd())
        report(hint->toBool(), "logind LockedHint");
}

void ScreenLockWatch::report(bool locked, const char* source) {
    // Example: a screen saver's ActiveChanged(true) followed by logind's Lock sets the flag and
    // emits locked() once; the second returns here without logging.
    if (locked == m_locked)
        return;
    m_locked = locked;
    qCInfo(lcScreenLock) << "screen" << (locked ? "locked" : "unlocked") << "from" << source;
    if (locked)
        Q_EMIT this->locked();
    else
        Q_EMIT unlocked();
}

} // namespace movari
