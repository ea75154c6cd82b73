#include "TrayHostWatch.h"

#include "system/SystemLog.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#if MOVARI_TRAY_XCB && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace movari {

namespace {

#if MOVARI_TRAY_XCB && QT_CONFIG(xcb)
// Owner window of the tray manager selection of the X screen, 0 when none.
xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

xcb_atom_t traySelection(xcb_connection_t* connection) {
    static xcb_atom_t selection = XCB_ATOM_NONE;
    if (selection == XCB_ATOM_NONE) {
        // The screen number follows the dot of the display name (":1.0").
        const QByteArray display = qgetenv("DISPLAY");
        const int dot = display.lastIndexOf('.');
        const QByteArray screen = dot > display.lastIndexOf(':') ? display.mid(dot + 1) : QByteArray("0");
        selection = internAtom(connection, "_NET_SYSTEM_TRAY_S" + screen);
    }
    return selection;
}

quint64 x11TrayOwner(xcb_connection_t* connection) {
    const xcb_atom_t selection = traySelection(connection);
    if (selection == XCB_ATOM_NONE)
        return 0;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return 0;
    const quint64 window = owner->owner;
    free(owner);
    return window;
}
// A new tray host announces itself with a MANAGER message on the root window.
// A host restarted between two checks may own the selection with a window of
// the same id as before, so the announcement is what tells it apart.
class ManagerAnnouncements : public QAbstractNativeEventFilter {
public:
    ManagerAnnouncements(xcb_connection_t* connection, std::function<void()> announced)
        : m_manager(internAtom(connection, "MANAGER")), m_selection(traySelection(connection)),
          m_announced(std::move(announced)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (client->type == m_manager && client->format == 32 && client->data.data32[1] == m_selection)
            m_announced();
        return false;
    }

private:
    xcb_atom_t m_manager;
    xcb_atom_t m_selection;
    std::function<void()> m_announced;
};

xcb_connection_t* x11Connection() {
    // Other platforms (offscreen among them) may offer the interface without a connection.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

} // namespace

TrayHostWatch::~TrayHostWatch() {
#if MOVARI_TRAY_XCB && QT_CONFIG(xcb)
    if (m_announcements && qApp)
        qApp->removeNativeEventFilter(static_cast<ManagerAnnouncements*>(m_announcements.get()));
#endif
}

TrayHostWatch::TrayHostWatch(QObject* parent) : QObject(parent) {
    m_timer.setInterval(CheckMs);
    connect(&m_timer, &QTimer::timeout, this, &TrayHostWatch::check);
    m_host = currentHost();
#if MOVARI_TRAY_XCB && QT_CONFIG(xcb)
    if (xcb_connection_t* connection = x11Connection()) {
        auto* filter = new ManagerAnnouncements(connection, [this] {
            // Handled after the event, once the host has set itself up.
            QTimer::singleShot(0, this, &TrayHostWatch::hostAnnounced);
        });
        m_announcements = std::shared_ptr<void>(filter, [](void* f) { delete static_cast<ManagerAnnouncements*>(f); });
        qApp->installNativeEventFilter(filter);
    }
#endif
}

void TrayHostWatch::hostAnnounced() {
    if (!m_timer.isActive())
        return;
    m_host = currentHost();
    qCInfo(lcSystem) << "tray host" << Qt::hex << m_host << "announced itself";
    Q_EMIT hostAppeared();
}

quint64 TrayHostWatch::currentHost() {
#if MOVARI_TRAY_XCB && QT_CONFIG(xcb)
    if (xcb_connection_t* connection = x11Connection())
        return x11TrayOwner(connection);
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
