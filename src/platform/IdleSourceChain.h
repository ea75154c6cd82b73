#pragma once

#include "platform/IdleSource.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

namespace movari {

// Where the desktop's idle time comes from, in the order they are tried.
enum class IdleSourceKind {
    None,
    WaylandExtIdleNotify,
    WaylandKdeIdle,
    MutterIdleMonitor,
    FreedesktopScreenSaver,
    X11ScreenSaver,
};

const char* idleSourceName(IdleSourceKind kind);

struct DesktopIdleSource {
    // Null: this desktop tells no idle time.
    std::unique_ptr<IdleSource> source;
    IdleSourceKind kind = IdleSourceKind::None;
};

using IdleSourceOpener = std::function<std::unique_ptr<IdleSource>()>;

// Opens the first idle source the desktop answers for: the Wayland
// compositor's idle notifications (ext-idle-notify-v1, then
// org_kde_kwin_idle; $WAYLAND_DISPLAY), GNOME's idle monitor and the
// freedesktop screen saver (on sessionBus), then the X server through
// openX11 (the X11 idle source's open(), when given); on an X11 session (no
// $WAYLAND_DISPLAY) the X server is asked before the screen saver. The Wayland
// compositor comes first because under XWayland the X server only sees input
// to X windows. Logs the choice.
DesktopIdleSource openDesktopIdleSource(const IdleSourceOpener& openX11 = {},
                                        const QDBusConnection& sessionBus = QDBusConnection::sessionBus());

} // namespace movari
