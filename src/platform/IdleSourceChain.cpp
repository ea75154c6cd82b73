/*
 * Tries the desktop's idle-time sources in a fixed order and keeps the first one that answers,
 * logging which it chose. Each open() returns null when its source is absent or silent. The first
 * non-null source becomes the result, together with its kind. idleSourceName() gives each kind the
 * text used in that log line.
 */
#include "platform/IdleSourceChain.h"

#include "platform/dbus/DBusIdleSources.h"
#include "platform/wayland/WaylandIdleSource.h"

#include <QLoggingCategory>

namespace movari {

namespace {

Q_LOGGING_CATEGORY(lcIdleChain, "movari.platform.idle")

DesktopIdleSource chosen(std::unique_ptr<IdleSource> source, IdleSourceKind kind) {
    qCInfo(lcIdleChain) << "idle time from" << idleSourceName(kind);
    return {std::move(source), kind};
}

} // namespace

const char* idleSourceName(IdleSourceKind kind) {
    switch (kind) {
    case IdleSourceKind::WaylandExtIdleNotify:
        return "the Wayland compositor (ext-idle-notify-v1)";
    case IdleSourceKind::WaylandKdeIdle:
        return "the Wayland compositor (org_kde_kwin_idle)";
    case IdleSourceKind::MutterIdleMonitor:
        return "GNOME's idle monitor (org.gnome.Mutter.IdleMonitor)";
    case IdleSourceKind::FreedesktopScreenSaver:
        return "the screen saver service (org.freedesktop.ScreenSaver)";
    case IdleSourceKind::X11ScreenSaver:
        return "the X server (MIT-SCREEN-SAVER)";
    case IdleSourceKind::None:
        break;
    }
    return "nowhere";
}

DesktopIdleSource openDesktopIdleSource(const IdleSourceOpener& openX11, const QDBusConnection& sessionBus) {
    if (auto wayland = WaylandIdleSource::open()) {
        // Any protocol other than ext-idle-notify-v1 is counted as org_kde_kwin_idle.
        const IdleSourceKind kind = wayland->protocol() == WaylandIdleSource::Protocol::ExtIdleNotify
                                        ? IdleSourceKind::WaylandExtIdleNotify
                                        : IdleSourceKind::WaylandKdeIdle;
        return chosen(std::move(wayland), kind);
    }
    if (auto mutter = MutterIdleSource::open(sessionBus))
        return chosen(std::move(mutter), IdleSourceKind::MutterIdleMonitor);
    // On an X11 session the X server sees every input, and the screen saver
    // services answer in different units (KDE's in milliseconds, those derived
    // from gnome-screensaver in seconds): the X server goes first there.
    bool x11Asked = false;
    // The X server is opened at most once. On an X11 session it is asked before the screen saver,
    // and if it gave nothing then, it is not asked again after it.
    const auto askX11 = [&]() -> std::unique_ptr<IdleSource> {
        if (x11Asked || !openX11)
            return nullptr;
        x11Asked = true;
        return openX11();
    };
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (auto x11 = askX11())
            return chosen(std::move(x11), IdleSourceKind::X11ScreenSaver);
    }
    if (auto screenSaver = ScreenSaverIdleSource::open(sessionBus))
        return chosen(std::move(screenSaver), IdleSourceKind::FreedesktopScreenSaver);
    if (auto x11 = askX11())
        return chosen(std::move(x11), IdleSourceKind::X11ScreenSaver);
    // Reached only when no source answered: the result's source is null and its kind is None.
    qCInfo(lcIdleChain) << "this desktop tells no idle time";
    return {};
}

} // namespace movari
