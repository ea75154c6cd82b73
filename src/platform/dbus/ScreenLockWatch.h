#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace movari {

// Tells when the agent's screen locks and unlocks, from every source the
// desktop has:
// - logind on the system bus: the Lock and Unlock signals of this process's
//   login session, and changes of its LockedHint property (set by the screen
//   locker);
// - org.freedesktop.ScreenSaver's ActiveChanged(b) on the session bus (KDE,
//   and other desktops with that service), and GNOME Shell's
//   org.gnome.ScreenSaver ActiveChanged(b). An active screen saver counts as
//   locked: the agent is away either way.
// Sources agree more often than not (a lock brings logind's Lock, the
// locker's LockedHint and ActiveChanged): each change is told once.
//
// Without a system bus (or logind, or a login session) it says so once in the
// log and keeps the session-bus sources.
class ScreenLockWatch final : public QObject {
    Q_OBJECT
public:
    static inline const QString LogindService = QStringLiteral("org.freedesktop.login1");

    // On the process's session and system buses.
    explicit ScreenLockWatch(QObject* parent = nullptr);
    ScreenLockWatch(const QDBusConnection& sessionBus, const QDBusConnection& systemBus, QObject* parent = nullptr);
    ~ScreenLockWatch() override;

    bool isLocked() const { return m_locked; }
    // The object path of this process's login session, once logind told it
    // (empty until then, or without logind).
    QString loginSession() const { return m_sessionPath; }

Q_SIGNALS:
    void locked();
    void unlocked();
    // logind's session was found and is watched (loginSession() is set).
    void loginSessionWatched();

private Q_SLOTS:
    void onScreenSaverActiveChanged(bool active);
    void onLogindLock();
    void onLogindUnlock();
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);

private:
    void watchSessionBus();
    void findLoginSession();
    void findAutoSession();
    void watchLoginSession(const QString& path);
    void noLoginSession(const QString& why);
    void report(bool locked, const char* source);

    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    QString m_sessionPath;
    bool m_locked = false;
};

} // namespace movari
