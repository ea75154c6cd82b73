#pragma once

// The stand-in portals on a private bus (PrivateBus), and desktop pictures of
// a known pattern.

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QStringList>

// A stand-in portal process on a private bus: StandInScreenshotPortal unless
// another program is named (StandInShortcutsPortal).
class StandInPortal {
public:
    explicit StandInPortal(QString program = QString());
    ~StandInPortal();
    // "" when it owns the portal's name, else why not.
    QString start(const QString& busAddress, const QStringList& arguments);
    // The lines it printed so far ("call ...", "close ...", "response ...").
    QStringList lines();
    // Waits until a line starting with prefix was printed.
    bool waitForLine(const QString& prefix, int ms = 5000);
    // A line to the stand-in's standard input (a command such as "press").
    void tell(const QByteArray& line);
    // Ends the process at once: the portal's name leaves the bus.
    void kill();

private:
    QString m_program;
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
