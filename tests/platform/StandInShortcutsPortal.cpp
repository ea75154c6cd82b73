// A desktop's GlobalShortcuts portal for the tests, on the session bus it is
// started on: org.freedesktop.portal.Desktop at /org/freedesktop/portal/desktop
// with org.freedesktop.portal.GlobalShortcuts (property version 1):
//   CreateSession(a{sv}) -> o: exports a Session object at
//     /org/freedesktop/portal/desktop/session/<caller's name without ':', '.' as '_'>/<session_handle_token>
//     and answers 0 with {"session_handle": s} on a Request object;
//   BindShortcuts(o session, a(sa{sv}) shortcuts, s parent_window, a{sv}) -> o:
//     answers on a Request object as --answer says.
// Request objects live at /org/freedesktop/portal/desktop/request/<caller>/<handle_token>;
// each Response(u, a{sv}) goes to the caller alone, then the object is dropped.
// Close() on a Request or Session, from its caller only, drops it (no signal).
//
// Arguments: --answer bind|omit|refuse|cancel|never
//   bind: 0 with the shortcuts asked for, each with trigger_description = its
//   preferred_trigger; omit: 0 with no shortcuts bound; refuse: 2; cancel: 1;
//   never: no Response to BindShortcuts.
// Lines on standard input:
//   press           Activated then Deactivated for the bound ids of the live (last bound, not closed) session
//   press SESSION   the same for that session, closed or not (a press already on its way when it closed)
//   close           the portal closes the live session: Closed(a{sv}) to its caller
// Prints "ready" once the name is owned, and one line per call, close, response and signal.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

// Output is encoded as UTF-8 and flushed line by line, so the test can react to each event as it
// happens.
void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

} // namespace

// One shortcut (s id, a{sv} properties). Outside the unnamed namespace: the
// adaptor finds BindShortcuts' argument type by its name.
struct Shortcut {
    QString id;
    QVariantMap properties;
};

// Marshals a shortcut as the D-Bus structure (sa{sv}); the Response results use it when they list
// the shortcuts that were bound.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Reads one (sa{sv}) element of BindShortcuts' shortcut list back into a Shortcut.
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

Q_DECLARE_METATYPE(Shortcut)

namespace {

class Portal;

// A Request or Session object: what its Close() drops.
class Handle final : public QObject {
    Q_OBJECT
public:
    // kind is "request" or "session". It decides which adaptor the object gets and whether drop
    // remembers the caller. caller is the unique bus name that created the object.
    Handle(Portal& portal, QString kind, QString path, QString caller)
        : m_portal(portal), m_kind(std::move(kind)), m_path(std::move(path)), m_caller(std::move(caller)) {}
    const QString& kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    const QString& caller() const { return m_caller; }
    void close(const QDBusMessage& message);

private:
    Portal& m_portal;
    QString m_kind;
    QString m_path;
    QString m_caller;
};

class RequestAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit RequestAdaptor(Handle* handle) : QDBusAbstractAdaptor(handle), m_handle(handle) {}
public Q_SLOTS:
    void Close(const QDBusMessage& message) { m_handle->close(message); }

private:
    Handle* m_handle;
};

class SessionAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
    Q_PROPERTY(uint version READ version)
public:
    explicit SessionAdaptor(Handle* handle) : QDBusAbstractAdaptor(handle), m_handle(handle) {}
    // The session interface reports version 1.
    uint version() const { return 1; }
public Q_SLOTS:
    void Close(const QDBusMessage& message) { m_handle->close(message); }

private:
    Handle* m_handle;
};

class Portal final : public QObject {
    Q_OBJECT
public:
    Portal(QDBusConnection bus, QString answer) : m_bus(std::move(bus)), m_answer(std::move(answer)) {}

    // Both tokens are required. A missing option reads as an empty string, which fails isElement,
    // so the call gets an InvalidArgs error. A second session with the same caller and session
    // token is refused.
    QDBusObjectPath createSession(const QVariantMap& options, const QDBusMessage& message) {
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        const QString sessionToken = options.value(QStringLiteral("session_handle_token")).toString();
        say(QStringLiteral("create-session token=%1 session-token=%2").arg(token, sessionToken));
        if (!isElement(token) || !isElement(sessionToken))
            return refuseCall(message, QStringLiteral("Invalid token"));
        // The session path is built from the caller's unique name and the session token, in the
        // same way as request paths but under "session".
        const QString sessionPath = pathFor(QStringLiteral("session"), message.service(), sessionToken);
        if (m_handles.contains(sessionPath))
            return refuseCall(message, QStringLiteral("Session exists"));
        auto* session = new Handle(*this, QStringLiteral("session"), sessionPath, message.service());
        new SessionAdaptor(session);
        m_bus.registerObject(sessionPath, session, QDBusConnection::ExportAdaptors);
        m_handles.insert(sessionPath, session);
        say(QStringLiteral("session %1").arg(sessionPath));

        // The session path goes back as the string session_handle in a Response that always has
        // code 0, on the request object built from handle_token.
        QVariantMap results;
        results.insert(QStringLiteral("session_handle"), sessionPath);
        return newRequest(message, token, 0, results);
    }

    // Every shortcut is logged before anything is checked; an empty list logs no bind line. The
    // session must be open, must be a session rather than a request, and must belong to the same
    // caller; a closed or foreign session gets "Invalid session".
    QDBusObjectPath bindShortcuts(const QDBusObjectPath& sessionPath, const QList<Shortcut>& shortcuts,
                                  const QString& parentWindow, const QVariantMap& options,
                                  const QDBusMessage& message) {
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        for (const Shortcut& shortcut : shortcuts)
            say(QStringLiteral("bind session=%1 id=%2 trigger=%3 description=%4 parent=\"%5\" token=%6")
                    .arg(sessionPath.path(), shortcut.id,
                         shortcut.properties.value(QStringLiteral("preferred_trigger")).toString(),
                         shortcut.properties.value(QStringLiteral("description")).toString(), parentWindow, token));
        if (!isElement(token))
            return refuseCall(message, QStringLiteral("Invalid token"));
        Handle* session = m_handles.value(sessionPath.path());
        if (!session || session->kind() != QLatin1String("session") || session->caller() != message.service())
            return refuseCall(message, QStringLiteral("Invalid session"));

        QVariantMap results;
        uint response = 2;
        // bind returns each shortcut with its description and with trigger_description taken from
        // preferred_trigger. It appends the ids to the session's list, so binding twice repeats
        // ids, and it makes this the live session. omit answers 0 with an empty list and leaves
        // the live session as it was. refuse keeps 2, cancel gives 1, and never computes 2 but
        // sends nothing.
        if (m_answer == QLatin1String("bind") || m_answer == QLatin1String("omit")) {
            response = 0;
            QList<Shortcut> bound;
            if (m_answer == QLatin1String("bind")) {
                for (const Shortcut& shortcut : shortcuts) {
                    QVariantMap properties;
                    properties.insert(QStringLiteral("description"),
                                      shortcut.properties.value(QStringLiteral("description")));
                    properties.insert(QStringLiteral("trigger_description"),
                                      shortcut.properties.value(QStringLiteral("preferred_trigger")));
                    bound.append({shortcut.id, properties});
                    m_boundIds[sessionPath.path()] << shortcut.id;
                }
                m_liveSession = sessionPath.path();
            }
            // The registered metatype lets this list travel as a(sa{sv}).
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound));
        } else if (m_answer == QLatin1String("cancel")) {
            response = 1;
        }
        // With never, the request is still exported and can be closed; it just gets no Response.
        return newRequest(message, token, response, results, m_answer != QLatin1String("never"));
    }

    // Only the object's creator may close it. Others get AccessDenied, and the object stays.
    void close(Handle* handle, const QDBusMessage& message) {
        if (message.service() != handle->caller()) {
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(QDBusError::AccessDenied,
                                                QStringLiteral("Portal operation not allowed: Unmatched caller")));
            return;
        }
        say(QStringLiteral("close-%1 %2").arg(handle->kind(), handle->path()));
        drop(handle->path());
    }

    // One line from standard input.
    void command(const QString& line) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        if (words[0] == QLatin1String("press")) {
            // An explicit session is used even after it was closed, because m_boundIds keeps its
            // entries. A plain press falls back to liveSession, which is empty once the live
            // session is closed.
            const QString session = words.size() > 1 ? words[1] : liveSession();
            if (session.isEmpty() || !m_boundIds.contains(session)) {
                say(QStringLiteral("press: no bound session"));
                return;
            }
            // For a closed session the caller comes from m_callers, which drop filled in when it
            // closed.
            const QString caller = callerOf(session);
            for (const QString& id : std::as_const(m_boundIds[session])) {
                // For each bound id, Activated and then Deactivated are sent from the portal path
                // on the GlobalShortcuts interface, only to the session's caller. Their arguments
                // are (o session, s id, t milliseconds since the epoch, a{sv} empty).
                for (const QString& member : {QStringLiteral("Activated"), QStringLiteral("Deactivated")}) {
                    QDBusMessage signal =
                        QDBusMessage::createTargetedSignal(caller, PortalPath, ShortcutsInterface, member);
                    signal << QVariant::fromValue(QDBusObjectPath(session)) << id
                           << qulonglong(QDateTime::currentMSecsSinceEpoch()) << QVariantMap();
                    m_bus.send(signal);
                }
                say(QStringLiteral("activated %1 %2").arg(session, id));
            }
        } else if (words[0] == QLatin1String("close")) {
            // The portal-side close acts only on the live session. It sends Closed on the
            // session's own path, then drops the session, so a later plain press or close reports
            // that there is no session.
            const QString session = liveSession();
            if (session.isEmpty()) {
                say(QStringLiteral("close: no live session"));
                return;
            }
            QDBusMessage signal = QDBusMessage::createTargetedSignal(
                callerOf(session), session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
            signal << QVariantMap();
            m_bus.send(signal);
            say(QStringLiteral("closed %1").arg(session));
            drop(session);
        } else {
            say(QStringLiteral("unknown command: ") + line);
        }
    }

private:
    // An empty string does not match, so a missing token is rejected.
    static bool isElement(const QString& token) {
        static const QRegularExpression element(QStringLiteral("^[A-Za-z0-9_]+$"));
        return element.match(token).hasMatch();
    }

    // For example kind "session", caller ":1.7" and token "s1" give
    // /org/freedesktop/portal/desktop/session/1_7/s1.
    static QString pathFor(const QString& kind, const QString& caller, const QString& token) {
        QString sender = caller.mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3").arg(kind, sender, token);
    }

    // The delayed-reply flag makes the error the only reply; the empty path returned to the
    // adaptor is not sent.
    QDBusObjectPath refuseCall(const QDBusMessage& message, const QString& why) {
        message.setDelayedReply(true);
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), why));
        return {};
    }

    // Exports the Request for this call and, when answering, sends its Response after the reply.
    QDBusObjectPath newRequest(const QDBusMessage& message, const QString& token, uint response,
                               const QVariantMap& results, bool answer = true) {
        // No random suffix is tried here: a request path still in use refuses the call.
        const QString path = pathFor(QStringLiteral("request"), message.service(), token);
        if (m_handles.contains(path))
            return refuseCall(message, QStringLiteral("Request exists"));
        auto* request = new Handle(*this, QStringLiteral("request"), path, message.service());
        new RequestAdaptor(request);
        m_bus.registerObject(path, request, QDBusConnection::ExportAdaptors);
        m_handles.insert(path, request);
        if (answer)
            QTimer::singleShot(0, this, [this, path, response, results] { respond(path, response, results); });
        return QDBusObjectPath(path);
    }

    // A request closed before the timer fired sends no Response.
    void respond(const QString& path, uint response, const QVariantMap& results) {
        Handle* request = m_handles.value(path);
        if (!request)
            return; // closed meanwhile
        QDBusMessage signal = QDBusMessage::createTargetedSignal(
            request->caller(), path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        m_bus.send(signal);
        say(QStringLiteral("response %1 %2").arg(response).arg(path));
        drop(path);
    }

    // The caller of a session, open or closed.
    QString callerOf(const QString& session) const {
        if (Handle* handle = m_handles.value(session))
            return handle->caller();
        return m_callers.value(session);
    }

    // The last session bound that is still open.
    QString liveSession() const { return m_handles.contains(m_liveSession) ? m_liveSession : QString(); }

    // Removing the handle from the map first makes later respond and callerOf calls take their
    // fallback paths. deleteLater is used because drop can run inside the object's own Close slot.
    void drop(const QString& path) {
        if (Handle* handle = m_handles.take(path)) {
            if (handle->kind() == QLatin1String("session"))
                m_callers.insert(path, handle->caller()); // a late press still knows whom to tell
            m_bus.unregisterObject(path);
            handle->deleteLater();
        }
    }

    QDBusConnection m_bus;
    QString m_answer;
    QHash<QString, Handle*> m_handles;
    // Per session: the ids bound in it, and its caller once it is closed.
    QHash<QString, QStringList> m_boundIds;
    QHash<QString, QString> m_callers;
    // Last session bound with --answer bind. It is never cleared; liveSession checks whether it is
    // still open.
    QString m_liveSession;
};

void Handle::close(const QDBusMessage& message) {
    m_portal.close(this, message);
}

class ShortcutsAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit ShortcutsAdaptor(Portal* portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}
    uint version() const { return 1; }
public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        return m_portal->createSession(options, message);
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session_handle, const QList<Shortcut>& shortcuts,
                                  const QString& parent_window, const QVariantMap& options,
                                  const QDBusMessage& message) {
        return m_portal->bindShortcuts(session_handle, shortcuts, parent_window, options, message);
    }

private:
    Portal* m_portal;
};

} // namespace

// Any --answer outside the five known values ends the process with status 2 before the bus is
// used.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("answer"), QStringLiteral("bind|omit|refuse|cancel|never"), QStringLiteral("how"),
                      QStringLiteral("bind")});
    parser.process(app);
    const QString answer = parser.value(QStringLiteral("answer"));
    static const QStringList answers{QStringLiteral("bind"), QStringLiteral("omit"), QStringLiteral("refuse"),
                                     QStringLiteral("cancel"), QStringLiteral("never")};
    if (!answers.contains(answer)) {
        say(QStringLiteral("unknown answer ") + answer);
        return 2;
    }
    // Both metatypes are registered before the portal is exported, so QtDBus knows the Shortcut
    // types in BindShortcuts' signature and can decode its a(sa{sv}) argument.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        say(QStringLiteral("no session bus"));
        return 2;
    }
    Portal portal(bus, answer);
    new ShortcutsAdaptor(&portal);
    // Exported before the name is taken, so "ready" means calls to org.freedesktop.portal.Desktop
    // reach this portal. A name already owned by another process exits with status 2.
    if (!bus.registerObject(PortalPath, &portal, QDBusConnection::ExportAdaptors) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        say(QStringLiteral("cannot take the portal's name: ") + bus.lastError().message());
        return 2;
    }

    // Commands from the test, a line at a time.
    QByteArray pending;
    // Reads up to 512 bytes per wake-up. End of input or a read error disables the notifier, since
    // otherwise it would keep firing on a descriptor that never blocks again.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &portal, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        // Each complete line, trimmed, goes to command, and any partial tail waits in pending for
        // more input; for example "press\nclo" runs press and keeps "clo".
        while ((end = pending.indexOf('\n')) >= 0) {
            portal.command(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });
    // Printed only after the name is owned and standard input is watched, so commands the test
    // sends after seeing it are handled.
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "StandInShortcutsPortal.moc"
