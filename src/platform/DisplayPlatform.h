#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace movari {

// Which of Qt's display platforms the client runs on, chosen before the
// QApplication exists. On a Wayland session with an X server beside it
// (XWayland) the client runs on X11: there the console window can stay on top
// and dock at the screen's edges, and the alert windows land where they are
// placed; Wayland offers no protocol for any of these. Everything the client
// asks of the desktop (idle time, screen lock, screenshots, notifications)
// goes through the compositor and D-Bus whichever platform runs.
//
// MOVARI_PLATFORM=wayland or =xcb forces a platform; QT_QPA_PLATFORM, when
// set, is left as it is.
struct DisplayPlatform {
    // The value for QT_QPA_PLATFORM (a list tried in turn); empty: leave Qt's own choice.
    QByteArray platform;
    // Why, for the log.
    QString reason;

    static DisplayPlatform choose(const QProcessEnvironment& environment);
    // Chooses from the process environment and sets QT_QPA_PLATFORM when a platform was chosen.
    static DisplayPlatform apply();
};

} // namespace movari
