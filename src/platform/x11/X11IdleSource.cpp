/*
 * Reports how long the X user has been idle, using the screen-saver extension over a display
 * connection that each X11IdleSource opens and owns. open() returns an object only once both the
 * connection and the extension are confirmed, so idleMs() can assume a live display; the
 * destructor closes that connection.
 */
#include "platform/x11/X11IdleSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace movari {

std::unique_ptr<X11IdleSource> X11IdleSource::open(const QByteArray& displayName) {
    // An empty name passes null, which makes Xlib pick the display from $DISPLAY.
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    // The event and error bases are not used; the query only checks that the extension exists, and
    // the display is closed again when it does not.
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<X11IdleSource>(new X11IdleSource(display));
}

X11IdleSource::~X11IdleSource() {
    XCloseDisplay(m_display);
}

// Fresh info is allocated and freed on every call; nullopt when allocation or the root-window
// query fails, otherwise the server's idle count in milliseconds.
std::optional<qint64> X11IdleSource::idleMs() const {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<qint64> idle;
    if (XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info))
        idle = static_cast<qint64>(info->idle);
    XFree(info);
    return idle;
}

} // namespace movari
