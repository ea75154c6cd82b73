#pragma once

// A desktop notification server for tests: it takes org.freedesktop.Notifications
// at /org/freedesktop/Notifications on a bus of the test's own and answers as
// the desktops' servers do (increasing ids, replaces_id kept, closing signals
// with their reasons), keeping every call it gets. Like KDE Plasma's server it
// can have an Inhibited property and tell its changes with PropertiesChanged.
// The test plays the user: it clicks actions and lets notifications expire.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class RecordingNotificationServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)
public:
    struct Options {
        QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
                                 QStringLiteral("persistence")};
        // The property is there at all (KDE Plasma), and its first value.
        bool inhibitedProperty = false;
        bool inhibited = false;
        // Notify replies wait for releaseReplies() (a busy server).
        bool holdReplies = false;
    };

    // One Notify as received, with the id it returned.
    struct NotifyCall {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    explicit RecordingNotificationServer(Options options) : m_options(std::move(options)) {}
    ~RecordingNotificationServer() override;

    // Takes the service name on a connection of its own to the bus at address;
    // "" when registered, else why not.
    QString start(const QString& address, const QString& connectionName);
    // Leaves the bus, as a server that exits.
    void stop();

    // The user clicks an action: an activation token first when one is given,
    // then ActionInvoked, then the notification closes (dismissed by the user).
    void invokeAction(uint id, const QString& actionKey, const QString& activationToken = {});
    // The notification times out.
    void expire(uint id);
    // The desktop's do-not-disturb changes.
    void setInhibited(bool on);
    void releaseReplies();

    bool inhibited() const { return m_options.inhibited; }
    const QList<NotifyCall>& notifyCalls() const { return m_calls; }
    const QList<uint>& closeCalls() const { return m_closeCalls; }
    int capabilityCalls() const { return m_capabilityCalls; }
    // The notifications on screen now: id and summary.
    const QMap<uint, QString>& shown() const { return m_shown; }
    int heldReplies() const { return int(m_held.size()); }

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion);
    void CloseNotification(uint id);

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);
    void ActivationToken(uint id, const QString& activationToken);

private:
    void closeWith(uint id, uint reason);

    Options m_options;
    QString m_connectionName;
    bool m_registered = false;
    uint m_lastId = 0;
    QList<NotifyCall> m_calls;
    QList<uint> m_closeCalls;
    int m_capabilityCalls = 0;
    QMap<uint, QString> m_shown;
    QList<QDBusMessage> m_held;
};
