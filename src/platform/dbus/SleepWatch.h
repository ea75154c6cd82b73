#pragma once

// Tells when the machine has woken from sleep, from logind's PrepareForSleep
// signal on the system bus. Without a system bus (or where logind is not
// there) it never reports, and says so once in the log.

#include <QDBusConnection>
#include <QObject>

namespace movari {

class SleepWatch final : public QObject {
    Q_OBJECT
public:
    // Watches the system bus.
    explicit SleepWatch(QObject* parent = nullptr);
    // Watches the given bus (tests use a private one).
    explicit SleepWatch(const QDBusConnection& bus, QObject* parent = nullptr);

    // The bus is there and the signal is subscribed.
    bool watching() const { return m_watching; }

Q_SIGNALS:
    // The machine woke from sleep.
    void resumed();

private Q_SLOTS:
    // logind's PrepareForSleep: true before sleeping, false after waking.
    void prepareForSleep(bool sleeping);

private:
    void watch(QDBusConnection bus);

    bool m_watching = false;
};

} // namespace movari
