#pragma once

// A private D-Bus session bus per test fixture, the stand-in screenshot portal
// on it, and desktop pictures of a known pattern.

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

// dbus-daemon --session on a socket in a temporary folder; this process talks
// to it through a named connection of its own (the process's session bus is
// left alone).
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    // "" when running, else why not (the caller skips).
    QString start();
    const QString& address() const { return m_address; }
    // A new connection to the bus (a new unique name each time).
    QDBusConnection connect();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// The stand-in portal process (StandInScreenshotPortal) on a private bus.
class StandInPortal {
public:
    ~StandInPortal();
    // "" when it owns the portal's name, else why not.
    QString start(const QString& busAddress, const QStringList& arguments);
    // The lines it printed so far ("call ...", "close ...", "response ...").
    QStringList lines();
    // Waits until a line starting with prefix was printed.
    bool waitForLine(const QString& prefix, int ms = 5000);

private:
    QProcess m_process;
    QStringList m_lines;
};

// Colour of quadrant q (0 top left, 1 top right, 2 bottom left, 3 bottom right) of screen s.
QColor quadrantColour(int screen, int quadrant);
// One screen of device size size in four coloured quadrants.
QImage quadrantScreen(int screen, QSize size);
// The whole desktop of the given screens (logical) at scale device pixels per
// logical pixel: each screen in its quadrants, the rest black.
QImage quadrantDesktop(const QList<QRect>& screens, int scale);
// First pixel where two pictures differ, or "" when they are alike (sizes too).
QString firstDifference(const QImage& actual, const QImage& expected);
