// A desktop's screenshot portal for the tests, on the session bus it is
// started on: org.freedesktop.portal.Desktop at /org/freedesktop/portal/desktop
// with org.freedesktop.portal.Screenshot (Screenshot(s, a{sv}) -> o, property
// version 2). Each call exports an org.freedesktop.portal.Request object at
// /org/freedesktop/portal/desktop/request/<caller's name without ':', '.' as
// '_'>/<handle_token> (with /<random number> added when that path is in use),
// returns its path, and afterwards sends the Response(u, a{sv}) signal on it to
// the caller alone, then drops the object. Close() on the object, from the
// caller only, drops it with no Response. A successful answer writes the
// "desktop" picture as a new PNG file in the output folder and answers its file:// URI.
//
// Arguments: --desktop PNG --out FOLDER --answer success|cancel|error|never|hang
//            [--path-taken] [--delay-ms N]
// (never: no Response ever; hang: the Screenshot call itself gets no reply;
// path-taken: the expected request path is held by an earlier request).
// Prints "ready" once the name is owned, and one line per call, close and response.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// Each line is flushed at once so a test reading this process's pipe sees it as soon as it is
// written.
void say(const QString& line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// With no --desktop the image stays null; answer and delayMs take the defaults set in main.
struct Settings {
    QImage desktop;
    QString out;
    QString answer;
    bool pathTaken = false;
    int delayMs = 0;
};

class Portal;

// One request: the object the caller watches, and its Close().
class Request final : public QObject {
    Q_OBJECT
public:
    // One exported request. It has no parent and is deleted only through Portal::drop. The caller
    // is the unique bus name of the Screenshot caller, used both to check Close() and as the
    // destination of Response.
    Request(Portal& portal, QString path, QString caller)
        : m_portal(portal), m_path(std::move(path)), m_caller(std::move(caller)) {}
    const QString& path() const { return m_path; }
    const QString& caller() const { return m_caller; }
    void close(const QDBusMessage& message);

private:
    Portal& m_portal;
    QString m_path;
    QString m_caller;
};

class RequestAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    // The adaptor is a child of its Request, so it goes away with it; Close only forwards the
    // calling message so the portal can check its sender.
    explicit RequestAdaptor(Request* request) : QDBusAbstractAdaptor(request), m_request(request) {}
public Q_SLOTS:
    void Close(const QDBusMessage& message) { m_request->close(message); }

private:
    Request* m_request;
};

class Portal final : public QObject {
    Q_OBJECT
public:
    Portal(QDBusConnection bus, Settings settings) : m_bus(std::move(bus)), m_settings(std::move(settings)) {}

    // When no handle_token is given, "t" is used. The token must be one non-empty path element of
    // letters, digits and underscores. Otherwise an InvalidArgs error is sent, and the
    // delayed-reply flag stops the empty returned path from going out as a second reply.
    QDBusObjectPath screenshot(const QString& parentWindow, const QVariantMap& options, const QDBusMessage& message) {
        const QString token = options.value(QStringLiteral("handle_token"), QStringLiteral("t")).toString();
        say(QStringLiteral("call parent=\"%1\" token=%2 interactive=%3 modal=%4")
                .arg(parentWindow, token, describe(options, QStringLiteral("interactive")),
                     describe(options, QStringLiteral("modal"))));
        static const QRegularExpression element(QStringLiteral("^[A-Za-z0-9_]+$"));
        if (!element.match(token).hasMatch()) {
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                QStringLiteral("Invalid token")));
            return {};
        }
        // The unique name loses its leading ':' and its dots become underscores, so ":1.42" with
        // token "t" gives /org/freedesktop/portal/desktop/request/1_42/t.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        // m_taken is never emptied, so with --path-taken this call and every later one for the
        // same path gets a random suffix.
        if (m_settings.pathTaken)
            m_taken.insert(path);
        // Draws random 32-bit suffixes until the path is neither reserved nor held by a live
        // request.
        while (m_taken.contains(path) || m_requests.contains(path))
            path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2/%3")
                       .arg(sender, token)
                       .arg(QRandomGenerator::global()->generate());
        // The object is exported before the method returns, so the caller can already subscribe to
        // it or close it when it gets the path.
        auto* request = new Request(*this, path, message.service());
        new RequestAdaptor(request);
        m_bus.registerObject(path, request, QDBusConnection::ExportAdaptors);
        m_requests.insert(path, request);

        // hang: the request object exists and can be closed, but the call is marked delayed and
        // kept in m_unanswered, and no reply is ever sent.
        if (m_settings.answer == QLatin1String("hang")) {
            message.setDelayedReply(true);
            m_unanswered << message;
            return {};
        }
        // never: no Response is scheduled, and the object lives until Close. Every other answer,
        // including error and unknown values, schedules respond. The timer fires on a later
        // event-loop pass, after the reply carrying the path has been sent, even when the delay is
        // 0.
        if (m_settings.answer != QLatin1String("never"))
            QTimer::singleShot(m_settings.delayMs, this, [this, path] { respond(path); });
        return QDBusObjectPath(path);
    }

    // Only the unique name that made the Screenshot call may close the request. Any other sender
    // gets AccessDenied, and the object stays exported and still answers.
    void close(Request* request, const QDBusMessage& message) {
        if (message.service() != request->caller()) {
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(QDBusError::AccessDenied,
                                                QStringLiteral("Portal operation not allowed: Unmatched caller")));
            return;
        }
        say(QStringLiteral("close %1").arg(request->path()));
        drop(request->path());
    }

private:
    static QString describe(const QVariantMap& options, const QString& key) {
        if (!options.contains(key))
            return QStringLiteral("unset");
        return options.value(key).toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }

    // Response codes: 0 when the picture was saved, 1 for cancel, and 2 for everything else,
    // including a success whose save failed. m_pictures is raised on each success attempt, so
    // files are numbered Screenshot-1.png, Screenshot-2.png and so on, and a failed save still
    // uses up its number.
    void respond(const QString& path) {
        Request* request = m_requests.value(path);
        if (!request)
            return; // closed meanwhile
        uint response = 2;
        QVariantMap results;
        if (m_settings.answer == QLatin1String("success")) {
            const QString file = QDir(m_settings.out).filePath(QStringLiteral("Screenshot-%1.png").arg(++m_pictures));
            if (m_settings.desktop.save(file, "PNG")) {
                response = 0;
                results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString());
            }
        } else if (m_settings.answer == QLatin1String("cancel")) {
            response = 1;
        }
        // A targeted signal carries the caller as destination, so the daemon delivers it to that
        // connection only.
        QDBusMessage signal = QDBusMessage::createTargetedSignal(
            request->caller(), path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        m_bus.send(signal);
        say(QStringLiteral("response %1 %2 %3")
                .arg(response)
                .arg(path, results.value(QStringLiteral("uri")).toString()));
        drop(path);
    }

    // The request is taken out of the map first, so a later respond or close for the same path
    // finds nothing. deleteLater is used because drop can run from inside the object's own Close
    // slot.
    void drop(const QString& path) {
        if (Request* request = m_requests.take(path)) {
            m_bus.unregisterObject(path);
            request->deleteLater();
        }
    }

    QDBusConnection m_bus;
    Settings m_settings;
    QHash<QString, Request*> m_requests;
    QSet<QString> m_taken;
    QList<QDBusMessage> m_unanswered;
    int m_pictures = 0;
};

void Request::close(const QDBusMessage& message) {
    m_portal.close(this, message);
}

class ScreenshotAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)
public:
    explicit ScreenshotAdaptor(Portal* portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}
    uint version() const { return 2; }
public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString& parent_window, const QVariantMap& options, const QDBusMessage& message) {
        return m_portal->screenshot(parent_window, options, message);
    }

private:
    Portal* m_portal;
};

} // namespace

// Defaults: answer success, delay 0. The answer value is not checked here; anything other than
// success, cancel, never or hang ends in response 2.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("desktop"), QStringLiteral("PNG of the whole desktop."), QStringLiteral("png")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for picture files."), QStringLiteral("folder")});
    parser.addOption({QStringLiteral("answer"), QStringLiteral("success|cancel|error|never|hang"),
                      QStringLiteral("how"), QStringLiteral("success")});
    parser.addOption({QStringLiteral("path-taken"), QStringLiteral("The expected request path is in use.")});
    parser.addOption({QStringLiteral("delay-ms"), QStringLiteral("Wait before the Response."), QStringLiteral("ms"),
                      QStringLiteral("0")});
    parser.process(app);

    Settings settings;
    settings.out = parser.value(QStringLiteral("out"));
    settings.answer = parser.value(QStringLiteral("answer"));
    settings.pathTaken = parser.isSet(QStringLiteral("path-taken"));
    settings.delayMs = parser.value(QStringLiteral("delay-ms")).toInt();
    // A --desktop file that cannot be read ends the process with status 2 before the bus is
    // touched.
    if (parser.isSet(QStringLiteral("desktop")) && !settings.desktop.load(parser.value(QStringLiteral("desktop")))) {
        say(QStringLiteral("cannot read the desktop picture"));
        return 2;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        say(QStringLiteral("no session bus"));
        return 2;
    }
    Portal portal(bus, settings);
    new ScreenshotAdaptor(&portal);
    // The object is exported before the name is requested, so by the time "ready" is printed,
    // callers of org.freedesktop.portal.Desktop reach a working Screenshot interface. Failing
    // either step, for example because the name is already owned, exits with status 2.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAdaptors) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        say(QStringLiteral("cannot take the portal's name: ") + bus.lastError().message());
        return 2;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "StandInScreenshotPortal.moc"
