#pragma once

#include "platform/GlobalShortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusObjectPath;
class QDBusPendingCallWatcher;
class QTimer;

namespace movari {

// A function key held through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts on the session bus; Wayland desktops
// such as KDE Plasma 5.27). The portal answers each step later, with a Response
// signal on a Request object, and may ask the user first (KDE shows a dialog),
// so grabFunctionKey() answers Grabbed at once and the binding goes on in the
// background: a session is created, then the key is bound in it as the one
// shortcut "movari-hotkey". When the desktop refuses, cancels, binds something
// else, does not answer in time, or later takes the key back (closes the
// session, leaves the bus), the key is dropped and the lost handler is called.
// Signals count only when the current owner of the portal's name sent them;
// that owner is asked for on construction, and a grab made before the bus has
// answered waits for it (with no portal, that key is then lost).
// Nothing here blocks except available().
class PortalGlobalShortcut final : public QObject, public GlobalShortcut {
    Q_OBJECT
public:
    // Each step (creating the session, binding the key) may wait for the user.
    static constexpr int DefaultTimeoutMs = 120000;
    static constexpr int AvailableTimeoutMs = 1500;
    static inline const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString ObjectPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString Interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    static inline const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
    static inline const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");
    static inline const QString ShortcutId = QStringLiteral("movari-hotkey");
    // What the desktop shows the user for the key.
    static inline const QString Description = QStringLiteral("打开主窗体");

    explicit PortalGlobalShortcut(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    // The session is closed.
    ~PortalGlobalShortcut() override;

    PortalGlobalShortcut(const PortalGlobalShortcut&) = delete;
    PortalGlobalShortcut& operator=(const PortalGlobalShortcut&) = delete;

    // Whether a portal on the bus offers GlobalShortcuts (it answers the
    // interface's version within AvailableTimeoutMs). Blocks until then.
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());

    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // Unavailable for a number outside 1 to 12 or with no portal on the bus;
    // otherwise Grabbed, and the lost handler tells when the desktop refuses.
    GrabResult grabFunctionKey(int number) override;
    void release() override;
    // The key held or being bound; 0 when none.
    int heldKey() const override { return m_number; }
    // The desktop confirmed the binding of the held key.
    bool bound() const { return m_step == Step::Bound; }
    // The portal's name has an owner, as last heard from the bus (true until
    // the first answer, which comes soon after construction; a grab before it
    // waits for it).
    bool portalOnBus() const;

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void onActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                     const QVariantMap& options, const QDBusMessage& message);
    void onSessionClosed(const QVariantMap& details, const QDBusMessage& message);
    void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    // FindingPortal: the key is chosen, the portal's owner not known yet.
    enum class Step { Idle, FindingPortal, CreatingSession, Binding, Bound };

    struct EarlyResponse {
        QString path;
        uint response = 0;
        QVariantMap results;
    };

    // Goes on with a grab that waited for the portal's owner.
    void ownerKnown();
    void createSession();
    // Sends a call that answers with a Request object for token; its Response ends the step.
    void startRequest(QDBusMessage call, const QString& token);
    void onReply(QDBusPendingCallWatcher* watcher, quint64 generation);
    void onTimeout();
    void finishStep(uint response, const QVariantMap& results);
    void bind();
    // Drops the key and tells the holder.
    void lose(const QString& reason);
    // Closes what is open at the portal and forgets the key.
    void drop();
    void stopWaiting();
    void closeAt(const QString& path, const QString& interface);
    bool fromPortal(const QDBusMessage& message) const;

    QDBusConnection m_bus;
    QTimer* m_timer;
    int m_timeoutMs = DefaultTimeoutMs;
    int m_number = 0;
    Step m_step = Step::Idle;
    // Raised whenever a step ends, so that late replies of an earlier one are ignored.
    quint64 m_generation = 0;
    // The session: its expected path once asked for, the portal's handle once answered.
    QString m_session;
    // The running step's Request: the path worked out before the call and the one the reply named.
    QString m_requestPath;
    QString m_requestHandle;
    // Where this connection's Request objects live; responses under it that come
    // before the call's reply are kept until the reply names the handle.
    QString m_senderFolder;
    QList<EarlyResponse> m_early;
    // The unique name owning the portal's name; "" when none.
    QString m_portalOwner;
    bool m_ownerKnown = false;
    bool m_listening = false;
};

} // namespace movari
