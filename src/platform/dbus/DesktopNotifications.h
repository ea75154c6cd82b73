#pragma once

// Alerts as desktop notifications, through the notification server on the
// session bus (org.freedesktop.Notifications). Where the client's positioned
// pop-ups cannot be placed (Wayland), this is how the agent still hears of a
// visitor, a message or a call.
//
// One notification per key (a conversation: the visitor's or row's id): a
// later show() of the same key replaces it in place. The server's action and
// closing signals come back by key; those of other programs' notifications
// are ignored. Every bus call is asynchronous: nothing here waits on the server.

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QDBusPendingCall;
class QDBusPendingCallWatcher;

namespace movari {

// A button of a notification: the id comes back in actionInvoked, the label is shown.
struct NotificationAction {
    QString id;
    QString label;
};

// How the client names itself to the notification server.
struct NotificationApp {
    // Shown as the sender.
    QString name = QStringLiteral("MOVARI");
    // The desktop file's name without ".desktop": the server finds the app's settings and icon by it.
    QString desktopEntry = QStringLiteral("movari");
    // An icon-theme name, or a file:// address.
    QString iconName = QStringLiteral("movari");
};

class DesktopNotifications final : public QObject {
    Q_OBJECT
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString Interface = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Category = QStringLiteral("im.received");

    // The click on the notification itself, and the dismiss button.
    static inline const NotificationAction OpenAction{QStringLiteral("default"), QStringLiteral("打开")};
    static inline const NotificationAction IgnoreAction{QStringLiteral("ignore"), QStringLiteral("忽略")};

    enum class Urgency : quint8 { Low = 0, Normal = 1, Critical = 2 };

    // Why the server closed a notification.
    enum CloseReason : uint { Expired = 1, DismissedByUser = 2, ClosedByClient = 3, Undefined = 4 };

    // On the session bus.
    explicit DesktopNotifications(const NotificationApp& app = {}, QObject* parent = nullptr);
    // On the given bus (tests use a private one).
    DesktopNotifications(const QDBusConnection& bus, const NotificationApp& app, QObject* parent = nullptr);

    // A notification server answered on the bus (false until its first answers arrive;
    // availabilityChanged tells when they do).
    bool available() const { return m_state == State::Ready; }
    // The server's capabilities, read once per server and kept.
    QStringList capabilities() const { return m_capabilities; }
    // Notifications are held back: the client's own do-not-disturb switch, or
    // the desktop's (the server's Inhibited property, where it has one).
    bool suppressed() const { return m_ownSwitch || m_serverInhibited; }
    void setSuppressed(bool on);

    // Shows the alert of key, replacing the one shown for it before. The body
    // is plain text (page text cleaned first); it is escaped for servers that
    // read markup. Actions are offered only where the server shows them. Before
    // the server's first answer the alert waits; without a server, or while
    // suppressed, nothing is shown.
    void show(const QString& key, const QString& summary, const QString& body,
              const QList<NotificationAction>& actions = {}, Urgency urgency = Urgency::Normal);
    // Takes the notification of key off the screen (closed follows).
    void close(const QString& key);
    void closeAll();

Q_SIGNALS:
    // The agent chose an action of key's notification ("default": clicked it).
    void actionInvoked(const QString& key, const QString& actionId);
    // An activation token for the window that the coming action raises
    // (xdg-activation on Wayland); servers that have one send it just before actionInvoked.
    void activationToken(const QString& key, const QString& token);
    // Key's notification is gone; reason is a CloseReason.
    void closed(const QString& key, uint reason);
    // Told once the server's first answers are in, then whenever a server comes or goes.
    void availabilityChanged(bool available);
    void suppressedChanged(bool suppressed);

private Q_SLOTS:
    // Bus signals; QtDBus delivers them to slots named by signature only.
    void onActionInvoked(uint id, const QString& actionId);
    void onActivationToken(uint id, const QString& token);
    void onNotificationClosed(uint id, uint reason);
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    enum class State { Asking, Ready, Absent };

    struct Request {
        QString key;
        QString summary;
        QString body;
        QList<NotificationAction> actions;
        Urgency urgency = Urgency::Normal;
    };

    // What is known of one key's notification.
    struct Entry {
        uint id = 0;                 // the server's id; 0 while there is none
        bool sending = false;        // a Notify awaits its reply
        std::optional<Request> next; // a show() that came meanwhile: sent with the reply's id
        bool closeOnReply = false;   // close() came meanwhile
    };

    void start();
    // Reads the server's capabilities and Inhibited property; alerts wait until both answered.
    void ask();
    void readInhibited();
    void capabilitiesRead(QDBusPendingCallWatcher* call);
    void inhibitedRead(QDBusPendingCallWatcher* call);
    void settle();
    void announce();
    // Runs done with the answer of call, unless the server changed meanwhile.
    void whenAnswered(const QDBusPendingCall& call, void (DesktopNotifications::*done)(QDBusPendingCallWatcher*));
    void submit(const Request& request);
    void send(const Request& request);
    void notified(const QString& key, QDBusPendingCallWatcher* call);
    void closeId(uint id);
    // The server that showed them is gone: every key's notification with it.
    void forgetNotifications();
    // True while suppressed; the first alert held back is logged.
    bool holdBack();
    void setServerInhibited(bool on);
    void suppressionChanged(bool before);

    QDBusConnection m_bus;
    NotificationApp m_app;
    State m_state = State::Asking;
    // Bumped whenever the server changes: answers of an earlier one are dropped.
    quint64 m_generation = 0;
    bool m_capabilitiesDue = false;
    bool m_inhibitedDue = false;
    bool m_capabilitiesOk = false;
    std::optional<bool> m_announced;
    // The unique bus name of the server whose capabilities are kept.
    QString m_owner;
    QStringList m_capabilities;
    bool m_ownSwitch = false;
    bool m_serverInhibited = false;
    bool m_toldSuppressed = false;
    // show()s made before the server's first answers, one per key, oldest first.
    QList<Request> m_early;
    QHash<QString, Entry> m_entries;
    QHash<uint, QString> m_keys;
};

} // namespace movari
