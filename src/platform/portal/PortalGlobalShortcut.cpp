/*
 * Drives the GlobalShortcuts portal's request/response protocol for one function key. A grab runs
 * as steps started by startRequest(), CreatingSession then Binding, each ending in finishStep()
 * when a Response arrives on the expected Request path or on the handle the reply named, or in
 * onTimeout() when the shared single-shot timer fires. m_generation, m_requestPath and
 * m_requestHandle tie replies and responses to the running step, and stopWaiting() clears them so
 * anything late is ignored. Incoming signals count only from the portal name's current owner,
 * learnt from GetNameOwner and kept current by a service watcher, and every failure ends in
 * lose().
 */
#include "platform/portal/PortalGlobalShortcut.h"

#include "platform/portal/PortalLog.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QTimer>

#include <utility>

namespace movari {

namespace {

// Request and session objects live under these folders, then the sender's escaped unique name,
// then the token (see handlePath).
const QString RequestFolder = QStringLiteral("/org/freedesktop/portal/desktop/request/");
const QString SessionFolder = QStringLiteral("/org/freedesktop/portal/desktop/session/");
// Responses that come before the call's reply and are not for the expected path: a handful at most.
constexpr int MaxEarlyResponses = 8;

// One entry of BindShortcuts and of its Response: (s id, a{sv} properties).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Marshals one shortcut as the D-Bus struct (sa{sv}); operator>> reads it back in the same order,
// and both must match the signature checked in shortcutsIn().
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace movari

Q_DECLARE_METATYPE(movari::PortalShortcut)

namespace movari {

namespace {

// Builds a token such as movari_0000002a_3: eight zero-padded hex digits of a random number, then
// a per-process counter, so successive calls differ through the counter.
QString newToken() {
    static quint32 counter = 0;
    // Letters, digits and '_' only: the token is one element of an object path.
    return QStringLiteral("movari_%1_%2")
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(++counter);
}

// The portal's object path for a request or session of this bus name and
// token: the name without ':' and with '.' as '_'.
QString handlePath(const QString& folder, const QString& uniqueName, const QString& token) {
    // Example: unique name :1.42 and token t give .../request/1_42/t; with an empty token the
    // result is the sender's folder ending in '/'.
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return folder + sender + QLatin1Char('/') + token;
}

// The shortcuts a Response names (a(sa{sv}) in a variant); none for anything else.
QList<PortalShortcut> shortcutsIn(const QVariant& value) {
    // Nested D-Bus values arrive still marshalled as a QDBusArgument; checking the exact signature
    // first keeps operator>> from reading a different shape.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sa{sv})"))
        return {};
    QList<PortalShortcut> shortcuts;
    argument >> shortcuts;
    return shortcuts;
}

// "session_handle" is a string in the portal's documentation; some portals send an object path.
QString sessionHandleIn(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.userType() == QMetaType::QString)
        return value.toString();
    // Any other type yields an empty handle, which finishStep() treats as a failed session.
    return QString();
}

} // namespace

PortalGlobalShortcut::PortalGlobalShortcut(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus), m_timer(new QTimer(this)) {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(registered);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PortalGlobalShortcut::onTimeout);
    // Without a connection nothing is subscribed and the owner stays unknown; portalOnBus() then
    // reports false through isConnected().
    if (!m_bus.isConnected())
        return;
    // An empty token gives this connection's request folder, which onResponse() uses to keep
    // responses that may belong to the pending call.
    m_senderFolder = handlePath(RequestFolder, m_bus.baseService(), QString());

    // Signals are taken from any sender and checked against the portal's owner
    // by fromPortal(): a targeted signal from another connection reaches us too.
    m_listening = m_bus.connect(QString(), QString(), RequestInterface, QStringLiteral("Response"), this,
                                SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    // The connect call comes before && m_listening, so each subscription is still tried after one
    // fails; m_listening ends true only when all three succeeded.
    m_listening = m_bus.connect(QString(), ObjectPath, Interface, QStringLiteral("Activated"), this,
                                SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap, QDBusMessage))) &&
                  m_listening;
    m_listening = m_bus.connect(QString(), QString(), SessionInterface, QStringLiteral("Closed"), this,
                                SLOT(onSessionClosed(QVariantMap, QDBusMessage))) &&
                  m_listening;
    if (!m_listening)
        qCWarning(lcPortal) << "cannot listen for the shortcuts portal's signals:" << m_bus.lastError().message();

    // The owner of the portal's name: watched from now on, and asked for once.
    // Qt may deliver a signal before the reply to an earlier call, so nothing is
    // asked of the portal before this answer is in (ownerKnown()).
    auto* watcher = new QDBusServiceWatcher(Service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PortalGlobalShortcut::onOwnerChanged);
    QDBusMessage lookup =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    lookup << Service;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(lookup), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        if (m_ownerKnown)
            return; // an owner change was heard first and is newer
        const QDBusPendingReply<QString> reply = *watcher;
        // An error (the name has no owner) is stored as an empty owner, which makes a waiting grab
        // fail and portalOnBus() false.
        m_portalOwner = reply.isError() ? QString() : reply.value();
        m_ownerKnown = true;
        ownerKnown();
    });
}

PortalGlobalShortcut::~PortalGlobalShortcut() {
    release();
    if (m_listening) {
        m_bus.disconnect(QString(), QString(), RequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        m_bus.disconnect(QString(), ObjectPath, Interface, QStringLiteral("Activated"), this,
                         SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap, QDBusMessage)));
        m_bus.disconnect(QString(), QString(), SessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed(QVariantMap, QDBusMessage)));
    }
}

bool PortalGlobalShortcut::available(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Interface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, AvailableTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcPortal).noquote() << "no GlobalShortcuts portal:" << reply.errorName() << reply.errorMessage();
        return false;
    }
    const uint version = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
    qCDebug(lcPortal) << "GlobalShortcuts portal version" << version;
    return version >= 1;
}

bool PortalGlobalShortcut::portalOnBus() const {
    return m_bus.isConnected() && (!m_ownerKnown || !m_portalOwner.isEmpty());
}

GlobalShortcut::GrabResult PortalGlobalShortcut::grabFunctionKey(int number) {
    // A new grab first drops any key held or being bound, so at most one key is in flight.
    release();
    if (number < 1 || number > 12)
        return GrabResult::Unavailable;
    if (!portalOnBus()) {
        qCWarning(lcPortal).nospace() << "hot key F" << number << ": no shortcuts portal on the session bus";
        return GrabResult::Unavailable;
    }
    // m_number is set before the wait so heldKey() and the signal and owner-change checks already
    // treat the grab as active; the timer bounds this wait too.
    m_number = number;
    if (!m_ownerKnown) {
        // Just after construction: the session is asked for once the owner is known.
        m_step = Step::FindingPortal;
        m_timer->start(m_timeoutMs);
        return GrabResult::Grabbed;
    }
    createSession();
    return GrabResult::Grabbed;
}

void PortalGlobalShortcut::ownerKnown() {
    // Only a grab parked in FindingPortal continues; otherwise an owner answer just leaves the
    // recorded owner updated.
    if (m_step != Step::FindingPortal)
        return;
    m_timer->stop();
    if (m_portalOwner.isEmpty()) {
        lose(QStringLiteral("no shortcuts portal on the session bus"));
        return;
    }
    createSession();
}

void PortalGlobalShortcut::createSession() {
    m_step = Step::CreatingSession;
    // Two tokens: handle_token fixes this call's Request path, session_handle_token the session
    // path, both derived by handlePath from this connection's unique name.
    const QString token = newToken();
    const QString sessionToken = newToken();
    // Known before the answer, so that a session made before a refusal or a release can be closed.
    m_session = handlePath(SessionFolder, m_bus.baseService(), sessionToken);
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("session_handle_token"), sessionToken);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("CreateSession"));
    call << options;
    startRequest(call, token);
    qCInfo(lcPortal).nospace() << "hot key F" << m_number << ": creating a shortcuts session " << m_session;
}

void PortalGlobalShortcut::bind() {
    m_step = Step::Binding;
    const QString token = newToken();
    // One shortcut, ShortcutId, with its description and a preferred trigger such as F5 for number
    // 5; the desktop may bind a different trigger.
    const QList<PortalShortcut> shortcuts{
        {ShortcutId,
         {{QStringLiteral("description"), Description},
          {QStringLiteral("preferred_trigger"), QStringLiteral("F%1").arg(m_number)}}}};
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("BindShortcuts"));
    // No parent window: the client's window may be hidden when the key is chosen.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString() << options;
    startRequest(call, token);
}

void PortalGlobalShortcut::startRequest(QDBusMessage call, const QString& token) {
    // The expected path is set before sending, so a Response that outruns the reply can already
    // match in onResponse().
    m_requestPath = handlePath(RequestFolder, m_bus.baseService(), token);
    m_requestHandle.clear();
    m_early.clear();
    // The lambda keeps this step's generation; any later stopWaiting() or new request raises
    // m_generation and turns this reply into a no-op.
    const quint64 generation = ++m_generation;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* w) { onReply(w, generation); });
    m_timer->start(m_timeoutMs);
}

void PortalGlobalShortcut::onReply(QDBusPendingCallWatcher* watcher, quint64 generation) {
    watcher->deleteLater();
    // A changed generation or a cleared path means the step already ended: answered, timed out or
    // dropped.
    if (generation != m_generation || m_requestPath.isEmpty())
        return;
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        lose(QStringLiteral("the portal refused the call (%1: %2)").arg(reply.error().name(), reply.error().message()));
        return;
    }
    m_requestHandle = reply.value().path();
    // The usual case: the Response will match m_requestPath, or already did, and then the
    // generation check above has returned.
    if (m_requestHandle == m_requestPath)
        return;
    qCInfo(lcPortal) << "the shortcuts portal answers on" << m_requestHandle << "instead of" << m_requestPath;
    // Responses kept before this reply are taken once; only the first on the named handle finishes
    // the step, the rest are discarded.
    const QList<EarlyResponse> early = std::exchange(m_early, {});
    for (const EarlyResponse& response : early)
        if (response.path == m_requestHandle) {
            finishStep(response.response, response.results);
            return;
        }
}

void PortalGlobalShortcut::onResponse(uint response, const QVariantMap& results, const QDBusMessage& message) {
    if (m_requestPath.isEmpty() || !fromPortal(message))
        return;
    const QString path = message.path();
    if (path == m_requestPath || (!m_requestHandle.isEmpty() && path == m_requestHandle)) {
        finishStep(response, results);
        return;
    }
    // Before the reply names a handle, a response under this connection's folder may be for our
    // call on a path the portal chose; up to MaxEarlyResponses are kept for onReply().
    if (m_requestHandle.isEmpty() && path.startsWith(m_senderFolder) && m_early.size() < MaxEarlyResponses)
        m_early.append({path, response, results});
}

void PortalGlobalShortcut::finishStep(uint response, const QVariantMap& results) {
    const Step step = m_step;
    // Ending the wait first means a late reply, the timer or a duplicate Response cannot finish
    // the step again.
    stopWaiting();
    // Request response codes: 0 success, 1 cancelled, anything else refused.
    if (response == 1) {
        lose(QStringLiteral("the portal answered 1: cancelled (by the user or the desktop)"));
        return;
    }
    if (response != 0) {
        lose(QStringLiteral("the portal answered %1: refused").arg(response));
        return;
    }
    if (step == Step::CreatingSession) {
        // The portal's handle replaces the path guessed in createSession(), so later signals and
        // Close use the session the portal really made.
        const QString session = sessionHandleIn(results.value(QStringLiteral("session_handle")));
        if (session.isEmpty()) {
            lose(QStringLiteral("the portal created a session without naming its handle"));
            return;
        }
        m_session = session;
        bind();
        return;
    }
    // For Binding, success needs ShortcutId among the returned shortcuts; a missing or differently
    // shaped list counts as nothing bound.
    for (const PortalShortcut& shortcut : shortcutsIn(results.value(QStringLiteral("shortcuts"))))
        if (shortcut.id == ShortcutId) {
            m_step = Step::Bound;
            qCInfo(lcPortal).nospace().noquote()
                << "hot key F" << m_number << " bound by the desktop as \""
                << shortcut.properties.value(QStringLiteral("trigger_description")).toString() << "\"";
            return;
        }
    lose(QStringLiteral("the desktop bound no shortcut %1").arg(ShortcutId));
}

void PortalGlobalShortcut::onTimeout() {
    // A tick may come after the step already ended; Idle and Bound ignore it.
    if (m_step == Step::Idle || m_step == Step::Bound)
        return;
    lose(QStringLiteral("no answer from the shortcuts portal within %1 ms").arg(m_timeoutMs));
}

void PortalGlobalShortcut::onActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                       const QVariantMap&, const QDBusMessage& message) {
    if (!m_number || session.path() != m_session || shortcutId != ShortcutId || !fromPortal(message))
        return;
    notifyPressed();
}

void PortalGlobalShortcut::onSessionClosed(const QVariantMap&, const QDBusMessage& message) {
    if (!m_number || message.path() != m_session || !fromPortal(message))
        return;
    m_session.clear(); // closed already: not closed again
    lose(QStringLiteral("the desktop closed the shortcuts session"));
}

void PortalGlobalShortcut::onOwnerChanged(const QString&, const QString& oldOwner, const QString& newOwner) {
    // The change counts as a loss only if a key is held, the owner was known, and the owner that
    // changed away is the one recorded; a first owner appearing (empty oldOwner) is not a loss.
    const bool ours = m_number && m_ownerKnown && !oldOwner.isEmpty() && oldOwner == m_portalOwner;
    m_portalOwner = newOwner;
    m_ownerKnown = true;
    if (!ours) {
        // With no key at stake, the new owner lets a grab waiting in FindingPortal go on, or fail
        // when the name has no owner.
        ownerKnown();
        return;
    }
    // The session lived in the portal that left; a new portal knows nothing of it.
    m_session.clear();
    lose(QStringLiteral("the shortcuts portal left the bus"));
}

bool PortalGlobalShortcut::fromPortal(const QDBusMessage& message) const {
    // Signals are dropped until the owner is known and while the name has none.
    if (m_ownerKnown && !m_portalOwner.isEmpty() && message.service() == m_portalOwner)
        return true;
    qCDebug(lcPortal) << "ignored" << message.member() << "on" << message.path() << "from" << message.service()
                      << "- the portal is" << (m_ownerKnown ? m_portalOwner : QStringLiteral("not known yet"));
    return false;
}

void PortalGlobalShortcut::lose(const QString& reason) {
    qCWarning(lcPortal).nospace().noquote() << "hot key F" << m_number << " lost: " << reason;
    drop();
    // Last: the handler may grab again.
    notifyLost();
}

void PortalGlobalShortcut::release() {
    // With no key there is nothing to close, so the destructor and each grab call this without
    // logging.
    if (!m_number)
        return;
    qCInfo(lcPortal).nospace() << "hot key F" << m_number << " released";
    drop();
}

void PortalGlobalShortcut::drop() {
    // Closes the Request at the handle the portal named if it replied, else at the expected path,
    // ending any dialog still shown.
    if (!m_requestPath.isEmpty())
        closeAt(m_requestHandle.isEmpty() ? m_requestPath : m_requestHandle, RequestInterface);
    stopWaiting();
    if (!m_session.isEmpty())
        closeAt(m_session, SessionInterface);
    m_session.clear();
    // Zeroing m_number and going Idle makes onActivated(), onSessionClosed() and onOwnerChanged()
    // ignore this session afterwards.
    m_number = 0;
    m_step = Step::Idle;
}

void PortalGlobalShortcut::stopWaiting() {
    // Raising the generation invalidates the pending reply; clearing the paths makes onResponse()
    // ignore any Response still to come.
    ++m_generation;
    m_timer->stop();
    m_requestPath.clear();
    m_requestHandle.clear();
    m_early.clear();
}

void PortalGlobalShortcut::closeAt(const QString& path, const QString& interface) {
    if (!m_bus.isConnected())
        return;
    // Ends the portal's side (a dialog, the binding); the answer does not matter.
    QDBusMessage close = QDBusMessage::createMethodCall(Service, path, interface, QStringLiteral("Close"));
    // Not auto-starting keeps a Close from launching a portal that is not running; the message is
    // sent without waiting for a reply.
    close.setAutoStartService(false);
    m_bus.send(close);
}

} // namespace movari
