#pragma once

#include "platform/IdleSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace movari {

// Idle time asked of a desktop service on the session bus.
//
// The GUI thread never waits long for it. Each idleMs() sends a new question
// without waiting and returns the last answer while that is at most
// maxAnswerAge() old, so an answer lags the desktop by up to one poll: the
// switch to away comes that much later, and never early. Only when there is
// no recent answer (the first question, or after a pause in polling) does
// idleMs() wait for one, for at most WaitMs; a service that let that pass
// unanswered is not waited for again until it answers a question sent
// without waiting. A service that leaves the bus or answers with an error
// makes idleMs() nullopt at once.
class DBusIdleSource : public IdleSource {
public:
    // The longest idleMs() (and open()) waits for an answer.
    static constexpr int WaitMs = 200;
    // A question sent without waiting counts as unanswered after this.
    static constexpr int QuestionTimeoutMs = 5000;
    // Three polls of the idle watch.
    static constexpr int DefaultMaxAnswerAgeMs = 12000;

    ~DBusIdleSource() override;

    DBusIdleSource(const DBusIdleSource&) = delete;
    DBusIdleSource& operator=(const DBusIdleSource&) = delete;

    std::optional<qint64> idleMs() const override;

    int maxAnswerAge() const { return m_maxAnswerAgeMs; }
    void setMaxAnswerAge(int ms) { m_maxAnswerAgeMs = ms; }

protected:
    DBusIdleSource(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                   const QString& method);

    // Waits up to WaitMs for a first answer: false when the service gave none
    // (absent, an error, no reply in time, or a reply not of its shape).
    bool answersNow();
    // Milliseconds from a reply, or nullopt when the reply is not of the
    // service's shape.
    virtual std::optional<qint64> fromReply(const QDBusMessage& reply) const = 0;

private:
    QDBusMessage question() const;
    void ask() const;
    void take(const QDBusMessage& reply) const;
    void forget() const;

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_method;
    int m_maxAnswerAgeMs = DefaultMaxAnswerAgeMs;
    // Holds the connections to replies and to the name watch: they end with it.
    std::unique_ptr<QObject> m_context;
    QDBusServiceWatcher* m_watcher = nullptr;

    mutable std::optional<qint64> m_answer;
    mutable QElapsedTimer m_answerAge;
    mutable bool m_asking = false;
    // The last question went without a reply in time.
    mutable bool m_silent = false;
};

// GNOME Shell's (Mutter's) idle monitor: org.gnome.Mutter.IdleMonitor at
// /org/gnome/Mutter/IdleMonitor/Core, GetIdletime() -> t, milliseconds. This
// is how GNOME tells the idle time on Wayland as on X11.
class MutterIdleSource final : public DBusIdleSource {
public:
    static inline const QString Service = QStringLiteral("org.gnome.Mutter.IdleMonitor");
    static inline const QString Path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
    static inline const QString Interface = QStringLiteral("org.gnome.Mutter.IdleMonitor");

    // Null when the monitor does not answer within WaitMs.
    static std::unique_ptr<MutterIdleSource> open(const QDBusConnection& bus = QDBusConnection::sessionBus());

private:
    explicit MutterIdleSource(const QDBusConnection& bus);
    std::optional<qint64> fromReply(const QDBusMessage& reply) const override;
};

// org.freedesktop.ScreenSaver GetSessionIdleTime() -> u at /org/freedesktop/ScreenSaver.
//
// The freedesktop idle-inhibition interface has only Inhibit and
// UnInhibit on this name; GetSessionIdleTime is KDE's. Its introspection
// calls the value "seconds", but KDE's screen locker answers with KIdleTime's
// idle time, which is in milliseconds: read as milliseconds. GNOME's settings
// daemon owns the name too and answers org.freedesktop.DBus.Error.NotSupported,
// as KDE's locker does on Wayland: no idle time from it then.
class ScreenSaverIdleSource final : public DBusIdleSource {
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
    static inline const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

    // Null when the service does not answer with an idle time within WaitMs.
    static std::unique_ptr<ScreenSaverIdleSource> open(const QDBusConnection& bus = QDBusConnection::sessionBus());

private:
    explicit ScreenSaverIdleSource(const QDBusConnection& bus);
    std::optional<qint64> fromReply(const QDBusMessage& reply) const override;
};

} // namespace movari
