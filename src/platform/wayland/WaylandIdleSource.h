#pragma once

#include "platform/IdleSource.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFlags>

#include <memory>
#include <optional>

class QSocketNotifier;

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace movari {

// Idle time from a Wayland compositor, over a connection of its own to the
// compositor: it works whatever the GUI toolkit's platform is, XWayland
// included, where the X server only sees input to X windows.
//
// The compositor does not tell an idle time; it tells when the seat has gone
// without input for a timeout of the client's choice ("idled") and when input
// comes back ("resumed"). The source asks for a short timeout and counts from
// there: after "idled" the idle time is the time since the "idled" event plus
// the timeout, after "resumed" it is 0. It cannot know input from before it
// was opened: the count starts then.
//
// Events are read in the Qt event loop (a socket notifier on the connection)
// and also when idleMs() is asked, so no thread of its own is needed.
class WaylandIdleSource final : public IdleSource {
public:
    enum class Protocol {
        ExtIdleNotify = 0x1, // ext-idle-notify-v1 (wayland-protocols, staging)
        KdeIdle = 0x2,       // org_kde_kwin_idle (KWin; wlroots compositors up to sway 1.7)
    };
    Q_DECLARE_FLAGS(Protocols, Protocol)

    static constexpr quint32 DefaultTimeoutMs = 1000;

    // Connects to the compositor (empty: $WAYLAND_DISPLAY, a socket name or an
    // absolute path) and asks for idle notifications on its first seat, with
    // ext-idle-notify-v1 if it offers that and it is allowed, else with
    // org_kde_kwin_idle. Null when no display is named, the compositor does not
    // answer, or it offers no seat or no allowed protocol.
    static std::unique_ptr<WaylandIdleSource> open(const QByteArray& displayName = {},
                                                   Protocols allowed = {Protocol::ExtIdleNotify, Protocol::KdeIdle},
                                                   quint32 timeoutMs = DefaultTimeoutMs);
    ~WaylandIdleSource() override;

    WaylandIdleSource(const WaylandIdleSource&) = delete;
    WaylandIdleSource& operator=(const WaylandIdleSource&) = delete;

    // nullopt once the connection is lost (the compositor ended or closed it)
    // or the seat or idle global went away.
    std::optional<qint64> idleMs() const override;

    Protocol protocol() const { return m_protocol; }
    static const char* protocolName(Protocol protocol);

private:
    WaylandIdleSource() = default;

    bool setUp(const QByteArray& displayName, Protocols allowed, quint32 timeoutMs);
    // Reads and dispatches what the compositor sent, without waiting.
    void pump() const;
    void fail(const char* why) const;

    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void onExtIdled(void* data, ext_idle_notification_v1* notification);
    static void onExtResumed(void* data, ext_idle_notification_v1* notification);
    static void onKdeIdle(void* data, org_kde_kwin_idle_timeout* timeout);
    static void onKdeResumed(void* data, org_kde_kwin_idle_timeout* timeout);
    void idled();
    void resumed();

    struct Global {
        uint32_t name = 0;
        uint32_t version = 0;
    };

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    Global m_seatGlobal;
    Global m_extGlobal;
    Global m_kdeGlobal;
    wl_seat* m_seat = nullptr;
    ext_idle_notifier_v1* m_extNotifier = nullptr;
    ext_idle_notification_v1* m_extNotification = nullptr;
    org_kde_kwin_idle* m_kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* m_kdeTimeout = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    Protocol m_protocol = Protocol::ExtIdleNotify;
    qint64 m_timeoutMs = DefaultTimeoutMs;
    QElapsedTimer m_clock;
    // On m_clock: when the last input before the current idle stretch was, or
    // nullopt while the seat is in use.
    std::optional<qint64> m_idleSince;
    mutable bool m_failed = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(WaylandIdleSource::Protocols)

} // namespace movari
