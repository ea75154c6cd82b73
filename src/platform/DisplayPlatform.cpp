/*
 * Picks Qt's display platform from environment variables and, in apply(), writes it into
 * QT_QPA_PLATFORM before Qt reads it. choose() looks only at the environment it is given, so it
 * can be run on a made-up one, while apply() hands it the process's real environment.
 */
#include "platform/DisplayPlatform.h"

namespace movari {

DisplayPlatform DisplayPlatform::choose(const QProcessEnvironment& env) {
    if (!env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {{}, QStringLiteral("QT_QPA_PLATFORM chooses the platform")};
    // The value is trimmed and lower-cased, so " Wayland " forces wayland. Any other value is
    // ignored and the session's variables decide.
    const QString forced = env.value(QStringLiteral("MOVARI_PLATFORM")).trimmed().toLower();
    if (forced == QLatin1String("wayland") || forced == QLatin1String("xcb"))
        return {forced.toLatin1(), QStringLiteral("MOVARI_PLATFORM chooses %1").arg(forced)};
    const bool wayland = !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const bool x11 = !env.value(QStringLiteral("DISPLAY")).isEmpty();
    // Wayland stays behind as Qt's fallback, for an X server this user may not reach.
    if (wayland && x11)
        return {QByteArrayLiteral("xcb;wayland"),
                QStringLiteral("a Wayland session with XWayland: X11 keeps the window on top, docked at the edges "
                               "and the alert windows in their places")};
    if (wayland)
        return {{}, QStringLiteral("a Wayland session without an X server: Qt's Wayland platform")};
    return {{}, QStringLiteral("Qt's own choice")};
}

DisplayPlatform DisplayPlatform::apply() {
    DisplayPlatform choice = choose(QProcessEnvironment::systemEnvironment());
    // An empty platform leaves the variable unset, and Qt then chooses by itself.
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    return choice;
}

} // namespace movari
