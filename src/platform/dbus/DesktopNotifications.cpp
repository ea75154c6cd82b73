/*
 * Shows alerts as desktop notifications through the notification server on a D-Bus connection,
 * keeping one notification per caller-chosen key. Construction checks the bus, subscribes to the
 * server's signals and owner changes, then asks the server for its capabilities and Inhibited
 * property. show() requests wait, one per key, until both answers are in; settle() then decides
 * Ready or Absent and replays them. Each key's Entry tracks the server id, a Notify still in
 * flight and a follow-up request, while m_keys maps server ids back to keys for incoming signals.
 * A generation counter, bumped on every re-ask and when the server leaves, drops answers meant for
 * an earlier server.
 */
#include "platform/dbus/DesktopNotifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <utility>

// Info and above are logged by default; the debug lines about a missing Inhibited property and
// already closed notifications appear only when the category is enabled for debug.
Q_LOGGING_CATEGORY(lcNotifications, "movari.platform.notifications", QtInfoMsg)

namespace movari {

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString InhibitedProperty = QStringLiteral("Inhibited");
const QString ActionsCapability = QStringLiteral("actions");
const QString MarkupCapability = QStringLiteral("body-markup");
// The server decides how long a notification stays (critical ones usually until dismissed).
constexpr int ServerDefaultTimeout = -1;

// Plain text for a server that reads the body as markup: the characters the
// markup parser would take as tags or entities are escaped.
QString escapedForMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Example: "a<b & c" becomes "a&lt;b &amp; c"; quotes and every other character pass
        // unchanged.
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

// Only a real boolean counts: a variant holding the int 1 or the string "true" yields false, so an
// Inhibited value of another type never holds alerts back.
bool isTrue(const QVariant& value) {
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

} // namespace

DesktopNotifications::DesktopNotifications(const NotificationApp& app, QObject* parent)
    : DesktopNotifications(QDBusConnection::sessionBus(), app, parent) {}

// With no bus connected, start() sets Absent without emitting availabilityChanged. Otherwise the
// answers arrive asynchronously, so a caller that connects to the signals right after construction
// still receives the first availabilityChanged.
DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, const NotificationApp& app, QObject* parent)
    : QObject(parent), m_bus(bus), m_app(app) {
    start();
}

void DesktopNotifications::start() {
    if (!m_bus.isConnected()) {
        m_state = State::Absent;
        qCInfo(lcNotifications).noquote()
            << "no session bus (" + m_bus.lastError().message() + "): alerts are not shown as desktop notifications";
        return;
    }
    // A server that comes later, goes, or is replaced (the desktop shell restarted) is noticed.
    auto* owner = new QDBusServiceWatcher(Service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopNotifications::onOwnerChanged);
    // The server's signals go to every client: ids not ours are sorted out on arrival. Bound to
    // the service name, they are taken only from the name's owner.
    const bool watched = m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                                       SLOT(onActionInvoked(uint, QString))) &&
                         m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                                       SLOT(onNotificationClosed(uint, uint))) &&
                         m_bus.connect(Service, Path, Interface, QStringLiteral("ActivationToken"), this,
                                       SLOT(onActivationToken(uint, QString))) &&
                         m_bus.connect(Service, Path, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                                       SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // The four subscriptions are chained with &&, so after the first failure the rest are not
    // attempted. The failure is only logged: notifications can still be shown, but actions,
    // closes, activation tokens and Inhibited changes may never arrive.
    if (!watched)
        qCWarning(lcNotifications).noquote() << "the notification server's signals cannot be watched (" +
                                                    m_bus.lastError().message() + "): clicks are not noticed";
    ask();
}

// The server and its answers ----------------------------------------------------------------------------------------

void DesktopNotifications::ask() {
    // Bumping the generation first makes answers still pending from a previous ask() be ignored.
    // Both Due flags are set before either call goes out, so settle() waits for both replies
    // whichever returns first.
    ++m_generation;
    m_state = State::Asking;
    m_capabilitiesDue = true;
    m_inhibitedDue = true;
    m_capabilitiesOk = false;
    m_capabilities.clear();
    m_owner.clear();
    // Also starts a server that the bus activates on demand.
    whenAnswered(
        m_bus.asyncCall(QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"))),
        &DesktopNotifications::capabilitiesRead);
    readInhibited();
}

// Called from ask() and again when the server invalidates the property; in the second case
// m_inhibitedDue is already false, so the answer only updates suppression and does not settle
// again.
void DesktopNotifications::readInhibited() {
    QDBusMessage get = QDBusMessage::createMethodCall(Service, Path, PropertiesInterface, QStringLiteral("Get"));
    get << Interface << InhibitedProperty;
    whenAnswered(m_bus.asyncCall(get), &DesktopNotifications::inhibitedRead);
}

void DesktopNotifications::whenAnswered(const QDBusPendingCall& call,
                                        void (DesktopNotifications::*done)(QDBusPendingCallWatcher*)) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, done](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                // Stale answers are still deleted but never reach done; their Due flags belong to
                // the newer ask(), which waits for its own answers.
                if (generation == m_generation)
                    (this->*done)(answered);
            });
}

void DesktopNotifications::capabilitiesRead(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QStringList> reply = *call;
    if (reply.isError()) {
        qCInfo(lcNotifications).noquote() << "no notification server on the bus (" + reply.error().message() + ")";
    } else {
        m_capabilitiesOk = true;
        m_capabilities = reply.value();
        // The reply's sender is the server's unique bus name; onOwnerChanged compares a new owner
        // against it, so the owner change caused by this call activating the server does not
        // trigger a second ask().
        m_owner = reply.reply().service();
        qCInfo(lcNotifications).noquote()
            << "notification server" << m_owner << "offers" << m_capabilities.join(QLatin1Char(' '));
    }
    // An error also clears the flag, so settle() turns the state to Absent instead of staying in
    // Asking.
    m_capabilitiesDue = false;
    settle();
}

void DesktopNotifications::inhibitedRead(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // Most servers have no such property: the desktop's do-not-disturb is then not known.
    if (reply.isError())
        qCDebug(lcNotifications).noquote() << "no Inhibited property (" + reply.error().message() + ")";
    // An error counts as not inhibited, so a server without the property never holds alerts back.
    setServerInhibited(!reply.isError() && isTrue(reply.value().variant()));
    if (m_inhibitedDue) {
        m_inhibitedDue = false;
        settle();
    }
}

// Does nothing until both first answers are in. The early queue is emptied before replaying.
// Example: shows for keys A and B while Asking, then GetCapabilities fails: the state becomes
// Absent, "2 alert(s) not shown" is logged, and each replayed submit() returns at Absent.
void DesktopNotifications::settle() {
    if (m_capabilitiesDue || m_inhibitedDue)
        return;
    m_state = m_capabilitiesOk ? State::Ready : State::Absent;
    announce();
    const QList<Request> early = std::exchange(m_early, {});
    if (!available() && !early.isEmpty())
        qCInfo(lcNotifications) << early.size() << "alert(s) not shown: no notification server";
    for (const Request& request : early)
        submit(request);
}

// m_announced starts empty, so the first settle always emits, even when the result is false; later
// calls emit only on a real change.
void DesktopNotifications::announce() {
    if (m_announced == available())
        return;
    m_announced = available();
    Q_EMIT availabilityChanged(available());
}

void DesktopNotifications::onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    Q_UNUSED(name);
    Q_UNUSED(oldOwner);
    if (newOwner.isEmpty()) {
        qCInfo(lcNotifications) << "the notification server left the bus";
        // The bump also drops Notify replies still pending from the old server, so entries left
        // marked as sending are cleared by forgetNotifications() rather than by their replies.
        ++m_generation;
        m_state = State::Absent;
        m_capabilitiesDue = m_inhibitedDue = false;
        m_capabilities.clear();
        m_owner.clear();
        if (!m_early.isEmpty())
            qCInfo(lcNotifications) << m_early.size() << "alert(s) not shown: no notification server";
        m_early.clear();
        // The old server's Inhibited no longer applies; this may emit suppressedChanged.
        setServerInhibited(false);
        forgetNotifications();
        announce();
        return;
    }
    // The server our first call started, or one whose answers are still under way.
    if (newOwner == m_owner || m_state == State::Asking)
        return;
    qCInfo(lcNotifications) << "a notification server came on the bus";
    // A different owner while Ready or Absent: the old ids mean nothing to the new server, so the
    // keys are forgotten before asking it.
    forgetNotifications();
    ask();
}

void DesktopNotifications::forgetNotifications() {
    // The table is swapped out before closed is emitted, so a slot calling show() or close() works
    // on an already empty table. closed(Undefined) goes only to keys that had a server id; entries
    // still waiting for their first id vanish without a signal.
    const QHash<QString, Entry> entries = std::exchange(m_entries, {});
    m_keys.clear();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it->id != 0)
            Q_EMIT closed(it.key(), Undefined);
    }
}

// Do-not-disturb -----------------------------------------------------------------------------------------------------

void DesktopNotifications::setSuppressed(bool on) {
    // Signals fire only when the combined value flips: with the desktop inhibited,
    // setSuppressed(true) emits nothing.
    const bool before = suppressed();
    m_ownSwitch = on;
    suppressionChanged(before);
}

void DesktopNotifications::setServerInhibited(bool on) {
    if (on == m_serverInhibited)
        return;
    const bool before = suppressed();
    m_serverInhibited = on;
    qCInfo(lcNotifications) << (on ? "the desktop's do-not-disturb is on" : "the desktop's do-not-disturb is off");
    suppressionChanged(before);
}

void DesktopNotifications::suppressionChanged(bool before) {
    if (suppressed() == before)
        return;
    // Resetting this means the first alert held back after each change is logged again, giving one
    // log line per suppressed stretch.
    m_toldSuppressed = false;
    Q_EMIT suppressedChanged(suppressed());
}

// Alerts held back are dropped, not kept for later.
bool DesktopNotifications::holdBack() {
    if (!suppressed())
        return false;
    if (!m_toldSuppressed) {
        m_toldSuppressed = true;
        qCInfo(lcNotifications) << (m_ownSwitch ? "alerts are held back: the client's do-not-disturb is on"
                                                : "alerts are held back: the desktop's do-not-disturb is on");
    }
    return true;
}

void DesktopNotifications::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated) {
    // The Properties signal covers every interface of the object, so only the notification
    // interface's Inhibited matters. A changed value is applied directly. An invalidated one
    // carries no value, so it is read again.
    if (interface != Interface)
        return;
    if (changed.contains(InhibitedProperty))
        setServerInhibited(isTrue(changed.value(InhibitedProperty)));
    else if (invalidated.contains(InhibitedProperty))
        readInhibited();
}

// Showing and closing -----------------------------------------------------------------------------------------------

void DesktopNotifications::show(const QString& key, const QString& summary, const QString& body,
                                const QList<NotificationAction>& actions, Urgency urgency) {
    submit(Request{key, summary, body, actions, urgency});
}

void DesktopNotifications::submit(const Request& request) {
    // Checked before the state, so suppressed alerts are dropped even while Asking. submit() also
    // replays early and follow-up requests, which are dropped if suppression began in between.
    if (holdBack())
        return;
    switch (m_state) {
    case State::Absent:
        return;
    case State::Asking:
        // The newest alert of a key is the one that counts.
        m_early.removeIf([&](const Request& waiting) { return waiting.key == request.key; });
        m_early.append(request);
        return;
    case State::Ready:
        break;
    }
    // operator[] creates an Entry with id 0 for a new key.
    Entry& entry = m_entries[request.key];
    if (entry.sending) {
        // Its replacement goes once the id is known, or the server would show two.
        entry.next = request;
        return;
    }
    send(request);
}

void DesktopNotifications::send(const Request& request) {
    // entry.id goes out as the replaces id: 0 asks for a new notification, a known id asks the
    // server to replace that one in place.
    Entry& entry = m_entries[request.key];
    QStringList actions;
    // Actions go out flattened as id and label pairs, e.g. OpenAction and IgnoreAction become four
    // strings, the ids "default" and "ignore" each followed by its label.
    if (m_capabilities.contains(ActionsCapability)) {
        for (const NotificationAction& action : request.actions)
            actions << action.id << action.label;
    }
    QString body = request.body;
    // CRLF becomes LF before any escaping, so a body is sent with single newlines.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_capabilities.contains(MarkupCapability))
        body = escapedForMarkup(body);
    // Urgency goes out as a byte, the type the notification spec gives this hint.
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(quint8(request.urgency))},
        {QStringLiteral("category"), Category},
        {QStringLiteral("desktop-entry"), m_app.desktopEntry},
    };
    QDBusMessage notify = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    notify << m_app.name << entry.id << m_app.iconName << request.summary << body << actions << hints
           << ServerDefaultTimeout;
    // Set before the call so that a show() arriving meanwhile is parked in next instead of sending
    // a second Notify.
    entry.sending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    const quint64 generation = m_generation;
    const QString key = request.key;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, key](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                if (generation == m_generation)
                    notified(key, answered);
            });
}

// If the reply is an error, the id is unchanged. For a first notification it stays 0, and the
// entry is erased below unless a follow-up waits.
void DesktopNotifications::notified(const QString& key, QDBusPendingCallWatcher* call) {
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    it->sending = false;
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        qCWarning(lcNotifications).noquote()
            << "the notification server refused an alert (" + reply.error().message() + ")";
    } else {
        const uint id = reply.value();
        // The server may hand back a different id than the one replaced; the old mapping is
        // dropped so signals for it no longer reach the key.
        if (it->id != 0 && it->id != id)
            m_keys.remove(it->id);
        it->id = id;
        m_keys.insert(id, key);
    }
    // close() arrived while this Notify was pending and already dropped any next; a show() after
    // that close sets next again, and that request is then sent as a new notification.
    if (it->closeOnReply) {
        it->closeOnReply = false;
        if (it->id != 0)
            closeId(it->id);
        // Its id stays known until the server says it closed; what follows is a new notification.
        it->id = 0;
    }
    // Submitted rather than sent directly, so suppression and state are checked again. Example:
    // show(A) sends a Notify, a second show(A) is parked in next, and the reply's id 7 lets it go
    // out replacing 7.
    if (it->next) {
        const Request next = *std::exchange(it->next, std::nullopt);
        submit(next);
        return;
    }
    // An entry stays only while it has an id, a Notify in flight or a follow-up.
    if (it->id == 0)
        m_entries.erase(it);
}

void DesktopNotifications::close(const QString& key) {
    // Works in any state: a queued early request is dropped, one in flight is closed once its id
    // arrives, and a shown one is closed now. The entry is erased at once, but m_keys keeps the
    // id, so the server's NotificationClosed still yields closed(key, reason).
    m_early.removeIf([&](const Request& waiting) { return waiting.key == key; });
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    it->next.reset();
    if (it->sending) {
        it->closeOnReply = true;
        return;
    }
    if (it->id != 0)
        closeId(it->id);
    m_entries.erase(it);
}

void DesktopNotifications::closeAll() {
    m_early.clear();
    // Keys are copied first because close() erases from m_entries.
    const QStringList keys = m_entries.keys();
    for (const QString& key : keys)
        close(key);
}

void DesktopNotifications::closeId(uint id) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"));
    call << id;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, id](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                // Already gone on the server: no closing signal will come for it.
                if (answered->isError() && generation == m_generation) {
                    qCDebug(lcNotifications).noquote() << "notification" << id << "was already closed";
                    m_keys.remove(id);
                }
            });
}

// The server's signals -----------------------------------------------------------------------------------------------

void DesktopNotifications::onActionInvoked(uint id, const QString& actionId) {
    // Ids not in m_keys, such as other programs' notifications, are ignored.
    const auto it = m_keys.constFind(id);
    if (it != m_keys.cend())
        Q_EMIT actionInvoked(*it, actionId);
}

void DesktopNotifications::onActivationToken(uint id, const QString& token) {
    const auto it = m_keys.constFind(id);
    if (it != m_keys.cend())
        Q_EMIT activationToken(*it, token);
}

void DesktopNotifications::onNotificationClosed(uint id, uint reason) {
    // take() removes the mapping and returns a null string for unknown ids.
    const QString key = m_keys.take(id);
    if (key.isNull())
        return;
    const auto it = m_entries.find(key);
    // The entry may already carry a newer id after a replacement with a different id; then it
    // stays as it is.
    if (it != m_entries.end() && it->id == id) {
        it->id = 0;
        // An entry with a Notify in flight or a follow-up queued is kept so the reply can still be
        // matched.
        if (!it->sending && !it->next)
            m_entries.erase(it);
    }
    // Emitted even when close() already erased the entry, so every close() of a shown notification
    // ends with a closed signal.
    Q_EMIT closed(key, reason);
}

} // namespace movari
