/*
 * Watches a Wayland seat for idle time over a private connection to the compositor. open() runs
 * setUp(), which makes two time-limited round trips. The first fills the seat and idle-protocol
 * records through onGlobal. The second confirms that the binds and the notification request were
 * accepted. Afterwards the socket notifier and every idleMs() call both go through pump(), whose
 * dispatch runs the idled/resumed callbacks that keep m_idleSince on m_clock. A broken connection,
 * or the removal of a global in use, goes through fail(), and from then on idleMs() answers
 * nullopt.
 */
#include "platform/wayland/WaylandIdleSource.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include <poll.h>

namespace movari {

namespace {

Q_LOGGING_CATEGORY(lcWaylandIdle, "movari.platform.idle")

// How long open() waits for each answer of the compositor. A live one answers
// in milliseconds; a stopped one would otherwise hold the start-up forever.
constexpr int AnswerTimeoutMs = 2000;

// The sync callback's done event sets the bool whose address roundtrip() passed as listener data,
// ending its loop.
void onSyncDone(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener syncListener = {onSyncDone};

// wl_display_roundtrip() with a time limit: false when the connection failed
// or the compositor did not answer in time.
bool roundtrip(wl_display* display, int timeoutMs) {
    // done lives on this stack frame, so the callback is destroyed before returning and can never
    // write to it later.
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    if (!callback)
        return false;
    wl_callback_add_listener(callback, &syncListener, &done);
    const QDeadlineTimer deadline(timeoutMs);
    bool ok = true;
    while (!done) {
        if (wl_display_dispatch_pending(display) < 0) {
            ok = false;
            break;
        }
        if (done)
            break;
        // prepare_read refuses while events are already queued; looping back to dispatch_pending
        // handles them instead of blocking in poll with work pending.
        if (wl_display_prepare_read(display) != 0)
            continue; // more events queued meanwhile: dispatch them first
        // The sync request must reach the compositor before waiting for its answer. EAGAIN only
        // means the socket buffer is full, and the next pass flushes again.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            ok = false;
            break;
        }
        pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
        const int ready = ::poll(&fd, 1, int(deadline.remainingTime()));
        // After a successful prepare_read, every path must either read or cancel. Once the
        // deadline passes, remainingTime() is 0, poll returns 0 at once and the round trip fails.
        // EINTR retries with whatever time is left.
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (wl_display_read_events(display) < 0) {
            ok = false;
            break;
        }
    }
    wl_callback_destroy(callback);
    return ok && done;
}

} // namespace

std::unique_ptr<WaylandIdleSource> WaylandIdleSource::open(const QByteArray& displayName, Protocols allowed,
                                                           quint32 timeoutMs) {
    // An empty name falls back to the environment. If that is empty too, or no protocol is
    // allowed, nothing is connected.
    const QByteArray name = displayName.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : displayName;
    if (name.isEmpty() || !allowed)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it. If setUp fails, this pointer's
    // destructor releases whatever setUp had created, since the destructor checks each handle.
    std::unique_ptr<WaylandIdleSource> source(new WaylandIdleSource);
    if (!source->setUp(name, allowed, timeoutMs))
        return nullptr;
    return source;
}

bool WaylandIdleSource::setUp(const QByteArray& displayName, Protocols allowed, quint32 timeoutMs) {
    m_display = wl_display_connect(displayName.constData());
    if (!m_display) {
        qCDebug(lcWaylandIdle) << "no Wayland compositor at" << displayName;
        return false;
    }
    m_registry = wl_display_get_registry(m_display);
    // libwayland keeps the listener's address, so it needs static storage; this is passed as the
    // data the callbacks cast back.
    static const wl_registry_listener listener = {onGlobal, onGlobalRemove};
    wl_registry_add_listener(m_registry, &listener, this);
    // This round trip makes the compositor announce every global, so the three Global records are
    // filled before they are checked below.
    if (!roundtrip(m_display, AnswerTimeoutMs)) {
        qCInfo(lcWaylandIdle) << "the Wayland compositor at" << displayName << "did not answer";
        return false;
    }

    // ext-idle-notify wins when both are offered and allowed. With both offered but only KdeIdle
    // allowed, useExt is false and useKde true.
    const bool useExt = m_extGlobal.name && allowed.testFlag(Protocol::ExtIdleNotify);
    const bool useKde = !useExt && m_kdeGlobal.name && allowed.testFlag(Protocol::KdeIdle);
    if (!m_seatGlobal.name || (!useExt && !useKde)) {
        qCDebug(lcWaylandIdle) << "the Wayland compositor offers no seat or no idle notifications"
                               << "(ext-idle-notify-v1:" << bool(m_extGlobal.name)
                               << "org_kde_kwin_idle:" << bool(m_kdeGlobal.name) << ")";
        return false;
    }

    // Version 1 of each is all that is used.
    m_seat = static_cast<wl_seat*>(wl_registry_bind(m_registry, m_seatGlobal.name, &wl_seat_interface, 1));
    // Kept so idled() can date the idle stretch back by the timeout.
    m_timeoutMs = timeoutMs;
    if (useExt) {
        m_protocol = Protocol::ExtIdleNotify;
        m_extNotifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(m_registry, m_extGlobal.name, &ext_idle_notifier_v1_interface, 1));
        m_extNotification = ext_idle_notifier_v1_get_idle_notification(m_extNotifier, timeoutMs, m_seat);
        static const ext_idle_notification_v1_listener extListener = {onExtIdled, onExtResumed};
        ext_idle_notification_v1_add_listener(m_extNotification, &extListener, this);
    } else {
        m_protocol = Protocol::KdeIdle;
        m_kdeIdle = static_cast<org_kde_kwin_idle*>(
            wl_registry_bind(m_registry, m_kdeGlobal.name, &org_kde_kwin_idle_interface, 1));
        m_kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_kdeIdle, m_seat, timeoutMs);
        static const org_kde_kwin_idle_timeout_listener kdeListener = {onKdeIdle, onKdeResumed};
        org_kde_kwin_idle_timeout_add_listener(m_kdeTimeout, &kdeListener, this);
    }
    // The count starts with the notification object: the compositor times the
    // first idle stretch from its creation.
    m_clock.start();
    // A protocol error against the binds or the idle request breaks the connection, which shows up
    // as a failed round trip here; get_error then holds the errno.
    if (!roundtrip(m_display, AnswerTimeoutMs)) {
        qCInfo(lcWaylandIdle) << "the Wayland compositor refused idle notifications:"
                              << std::strerror(wl_display_get_error(m_display));
        return false;
    }

    // The notifier is the lambda's context object, so resetting it also disconnects the lambda.
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { pump(); });
    qCDebug(lcWaylandIdle) << "idle notifications from the Wayland compositor at" << displayName << "with"
                           << protocolName(m_protocol);
    return true;
}

WaylandIdleSource::~WaylandIdleSource() {
    // The notifier goes first, so the descriptor is no longer watched when disconnect closes it.
    // Proxies are destroyed children before parents, and the flush sends those requests before the
    // display goes.
    m_notifier.reset();
    if (m_extNotification)
        ext_idle_notification_v1_destroy(m_extNotification);
    if (m_extNotifier)
        ext_idle_notifier_v1_destroy(m_extNotifier);
    if (m_kdeTimeout)
        org_kde_kwin_idle_timeout_release(m_kdeTimeout);
    if (m_kdeIdle)
        org_kde_kwin_idle_destroy(m_kdeIdle);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

// Pumping first takes in events the Qt loop has not yet delivered. Between input and the next
// idled event the answer is 0, so stretches shorter than the timeout read as 0.
std::optional<qint64> WaylandIdleSource::idleMs() const {
    pump();
    if (m_failed)
        return std::nullopt;
    if (!m_idleSince)
        return 0;
    // With a timeout of 1000, idled at clock 5000 sets m_idleSince to 4000; asked at 7500, this
    // gives 3500.
    return std::max<qint64>(0, m_clock.elapsed() - *m_idleSince);
}

const char* WaylandIdleSource::protocolName(Protocol protocol) {
    return protocol == Protocol::ExtIdleNotify ? "ext-idle-notify-v1" : "org_kde_kwin_idle";
}

void WaylandIdleSource::pump() const {
    if (m_failed)
        return;
    // Events already queued must be dispatched until prepare_read succeeds, or the read cannot
    // start.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0)
            return fail("cannot dispatch events");
    }
    // The connection reads without waiting: nothing there is no error.
    if (wl_display_read_events(m_display) < 0)
        return fail("cannot read events");
    // Dispatching runs the listeners for what was just read, and the flush sends any requests they
    // queued.
    if (wl_display_dispatch_pending(m_display) < 0)
        return fail("cannot dispatch events");
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN)
        return fail("cannot send requests");
}

void WaylandIdleSource::fail(const char* why) const {
    // Only the first failure is logged. Disabling the notifier keeps a dead, always-readable
    // socket from calling pump over and over.
    if (m_failed)
        return;
    m_failed = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    // This is 0 when the connection itself is still fine, as when a global was removed.
    const int error = wl_display_get_error(m_display);
    if (error)
        qCWarning(lcWaylandIdle) << "lost the Wayland compositor's idle notifications:" << why << std::strerror(error);
    else
        qCWarning(lcWaylandIdle) << "lost the Wayland compositor's idle notifications:" << why;
}

// Only the first global of each kind is kept. Its version is recorded, but setUp binds version 1.
void WaylandIdleSource::onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    auto* self = static_cast<WaylandIdleSource*>(data);
    Global* global = nullptr;
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        global = &self->m_seatGlobal;
    else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
        global = &self->m_extGlobal;
    else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
        global = &self->m_kdeGlobal;
    // The first seat is the one whose idle time is asked for.
    if (global && !global->name)
        *global = Global{name, version};
}

void WaylandIdleSource::onGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* self = static_cast<WaylandIdleSource*>(data);
    // Only globals actually bound count. Before setUp binds the seat every removal is ignored, and
    // removing the unused protocol's global is harmless.
    const bool inUse =
        self->m_seat && (name == self->m_seatGlobal.name || (self->m_extNotifier && name == self->m_extGlobal.name) ||
                         (self->m_kdeIdle && name == self->m_kdeGlobal.name));
    if (inUse)
        self->fail("the seat or the idle global was removed");
}

void WaylandIdleSource::onExtIdled(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->idled();
}

void WaylandIdleSource::onExtResumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->resumed();
}

void WaylandIdleSource::onKdeIdle(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleSource*>(data)->idled();
}

void WaylandIdleSource::onKdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleSource*>(data)->resumed();
}

void WaylandIdleSource::idled() {
    // The seat went without input for the timeout: the last input was that
    // long before now.
    m_idleSince = m_clock.elapsed() - m_timeoutMs;
}

// Clearing makes idleMs() answer 0 until the compositor sends idled again.
void WaylandIdleSource::resumed() {
    m_idleSince.reset();
}

} // namespace movari
