/*
 * Runs a StatusNotifierWatcher object on a worker thread, using a connection of its own. start()
 * opens a uniquely named connection and starts the thread. It then creates the object, moves it
 * there and registers its path and name from that thread, blocking until done. stop() unregisters
 * and deletes the object on that thread before ending the thread and closing the connection. The
 * object keeps the item list and the host flag; each change to them emits the matching watcher
 * signal. A QDBusServiceWatcher follows the bus names of registered items, so their entries drop
 * when the owner leaves.
 */
#include "StatusNotifierWatcherStandIn.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <atomic>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

StatusNotifierWatcherObject::StatusNotifierWatcherObject(const QString& connection, bool hostRegistered)
    : m_owners(this), m_hostRegistered(hostRegistered) {
    m_owners.setConnection(QDBusConnection(connection));
    // Only unregistration is watched. When a name goes it stops being watched, and each item
    // starting with that name and a slash is removed and announced.
    m_owners.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_owners, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& service) {
        m_owners.removeWatchedService(service);
        const QString prefix = service + QLatin1Char('/');
        // Iterates over a copy because entries are removed from m_items inside the loop.
        for (const QString& item : QStringList(m_items)) {
            if (item.startsWith(prefix)) {
                m_items.removeOne(item);
                Q_EMIT StatusNotifierItemUnregistered(item);
            }
        }
    });
}

void StatusNotifierWatcherObject::setHostRegistered(bool registered) {
    // Only a real change emits; setting the current value again sends nothing.
    if (m_hostRegistered == registered)
        return;
    m_hostRegistered = registered;
    if (registered)
        Q_EMIT StatusNotifierHostRegistered();
    else
        Q_EMIT StatusNotifierHostUnregistered();
}

void StatusNotifierWatcherObject::RegisterStatusNotifierItem(const QString& serviceOrPath,
                                                             const QDBusMessage& message) {
    // An item is named as "<bus name><object path>", as panels list them.
    const QString item = serviceOrPath.startsWith(QLatin1Char('/'))
                             ? message.service() + serviceOrPath
                             : serviceOrPath + QStringLiteral("/StatusNotifierItem");
    // A repeated registration of the same item adds no entry and sends no signal.
    if (m_items.contains(item))
        return;
    // The owner is the text before the first slash, e.g. ":1.5" from ":1.5/tray/1".
    m_owners.addWatchedService(item.section(QLatin1Char('/'), 0, 0));
    m_items << item;
    Q_EMIT StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcherObject::RegisterStatusNotifierHost(const QString&) {
    // The host's name is not kept; any call marks a host as present.
    setHostRegistered(true);
}

StatusNotifierWatcherStandIn::~StatusNotifierWatcherStandIn() {
    stop();
}

QString StatusNotifierWatcherStandIn::start(const QString& busAddress, bool hostRegistered) {
    static std::atomic<int> next = 0;
    m_connection = QStringLiteral("status-notifier-watcher-%1").arg(next++);
    if (!QDBusConnection::connectToBus(busAddress, m_connection).isConnected())
        return QStringLiteral("the watcher cannot connect to the bus");
    // The thread's event loop runs before the object moves there, so the blocking invoke below is
    // delivered instead of waiting forever.
    m_thread.start();
    m_watcher = new StatusNotifierWatcherObject(m_connection, hostRegistered);
    m_watcher->moveToThread(&m_thread);
    // Registered from its own thread, where the calls then reach it.
    QString error;
    // BlockingQueuedConnection makes this thread wait until the lambda has run on the worker
    // thread, so error can be captured by reference and read right after.
    QMetaObject::invokeMethod(
        m_watcher,
        [this, &error] {
            QDBusConnection bus(m_connection);
            if (!bus.registerObject(WatcherPath, m_watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                        QDBusConnection::ExportAllSignals))
                error = QStringLiteral("the watcher's object could not be registered");
            else if (!bus.registerService(WatcherService))
                error = QStringLiteral("the watcher's name is taken: ") + bus.lastError().message();
        },
        Qt::BlockingQueuedConnection);
    // Empty when both registrations worked.
    return error;
}

void StatusNotifierWatcherStandIn::stop() {
    if (!m_watcher)
        return;
    // The object is deleted on its own thread, together with its child service watcher, and only
    // then is the thread stopped.
    QMetaObject::invokeMethod(
        m_watcher,
        [this] {
            QDBusConnection bus(m_connection);
            bus.unregisterService(WatcherService);
            bus.unregisterObject(WatcherPath);
            delete m_watcher;
        },
        Qt::BlockingQueuedConnection);
    // Cleared so a second stop, as from the destructor, returns at once and running() reads false.
    m_watcher = nullptr;
    m_thread.quit();
    m_thread.wait();
    // The connection closes last, once the worker thread has finished.
    QDBusConnection::disconnectFromBus(m_connection);
}

void StatusNotifierWatcherStandIn::setHostRegistered(bool registered) {
    // Does nothing when not running; otherwise the change and its signal happen on the worker
    // thread, and this call returns after they have.
    if (m_watcher)
        QMetaObject::invokeMethod(
            m_watcher, [watcher = m_watcher, registered] { watcher->setHostRegistered(registered); },
            Qt::BlockingQueuedConnection);
}
