#pragma once

#include <QWindow>

namespace movari {

// Gives a top-level window a taskbar button or takes it away. Under X11 this
// is the window manager state "_NET_WM_STATE_SKIP_TASKBAR": written on the
// window before it is mapped, and asked of the window manager once it is.
// Other platforms: nothing (a window there keeps its button).
class X11TaskbarButton {
public:
    // Call before the window is shown (its native window exists, not yet mapped).
    static void applyBeforeShow(WId window, bool button);
    // Call on a shown window.
    static void applyShown(WId window, bool button);
    // Whether the window's state property currently asks for no taskbar button (X11 only; false elsewhere).
    static bool skipsTaskbar(WId window);
};

} // namespace movari
