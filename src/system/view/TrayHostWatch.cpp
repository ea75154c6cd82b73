#include "TrayHostWatch.h"

#include "system/SystemLog.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#if MOVARI_TRAY_XCB && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace movari {

namespace {

#if MOVARI_TRAY_XCB && QT_CONFIG(xcb)
// Owner window of the tray manager selection of the X screen, 0 when none.
quint64 x11TrayOwner(xcb_connection_t* connection) {
    static xcb_atom_t selection = XCB_ATOM_NONE;
    if (selection == XCB_ATOM_NONE) {
        // The screen number follows the dot of the display name (":1.0").
        const QByteArray display = qgetenv("DISPLAY");
        const int dot = display.lastIndexOf('.');
        const QByteArray screen = dot > display.lastIndexOf(':') ? display.mid(dot + 1) : QByteArray("0");
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + screen;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
        if (!reply)
            return 0;
        selection = reply->atom;
        free(reply);
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return 0;
    const quint64 window = owner->owner;
    free(owner);
    return window;
}
#endif

} // namespace

TrayHostWatch::TrayHostWatch(QObject* parent) : QObject(parent) {
    m_timer.setInterval(CheckMs);
    connect(&m_timer, &QTimer::timeout, this, &TrayHostWatch::check);
    m_host = currentHost();
}

quint64 TrayHostWatch::currentHost() {
#if MOVARI_TRAY_XCB && QT_CONFIG(xcb)
    // Other platforms (offscreen among them) may offer the interface without a connection.
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection())
            return x11TrayOwner(x11->connection());
    }
#endif
    return QSystemTrayIcon::isSystemTrayAvailable() ? 1 : 0;
}

void TrayHostWatch::check() {
    const quint64 host = currentHost();
    if (host == m_host)
        return;
    const quint64 previous = m_host;
    m_host = host;
    if (host == 0) {
        qCInfo(lcSystem) << "tray host went away";
        Q_EMIT hostLost();
        return;
    }
    qCInfo(lcSystem) << "tray host" << Qt::hex << host << "took over from" << previous;
    Q_EMIT hostAppeared();
}

} // namespace movari
