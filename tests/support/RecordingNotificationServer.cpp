/*
 * Serves the notification interface on a named connection of its own. start() connects, exports
 * this object's slots and signals (and the Inhibited property when asked), then takes the service
 * name; stop() undoes these. Notify hands out ids from a counter and records each call. m_shown
 * holds what is still on screen, and closeWith is the only place that removes from it and emits
 * NotificationClosed, so a notification closes once, whichever of CloseNotification, invokeAction
 * or expire reaches it first. With holdReplies, Notify's replies queue in m_held until
 * releaseReplies() sends them.
 */
#include "RecordingNotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

namespace {
// The name, path and interface a client calls; start and stop use the same name and path, and
// setInhibited puts the interface name in PropertiesChanged.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// The reasons of NotificationClosed.
constexpr uint Expired = 1;
constexpr uint DismissedByUser = 2;
constexpr uint ClosedByCall = 3;
} // namespace

RecordingNotificationServer::~RecordingNotificationServer() {
    stop();
}

QString RecordingNotificationServer::start(const QString& address, const QString& connectionName) {
    // The connection is kept by name, so stop(), releaseReplies() and setInhibited reach it again
    // through QDBusConnection(m_connectionName).
    m_connectionName = connectionName;
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
    if (!bus.isConnected())
        return QStringLiteral("cannot connect to the test bus: ") + bus.lastError().message();
    // The property is exported only by servers that have it, as on KDE Plasma.
    QDBusConnection::RegisterOptions what = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
    if (m_options.inhibitedProperty)
        what |= QDBusConnection::ExportAllProperties;
    if (!bus.registerObject(Path, this, what))
        return QStringLiteral("cannot register the object: ") + bus.lastError().message();
    if (!bus.registerService(Service))
        return QStringLiteral("cannot take the service name: ") + bus.lastError().message();
    // Set only once all three steps worked, so after a failed start, stop() returns at once.
    m_registered = true;
    return {};
}

void RecordingNotificationServer::stop() {
    if (!m_registered)
        return;
    // Cleared first, so the destructor's stop() after an explicit stop() does nothing.
    m_registered = false;
    QDBusConnection bus(m_connectionName);
    bus.unregisterService(Service);
    bus.unregisterObject(Path);
    QDBusConnection::disconnectFromBus(m_connectionName);
}

uint RecordingNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                         const QString& summary, const QString& body, const QStringList& actions,
                                         const QVariantMap& hints, int expireTimeout) {
    // A notification still on screen is replaced in place and keeps its id;
    // an unknown or gone one makes a new notification.
    const uint id = m_shown.contains(replacesId) ? replacesId : ++m_lastId;
    m_shown.insert(id, summary);
    m_calls.append(NotifyCall{appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
    if (m_options.holdReplies) {
        // The slot's own return value is then not sent; a reply with the same id is built now from
        // the incoming message and waits in m_held. The call is still recorded and the
        // notification shown at once.
        setDelayedReply(true);
        m_held.append(message().createReply(QVariant::fromValue(id)));
    }
    return id;
}

void RecordingNotificationServer::releaseReplies() {
    QDBusConnection bus(m_connectionName);
    // std::exchange empties m_held before sending, so heldReplies() reads 0 afterwards; clearing
    // holdReplies makes later Notify calls answer at once.
    for (const QDBusMessage& reply : std::exchange(m_held, {}))
        bus.send(reply);
    m_options.holdReplies = false;
}

QStringList RecordingNotificationServer::GetCapabilities() {
    // Counted so a test can check how often the client asked.
    ++m_capabilityCalls;
    return m_options.capabilities;
}

QString RecordingNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
    vendor = QStringLiteral("MOVARI tests");
    version = QStringLiteral("1.0");
    protocolVersion = QStringLiteral("1.2");
    return QStringLiteral("recording-notification-server");
}

void RecordingNotificationServer::CloseNotification(uint id) {
    // Every request is recorded, even one for an unknown id.
    m_closeCalls.append(id);
    if (!m_shown.contains(id)) {
        // Gone already: an error without a message.
        sendErrorReply(QDBusError::Failed, QString());
        return;
    }
    closeWith(id, ClosedByCall);
}

void RecordingNotificationServer::closeWith(uint id, uint reason) {
    // Emits only when the id was still shown, so a second close, expire or click on the same id
    // sends no signal.
    if (m_shown.remove(id) > 0)
        Q_EMIT NotificationClosed(id, reason);
}

void RecordingNotificationServer::invokeAction(uint id, const QString& actionKey, const QString& activationToken) {
    // Nothing is checked here: the action signals go out even for an id not shown, and only the
    // closing signal depends on closeWith finding it.
    if (!activationToken.isEmpty())
        Q_EMIT ActivationToken(id, activationToken);
    Q_EMIT ActionInvoked(id, actionKey);
    closeWith(id, DismissedByUser);
}

void RecordingNotificationServer::expire(uint id) {
    // Reason Expired; does nothing when the id is not shown.
    closeWith(id, Expired);
}

void RecordingNotificationServer::setInhibited(bool on) {
    // The Inhibited getter reads this value.
    m_options.inhibited = on;
    // Sent by hand, as KDE Plasma's server does: the property is read-only.
    QDBusMessage changed = QDBusMessage::createSignal(Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    // The standard PropertiesChanged body: the interface, the changed values, and an empty list of
    // invalidated names. It is sent whether or not the property was exported at start.
    changed << Interface << QVariantMap{{QStringLiteral("Inhibited"), on}} << QStringList();
    QDBusConnection(m_connectionName).send(changed);
}
