#pragma once

#include <QWidget>

namespace movari {

// Alert windows are small borderless tool windows kept on top: no taskbar
// entry, and showing one never takes the keyboard focus from the window the
// agent types in. On X servers they are marked as notifications with no
// input, which compositors that run X programs (XWayland) also leave unfocused.
inline void makeAlertWindow(QWidget& w) {
    w.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                     Qt::NoDropShadowWindowHint);
    w.setAttribute(Qt::WA_ShowWithoutActivating);
    w.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    w.setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    w.setFocusPolicy(Qt::NoFocus);
}

} // namespace movari
