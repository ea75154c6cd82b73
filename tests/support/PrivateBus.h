#pragma once

// A D-Bus bus of the test's own (dbus-daemon --session), and the desktop
// services' stand-ins (DesktopServicesStandIn.cpp) in a process of their own.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrivateBus {
public:
    ~PrivateBus();
    // "" when running, else why not (dbus-daemon is missing or did not start):
    // the caller skips.
    QString start();
    QString address() const { return m_address; }
    // A connection of this process to the bus, under a name of its own; it is
    // closed before the bus stops.
    QDBusConnection connect();

private:
    QTemporaryDir m_dir; // the bus's configuration and socket
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

class DesktopStandIn {
public:
    ~DesktopStandIn();
    // Starts the stand-ins with these options on the given buses (an empty
    // address: none) and waits until they own their names: "" or why not.
    QString start(const QStringList& options, const QString& sessionBus, const QString& systemBus = {});
    // A line to the user at the desk: "input" or "unlock".
    void tell(const QByteArray& line);
    // Ends the process: its names leave the buses.
    void kill();
    // Stops and resumes the process (SIGSTOP/SIGCONT): services that do not answer.
    void freeze();
    void thaw();

private:
    QProcess m_process;
    bool m_frozen = false;
};
