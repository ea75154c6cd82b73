#pragma once

// The StatusNotifierWatcher a panel runs (org.kde.StatusNotifierWatcher at
// /StatusNotifierWatcher), on a test's private bus: tray items register with
// it and a host may be registered; an item whose owner leaves the bus leaves
// the list. It answers from a thread of its own, so the
// test's main thread may wait on it: Qt asks it, blocking, whether a host is
// there when it makes a tray icon.

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

class StatusNotifierWatcherObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    StatusNotifierWatcherObject(const QString& connection, bool hostRegistered);

    QStringList registeredItems() const { return m_items; }
    bool hostRegistered() const { return m_hostRegistered; }
    int protocolVersion() const { return 0; }
    void setHostRegistered(bool registered);

public Q_SLOTS:
    // An item gives its bus name (its object is then /StatusNotifierItem) or its
    // object path on the caller's connection.
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    QDBusServiceWatcher m_owners; // a child, so it moves along: an item leaves when its bus name goes
    QStringList m_items;
    bool m_hostRegistered;
};

class StatusNotifierWatcherStandIn {
public:
    ~StatusNotifierWatcherStandIn();
    // Takes the watcher's name on the bus at this address: "" or why not.
    QString start(const QString& busAddress, bool hostRegistered);
    void stop();
    bool running() const { return m_watcher != nullptr; }
    // A host registers (StatusNotifierHostRegistered goes out) or goes away.
    void setHostRegistered(bool registered);

private:
    QThread m_thread;
    StatusNotifierWatcherObject* m_watcher = nullptr; // lives in m_thread
    QString m_connection;
};
