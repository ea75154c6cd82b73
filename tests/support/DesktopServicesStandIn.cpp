// Stand-ins for the desktop services the client asks for the idle time and
// the screen lock, in a process of their own on the buses the test gives
// (DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS). They answer as the real
// services do: the same bus names, object paths, signatures, units and errors.
//
//   --mutter                GNOME Shell's idle monitor (session bus)
//   --screensaver=kde       KDE's screen locker on org.freedesktop.ScreenSaver (session bus)
//   --screensaver=gsd       GNOME's settings daemon on the same name: idle inhibition only
//   --gnome-screensaver     GNOME Shell's org.gnome.ScreenSaver (session bus)
//   --logind                logind with one login session, id "3" (system bus)
//   --session-pids=P,Q      processes in that session (logind finds them by cgroup)
//   --display-session       the session is its user's display session ("auto" for
//                           the user's processes outside any session)
//   --idle-since-ms=N       the user's last input was N ms before the start
//
// Lines on standard input are the user at the desk: "input" (a key press)
// and "unlock" (the password typed into the screen locker). "ready" on
// standard output once every name is owned. Ends when its input closes.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// The time since the user's last input, as the desktop counts it.
class InputClock {
public:
    // The clock starts already idleAtStartMs behind, so with --idle-since-ms=5000 idleMs reads
    // about 5000 at once and about 6000 one second later.
    explicit InputClock(qint64 idleAtStartMs) : m_offsetMs(idleAtStartMs) { m_sinceInput.start(); }
    qint64 idleMs() const { return m_offsetMs + m_sinceInput.elapsed(); }
    void input() {
        // Dropping the offset means the start-time idleness counts only until the first input;
        // after that the idle time is the time elapsed since that input.
        m_offsetMs = 0;
        m_sinceInput.restart();
    }

private:
    qint64 m_offsetMs;
    QElapsedTimer m_sinceInput;
};

// One D-Bus object (or a tree of them) answering calls message by message.
class Service : public QDBusVirtualObject {
public:
    // Each object keeps its own connection, and every reply and signal it sends goes out on that
    // bus.
    explicit Service(QDBusConnection bus) : m_bus(std::move(bus)) {}

protected:
    // Void methods are answered with an empty reply, which the caller still waits for.
    void reply(const QDBusMessage& call, const QVariantList& values = {}) { m_bus.send(call.createReply(values)); }
    void error(const QDBusMessage& call, const QString& name, const QString& text) {
        m_bus.send(call.createErrorReply(name, text));
    }
    void invalidArgs(const QDBusMessage& call) {
        error(call, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
              QStringLiteral("Invalid arguments '%1' to call %2").arg(call.signature(), call.member()));
    }
    // The path is passed in rather than taken from the object, so one object can emit on several
    // paths, as the freedesktop screen saver does on both of its paths.
    void signal(const QString& path, const QString& interface, const QString& name, const QVariantList& values = {}) {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(values);
        m_bus.send(message);
    }
    // Checks a call's signature; a wrong one is answered with InvalidArgs.
    bool takes(const QDBusMessage& call, const char* signature) {
        // The whole signature string is compared, so "" accepts only calls without arguments and
        // "ss" accepts exactly two strings.
        if (call.signature() == QLatin1String(signature))
            return true;
        // Callers still return true after a failed check, so the InvalidArgs error is the only
        // answer the caller gets.
        invalidArgs(call);
        return false;
    }

    QDBusConnection m_bus;
};

// org.gnome.Mutter.IdleMonitor: the idle time in milliseconds (t).
class MutterIdleMonitor final : public Service {
public:
    MutterIdleMonitor(QDBusConnection bus, InputClock& clock) : Service(std::move(bus)), m_clock(clock) {}

    static inline const QString Path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
    static inline const QString Interface = QStringLiteral("org.gnome.Mutter.IdleMonitor");

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.gnome.Mutter.IdleMonitor\">"
                              "<method name=\"GetIdletime\"><arg name=\"idletime\" direction=\"out\" type=\"t\"/>"
                              "</method><method name=\"ResetIdletime\"/></interface>");
    }

    // Returning false leaves the call to Qt D-Bus's own unknown-method handling; true is returned
    // once this object has sent a reply or an error.
    bool handleMessage(const QDBusMessage& call, const QDBusConnection&) override {
        if (call.interface() != Interface)
            return false;
        if (call.member() == QLatin1String("GetIdletime")) {
            if (takes(call, ""))
                reply(call, {QVariant::fromValue(qulonglong(m_clock.idleMs()))});
            return true;
        }
        if (call.member() == QLatin1String("ResetIdletime")) {
            if (takes(call, "")) {
                // ResetIdletime counts as a key press, so later GetIdletime calls start again from
                // zero.
                m_clock.input();
                reply(call);
            }
            return true;
        }
        return false;
    }

private:
    InputClock& m_clock;
};

// org.freedesktop.ScreenSaver at /ScreenSaver and /org/freedesktop/ScreenSaver:
// KDE's screen locker (idle time in milliseconds, u; Lock; ActiveChanged), or
// GNOME's settings daemon, which keeps only the idle inhibition and answers
// the rest with NotSupported.
class FreedesktopScreenSaver final : public Service {
public:
    enum class Flavour { Kde, Gsd };
    static inline const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QStringList Paths = {QStringLiteral("/ScreenSaver"),
                                             QStringLiteral("/org/freedesktop/ScreenSaver")};

    FreedesktopScreenSaver(QDBusConnection bus, InputClock& clock, Flavour flavour)
        : Service(std::move(bus)), m_clock(clock), m_flavour(flavour) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.ScreenSaver\"><signal name=\"ActiveChanged\"><arg type=\"b\"/></signal>"
            "<method name=\"Lock\"/><method name=\"SimulateUserActivity\"/>"
            "<method name=\"GetActive\"><arg type=\"b\" direction=\"out\"/></method>"
            "<method name=\"GetSessionIdleTime\"><arg name=\"seconds\" type=\"u\" direction=\"out\"/></method>"
            "<method name=\"SetActive\"><arg type=\"b\" direction=\"out\"/><arg name=\"e\" type=\"b\" "
            "direction=\"in\"/></method>"
            "<method name=\"Inhibit\"><arg name=\"application_name\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"reason_for_inhibit\" type=\"s\" direction=\"in\"/><arg name=\"cookie\" type=\"u\" "
            "direction=\"out\"/></method>"
            "<method name=\"UnInhibit\"><arg name=\"cookie\" type=\"u\" direction=\"in\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection&) override {
        if (call.interface() != Interface)
            return false;
        const QString method = call.member();
        // Inhibit and UnInhibit are answered before the flavour check, so both KDE and the
        // settings daemon keep idle inhibition.
        if (method == QLatin1String("Inhibit")) {
            if (takes(call, "ss"))
                reply(call, {QVariant::fromValue(++m_cookie)});
            return true;
        }
        if (method == QLatin1String("UnInhibit")) {
            if (takes(call, "u"))
                reply(call);
            return true;
        }
        static const QStringList others = {QStringLiteral("Lock"), QStringLiteral("SimulateUserActivity"),
                                           QStringLiteral("GetActive"), QStringLiteral("GetSessionIdleTime"),
                                           QStringLiteral("SetActive")};
        // Methods outside the interface return false; only the five listed here reach the flavour
        // check.
        if (!others.contains(method))
            return false;
        if (m_flavour == Flavour::Gsd) {
            // The settings daemon refuses these methods without checking their arguments.
            error(call, QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                  QStringLiteral("This method is not part of the idle inhibition interface"));
            return true;
        }
        // If a listed method arrives with the wrong signature, takes has already sent InvalidArgs,
        // and the remaining branches cannot match that method, so only one answer is sent and true
        // is still returned.
        if (method == QLatin1String("GetSessionIdleTime") && takes(call, ""))
            reply(call, {QVariant::fromValue(uint(m_clock.idleMs()))});
        else if (method == QLatin1String("SimulateUserActivity") && takes(call, "")) {
            m_clock.input();
            reply(call);
        } else if (method == QLatin1String("GetActive") && takes(call, ""))
            reply(call, {m_active});
        else if (method == QLatin1String("Lock") && takes(call, "")) {
            lock();
            reply(call);
        } else if (method == QLatin1String("SetActive") && takes(call, "b")) {
            // Only locking is taken; unlocking is the greeter's.
            const bool activate = call.arguments().constFirst().toBool();
            if (activate)
                lock();
            // SetActive(false) is echoed back as false but leaves the locker locked; only the
            // "unlock" line on standard input clears it.
            reply(call, {activate});
        }
        return true;
    }

    // The user unlocked at the greeter.
    void unlock() {
        // Only the KDE flavour can be locked, and unlocking an unlocked screen emits nothing.
        if (m_flavour != Flavour::Kde || !m_active)
            return;
        m_active = false;
        // ActiveChanged is emitted on both paths, because clients may watch either one.
        for (const QString& path : Paths)
            signal(path, Interface, QStringLiteral("ActiveChanged"), {false});
    }

private:
    void lock() {
        // A second Lock while locked sends no second ActiveChanged(true).
        if (m_active)
            return;
        m_active = true;
        for (const QString& path : Paths)
            signal(path, Interface, QStringLiteral("ActiveChanged"), {true});
    }

    InputClock& m_clock;
    Flavour m_flavour;
    bool m_active = false;
    uint m_cookie = 7000;
};

// GNOME Shell's org.gnome.ScreenSaver at /org/gnome/ScreenSaver.
class GnomeShellScreenSaver final : public Service {
public:
    static inline const QString Path = QStringLiteral("/org/gnome/ScreenSaver");
    static inline const QString Interface = QStringLiteral("org.gnome.ScreenSaver");

    using Service::Service;

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.gnome.ScreenSaver\"><method name=\"Lock\"/>"
                              "<method name=\"GetActive\"><arg name=\"active\" direction=\"out\" type=\"b\"/></method>"
                              "<method name=\"SetActive\"><arg name=\"value\" direction=\"in\" type=\"b\"/></method>"
                              "<signal name=\"ActiveChanged\"><arg name=\"new_value\" type=\"b\"/></signal>"
                              "<signal name=\"WakeUpScreen\"/></interface>");
    }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection&) override {
        if (call.interface() != Interface)
            return false;
        const QString method = call.member();
        if (method == QLatin1String("Lock")) {
            if (takes(call, "")) {
                setActive(true);
                reply(call);
            }
        } else if (method == QLatin1String("SetActive")) {
            if (takes(call, "b")) {
                // Unlike the freedesktop locker, SetActive here can also unlock, and it emits
                // ActiveChanged(false).
                setActive(call.arguments().constFirst().toBool());
                reply(call);
            }
        } else if (method == QLatin1String("GetActive")) {
            if (takes(call, ""))
                reply(call, {m_active});
        } else {
            return false;
        }
        return true;
    }

    // setActive is public so that the "unlock" line from standard input can clear the lock. A
    // signal is emitted only when the state changes.
    void setActive(bool active) {
        if (active == m_active)
            return;
        m_active = active;
        signal(Path, Interface, QStringLiteral("ActiveChanged"), {active});
    }

private:
    bool m_active = false;
};

// logind with one login session: the manager at /org/freedesktop/login1 and
// the session objects under /org/freedesktop/login1/session/, where "self"
// and "auto" stand for the caller's session (for "auto", else the caller's
// user's display session).
class Logind final : public Service {
public:
    static inline const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString SessionPrefix = QStringLiteral("/org/freedesktop/login1/session/");
    static inline const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    static inline const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
    static inline const QString NoSessionForPid = QStringLiteral("org.freedesktop.login1.NoSessionForPID");
    static inline const QString NoSuchSession = QStringLiteral("org.freedesktop.login1.NoSuchSession");
    // Object paths escape a leading digit: session "3" is ".../session/_33".
    static inline const QString SessionId = QStringLiteral("3");
    static inline const QString SessionPath = SessionPrefix + QStringLiteral("_33");

    // members holds the PIDs counted as inside session "3"; displaySession lets "auto" also match
    // callers with this process's uid.
    Logind(QDBusConnection bus, QSet<uint> members, bool displaySession)
        : Service(std::move(bus)), m_members(std::move(members)), m_displaySession(displaySession) {}

    // Every path except the manager, including "self" and "auto", introspects as a Session object.
    QString introspect(const QString& path) const override {
        if (path == ManagerPath)
            return QStringLiteral(
                "<interface name=\"org.freedesktop.login1.Manager\">"
                "<method name=\"GetSession\"><arg type=\"s\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/>"
                "</method><method name=\"GetSessionByPID\"><arg type=\"u\" direction=\"in\"/>"
                "<arg type=\"o\" direction=\"out\"/></method><method name=\"LockSession\"><arg type=\"s\" "
                "direction=\"in\"/></method><method name=\"UnlockSession\"><arg type=\"s\" direction=\"in\"/>"
                "</method></interface>");
        return QStringLiteral("<interface name=\"org.freedesktop.login1.Session\">"
                              "<method name=\"Lock\"/><method name=\"Unlock\"/>"
                              "<method name=\"SetLockedHint\"><arg type=\"b\" direction=\"in\"/></method>"
                              "<signal name=\"Lock\"/><signal name=\"Unlock\"/>"
                              "<property name=\"Id\" type=\"s\" access=\"read\"/>"
                              "<property name=\"LockedHint\" type=\"b\" access=\"read\"/></interface>");
    }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection&) override {
        if (call.path() == ManagerPath)
            return manager(call);
        if (!call.path().startsWith(SessionPrefix))
            return false;
        // The name is the last part of the path: "self", "auto", "_33", or anything else under the
        // prefix.
        const QString name = call.path().mid(SessionPrefix.size());
        QString whyNot;
        if (name == QLatin1String("self") || name == QLatin1String("auto")) {
            // "self" resolves only for callers in the session; "auto" also accepts the user's
            // display session. A caller that fails gets NoSessionForPID, as logind answers it.
            if (!callerSession(call, name == QLatin1String("auto"), &whyNot)) {
                error(call, NoSessionForPid, whyNot);
                return true;
            }
        } else if (name != QStringLiteral("_33")) {
            // Any other session name, such as "_34", is an unknown object rather than a logind
            // error.
            error(call, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                  QStringLiteral("Unknown object '%1'.").arg(call.path()));
            return true;
        }
        // Every accepted name acts on the one session, and its signals always go out on
        // SessionPath, never on the self or auto path.
        return session(call);
    }

private:
    bool manager(const QDBusMessage& call) {
        if (call.interface() != ManagerInterface)
            return false;
        const QString method = call.member();
        if (method == QLatin1String("GetSession")) {
            // GetSession accepts "3", plus "", "self" and "auto" when they resolve to the caller.
            // Every other id gets NoSuchSession.
            if (takes(call, "s"))
                sessionReply(call, sessionNamed(call, call.arguments().constFirst().toString()));
        } else if (method == QLatin1String("GetSessionByPID")) {
            if (!takes(call, "u"))
                return true;
            const uint pid = call.arguments().constFirst().toUInt();
            // PID 0 stands for the caller's own process, which is looked up through the bus
            // daemon.
            if (pid == 0) {
                QString whyNot;
                if (callerSession(call, false, &whyNot))
                    sessionReply(call, true);
                else
                    error(call, NoSessionForPid, whyNot);
            } else if (m_members.contains(pid)) {
                sessionReply(call, true);
            } else {
                error(call, NoSessionForPid, QStringLiteral("PID %1 does not belong to any known session").arg(pid));
            }
        } else if (method == QLatin1String("LockSession") || method == QLatin1String("UnlockSession")) {
            if (takes(call, "s") && sessionNamed(call, call.arguments().constFirst().toString())) {
                // Locking through the manager emits the session's Lock or Unlock signal but does
                // not change LockedHint.
                signal(SessionPath, SessionInterface, method == QLatin1String("LockSession") ? "Lock" : "Unlock");
                reply(call);
            } else if (call.signature() == QLatin1String("s")) {
                error(call, NoSuchSession,
                      QStringLiteral("No session '%1' known").arg(call.arguments().constFirst().toString()));
            }
        } else {
            return false;
        }
        return true;
    }

    bool session(const QDBusMessage& call) {
        if (call.interface() == PropertiesInterface)
            return properties(call);
        if (call.interface() != SessionInterface)
            return false;
        const QString method = call.member();
        if (method == QLatin1String("Lock") || method == QLatin1String("Unlock")) {
            if (takes(call, "")) {
                // The signal has the same name as the method, so Lock emits Lock and Unlock emits
                // Unlock.
                signal(SessionPath, SessionInterface, method);
                reply(call);
            }
        } else if (method == QLatin1String("SetLockedHint")) {
            if (takes(call, "b")) {
                const bool hint = call.arguments().constFirst().toBool();
                // PropertiesChanged is sent only when the hint flips, carrying the changed value
                // and an empty invalidated list; the reply is sent either way.
                if (hint != m_lockedHint) {
                    m_lockedHint = hint;
                    signal(SessionPath, PropertiesInterface, QStringLiteral("PropertiesChanged"),
                           {SessionInterface, QVariantMap{{QStringLiteral("LockedHint"), hint}}, QStringList()});
                }
                reply(call);
            }
        } else {
            return false;
        }
        return true;
    }

    bool properties(const QDBusMessage& call) {
        // Only LockedHint changes; the other properties are fixed answers for a single active
        // Wayland user session.
        const QVariantMap values = {{QStringLiteral("Id"), SessionId},
                                    {QStringLiteral("LockedHint"), m_lockedHint},
                                    {QStringLiteral("Active"), true},
                                    {QStringLiteral("Type"), QStringLiteral("wayland")},
                                    {QStringLiteral("Class"), QStringLiteral("user")}};
        if (call.member() == QLatin1String("Get")) {
            if (!takes(call, "ss"))
                return true;
            const QString name = call.arguments().at(1).toString();
            // Asking for another interface, or a property outside this map, gets UnknownProperty.
            if (call.arguments().at(0).toString() != SessionInterface || !values.contains(name))
                error(call, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                      QStringLiteral("Unknown property or interface."));
            else
                reply(call, {QVariant::fromValue(QDBusVariant(values.value(name)))});
            return true;
        }
        if (call.member() == QLatin1String("GetAll")) {
            if (takes(call, "s"))
                reply(call, {call.arguments().at(0).toString() == SessionInterface ? values : QVariantMap()});
            return true;
        }
        return false;
    }

    // Whether the caller's process is in the session (auto: or the session is
    // its user's display session); whyNot as logind words it.
    bool callerSession(const QDBusMessage& call, bool orDisplaySession, QString* whyNot) {
        // The caller's PID is looked up from its bus name through the bus daemon, then checked
        // against the PIDs given on the command line.
        const uint pid = m_bus.interface()->servicePid(call.service()).value();
        if (m_members.contains(pid))
            return true;
        // The display-session fallback needs three things: "auto", --display-session, and a caller
        // running under the same uid as this process.
        if (orDisplaySession && m_displaySession && m_bus.interface()->serviceUid(call.service()).value() == getuid())
            return true;
        *whyNot = QStringLiteral("Caller does not belong to any known session.");
        return false;
    }

    // Only "3" names the session directly. The resolver's reason is thrown away, because callers
    // here answer with NoSuchSession instead.
    bool sessionNamed(const QDBusMessage& call, const QString& id) {
        QString whyNot;
        if (id == SessionId)
            return true;
        if (id.isEmpty() || id == QLatin1String("self") || id == QLatin1String("auto"))
            return callerSession(call, id == QLatin1String("auto"), &whyNot);
        return false;
    }

    // The error quotes the first argument, which is the id for GetSession and the PID for
    // GetSessionByPID.
    void sessionReply(const QDBusMessage& call, bool found) {
        if (found)
            reply(call, {QVariant::fromValue(QDBusObjectPath(SessionPath))});
        else
            error(call, NoSuchSession,
                  QStringLiteral("No session '%1' known").arg(call.arguments().constFirst().toString()));
    }

    QSet<uint> m_members;
    bool m_displaySession;
    bool m_lockedHint = false;
};

// The first argument starting with "name=" wins, so --screensaver=kde gives "kde". An absent
// option gives an empty string.
QString option(const QStringList& args, const QString& name) {
    const QString prefix = name + u'=';
    for (const QString& arg : args) {
        if (arg.startsWith(prefix))
            return arg.mid(prefix.size());
    }
    return QString();
}

int fail(const QString& why) {
    // Failures go to standard error and the process exits with 2, before "ready" is printed.
    std::fprintf(stderr, "stand-in: %s\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Without --idle-since-ms the empty string converts to 0, so the user starts out freshly
    // active.
    InputClock clock(option(args, QStringLiteral("--idle-since-ms")).toLongLong());

    QDBusConnection session = QDBusConnection::sessionBus();
    std::unique_ptr<MutterIdleMonitor> mutter;
    std::unique_ptr<FreedesktopScreenSaver> screenSaver;
    std::unique_ptr<GnomeShellScreenSaver> gnomeShell;
    std::unique_ptr<Logind> logind;
    QStringList sessionNames;

    if (args.contains(QStringLiteral("--mutter"))) {
        mutter = std::make_unique<MutterIdleMonitor>(session, clock);
        // Each object is registered before its name is requested, so it can already answer once
        // the name is owned.
        session.registerVirtualObject(MutterIdleMonitor::Path, mutter.get());
        sessionNames << QStringLiteral("org.gnome.Mutter.IdleMonitor");
    }
    const QString flavour = option(args, QStringLiteral("--screensaver"));
    if (!flavour.isEmpty()) {
        // Any other value exits before any bus name has been owned.
        if (flavour != QLatin1String("kde") && flavour != QLatin1String("gsd"))
            return fail(QStringLiteral("--screensaver is kde or gsd"));
        screenSaver = std::make_unique<FreedesktopScreenSaver>(session, clock,
                                                               flavour == QLatin1String("kde")
                                                                   ? FreedesktopScreenSaver::Flavour::Kde
                                                                   : FreedesktopScreenSaver::Flavour::Gsd);
        for (const QString& path : FreedesktopScreenSaver::Paths)
            session.registerVirtualObject(path, screenSaver.get());
        sessionNames << QStringLiteral("org.freedesktop.ScreenSaver");
    }
    if (args.contains(QStringLiteral("--gnome-screensaver"))) {
        gnomeShell = std::make_unique<GnomeShellScreenSaver>(session);
        session.registerVirtualObject(GnomeShellScreenSaver::Path, gnomeShell.get());
        sessionNames << QStringLiteral("org.gnome.ScreenSaver");
    }
    // The session bus is checked only when a session-bus service was requested, so a logind-only
    // run needs no session bus.
    if (!sessionNames.isEmpty() && !session.isConnected())
        return fail(QStringLiteral("no session bus: ") + session.lastError().message());
    for (const QString& name : sessionNames) {
        // Failing to own any one name ends the process, so "ready" means that every requested name
        // is owned.
        if (!session.registerService(name))
            return fail(QStringLiteral("cannot own ") + name);
    }

    if (args.contains(QStringLiteral("--logind"))) {
        QDBusConnection system = QDBusConnection::systemBus();
        if (!system.isConnected())
            return fail(QStringLiteral("no system bus: ") + system.lastError().message());
        QSet<uint> members;
        // A list such as "12,34" gives the PIDs {12, 34}; empty parts are skipped, and a part that
        // is not a number becomes 0.
        for (const QString& pid : option(args, QStringLiteral("--session-pids")).split(u',', Qt::SkipEmptyParts))
            members.insert(pid.toUInt());
        logind = std::make_unique<Logind>(system, members, args.contains(QStringLiteral("--display-session")));
        system.registerVirtualObject(Logind::ManagerPath, logind.get());
        // SubPath registers one object for every path under the session prefix, so "_33", "self",
        // "auto" and unknown names all reach handleMessage.
        system.registerVirtualObject(QStringLiteral("/org/freedesktop/login1/session"), logind.get(),
                                     QDBusConnection::SubPath);
        if (!system.registerService(QStringLiteral("org.freedesktop.login1")))
            return fail(QStringLiteral("cannot own org.freedesktop.login1"));
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        // Up to 256 bytes are read per wake-up; end of input or a read error quits the event loop,
        // which ends the process.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            return QCoreApplication::quit();
        pending.append(buffer, got);
        qsizetype end;
        // Only complete lines are handled; a partial line stays in pending until its newline
        // arrives with a later read.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "input")
                clock.input();
            else if (line == "unlock" && screenSaver)
                screenSaver->unlock();
            else if (line == "unlock" && gnomeShell)
                gnomeShell->setActive(false);
        }
    });
    // All failure exits come before this line. Flushing makes the line visible at once to a test
    // reading standard output through a pipe.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
