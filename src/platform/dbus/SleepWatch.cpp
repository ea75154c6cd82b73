/*
 * Subscribes to logind's PrepareForSleep signal on one D-Bus connection and turns its waking edge
 * into resumed(). Both constructors go through watch(), which logs once and leaves watching()
 * false when the bus is down or the subscription is refused; after that nothing ever reports.
 */
#include "platform/dbus/SleepWatch.h"

#include <QDBusError>
#include <QLoggingCategory>

namespace movari {

namespace {
Q_LOGGING_CATEGORY(lcSleep, "movari.platform.sleep")
const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

SleepWatch::SleepWatch(QObject* parent) : QObject(parent) {
    // The default connection is the process's system bus, where logind lives.
    watch(QDBusConnection::systemBus());
}

SleepWatch::SleepWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    watch(bus);
}

void SleepWatch::watch(QDBusConnection bus) {
    if (!bus.isConnected()) {
        qCInfo(lcSleep).noquote() << "no system bus (" + bus.lastError().message() +
                                          "): waking from sleep is not noticed";
        return;
    }
    // QtDBus delivers bus signals to a slot named by its signature only.
    m_watching = bus.connect(LogindService, LogindPath, LogindManager, QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool)));
    if (!m_watching)
        qCInfo(lcSleep).noquote() << "logind's sleep signal cannot be watched (" + bus.lastError().message() +
                                          "): waking from sleep is not noticed";
}

void SleepWatch::prepareForSleep(bool sleeping) {
    qCInfo(lcSleep) << (sleeping ? "the machine goes to sleep" : "the machine woke from sleep");
    // PrepareForSleep(true) is only logged; resumed() fires on false, the wake after a sleep.
    if (!sleeping)
        Q_EMIT resumed();
}

} // namespace movari
