/*
 * Takes one desktop screenshot through the portal over D-Bus, without a dialog, and turns the
 * portal's late answer into a captured or failed signal. request listens for Response signals on
 * every path, sends the Screenshot call and starts a timer. onReply learns the path the portal
 * really uses (the handle), and onResponse matches responses against it, keeping early ones until
 * the handle is known. Every path that ends a request goes through endRequest, which bumps
 * m_generation so that stale replies and queued callbacks do nothing; finish, fail and succeed
 * then emit the result. Timeout, cancel and destruction close the request object at the portal.
 */
#include "platform/portal/PortalScreenshot.h"

#include "platform/portal/PortalLog.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <utility>

#include <unistd.h>

namespace movari {

namespace {

// Parent of every Request object path; requestPath appends the sender and the token.
const QString RequestFolder = QStringLiteral("/org/freedesktop/portal/desktop/request/");
// Responses that come before the call's reply and are not for the expected
// path: a handful at most (other requests of this process).
constexpr int MaxEarlyResponses = 8;

// Example: a random value 0xa1b2c3 on the third call gives "movari_00a1b2c3_3"; the counter keeps
// tokens distinct within the process even if two random values match.
QString newToken() {
    static quint32 counter = 0;
    // Letters, digits and '_' only: the token is one element of an object path.
    return QStringLiteral("movari_%1_%2")
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(++counter);
}

} // namespace

PortalScreenshot::PortalScreenshot(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus), m_timer(new QTimer(this)) {
    // One shot per request, covering the whole wait from the call to the Response.
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &PortalScreenshot::onTimeout);
    // The default folders where the portal's files count as its own; "/tmp" is added only when the
    // system temporary folder is given as something else.
    m_temporaryFolders << QDir::tempPath();
    if (!m_temporaryFolders.contains(QStringLiteral("/tmp")))
        m_temporaryFolders << QStringLiteral("/tmp");
}

PortalScreenshot::~PortalScreenshot() {
    if (!m_running)
        return;
    // No reply can be waited for any more: the request is closed where it is, or is expected to be.
    const QString path = m_handle.isEmpty() ? m_expectedPath : m_handle;
    endRequest();
    closeAtPortal(path);
}

QString PortalScreenshot::requestPath(const QString& uniqueName, const QString& token) {
    // Example: unique name ":1.42" and token "movari_00a1b2c3_1" give
    // "/org/freedesktop/portal/desktop/request/1_42/movari_00a1b2c3_1".
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return RequestFolder + sender + QLatin1Char('/') + token;
}

// Each failure maps to a fixed line for the agent; None gives an empty string, as does any value
// outside the enum.
QString PortalScreenshot::agentMessage(Failure failure) {
    switch (failure) {
    case Failure::None:
        return QString();
    case Failure::NoPortal:
        return QStringLiteral("无法截取屏幕：系统没有提供截屏服务");
    case Failure::Cancelled:
        return QStringLiteral("无法截取屏幕：截屏被取消");
    case Failure::Error:
        return QStringLiteral("无法截取屏幕：系统截屏服务出错");
    case Failure::Timeout:
        return QStringLiteral("无法截取屏幕：系统截屏服务没有响应");
    case Failure::Busy:
        return QStringLiteral("无法截取屏幕：上一次截屏尚未完成");
    }
    return QString();
}

bool PortalScreenshot::isPortalTemporaryFile(const QString& path, const QStringList& folders, const QDateTime& since) {
    const QFileInfo file(path);
    // Symbolic links are refused, so a later removal only ever hits a plain file and never the
    // target of a link.
    if (file.isSymLink() || !file.isFile())
        return false;
    // Only files owned by this process's real user count. In the time test, a since of 10:00:05.7
    // gives a cutoff of 10:00:04.7, so a file time stored to the second as 10:00:05.0 still
    // passes; an invalid since skips the test.
    if (file.ownerId() != ::getuid())
        return false;
    // Modification times may be kept to the second.
    if (since.isValid() && file.lastModified() < since.addSecs(-1))
        return false;
    // Only the file's own folder is compared, with links resolved, so a file in a subfolder of a
    // temporary folder does not match.
    const QString folder = file.absoluteDir().canonicalPath();
    for (const QString& candidate : folders) {
        // A folder that does not exist gives an empty canonical path and is skipped.
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        if (!canonical.isEmpty() && canonical == folder)
            return true;
    }
    return false;
}

void PortalScreenshot::request() {
    // The failed signal is queued to keep the rule that no signal comes before request returns.
    // The running request's state is left untouched, which is why fail is not used here.
    if (m_running) {
        qCWarning(lcPortal) << "screenshot request while one is running";
        m_lastFailure = Failure::Busy;
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT failed(QStringLiteral("a screenshot request of the portal is still running"),
                              agentMessage(Failure::Busy));
            },
            Qt::QueuedConnection);
        return;
    }
    m_running = true;
    m_lastFailure = Failure::None;
    m_handle.clear();
    m_early.clear();
    m_startedAt = QDateTime::currentDateTime();
    // Each request gets a new generation; queued callbacks and replies check it, so nothing from
    // an ended request touches a later one.
    const quint64 generation = ++m_generation;

    // With no bus the failure is still queued, and it is dropped if the request was cancelled or
    // replaced before it runs.
    if (!m_bus.isConnected()) {
        const QString why = QStringLiteral("no session bus: ") + m_bus.lastError().message();
        QMetaObject::invokeMethod(
            this,
            [this, generation, why] {
                if (generation == m_generation && m_running)
                    fail(Failure::NoPortal, why);
            },
            Qt::QueuedConnection);
        return;
    }

    const QString token = newToken();
    // The path the portal should use for this token. Its parent folder, kept with its trailing
    // '/', is where early responses of this connection are looked for.
    m_expectedPath = requestPath(m_bus.baseService(), token);
    m_senderFolder = m_expectedPath.left(m_expectedPath.lastIndexOf(QLatin1Char('/')) + 1);
    // Listened for on any path from the portal, then matched by path: the
    // portal may answer on another path than the expected one (a token
    // already in use), known only from the call's reply, and a response that
    // comes before that reply is processed must not be lost.
    m_listening = m_bus.connect(Service, QString(), RequestInterface, QStringLiteral("Response"), this,
                                SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    // Without the listener the request still goes on; it can then end only by a failed call, by
    // the timer or by cancel.
    if (!m_listening)
        qCWarning(lcPortal) << "cannot listen for the portal's Response:" << m_bus.lastError().message();

    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    // No dialog is asked of the portal.
    options.insert(QStringLiteral("interactive"), false);
    options.insert(QStringLiteral("modal"), false);
    // The empty string is the parent window argument: no window is named.
    call << QString() << options;
    // The call's own timeout equals the request timeout, so a portal that never replies ends as
    // NoReply or Timeout in onReply.
    m_call = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(m_call, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* watcher) { onReply(watcher, generation); });
    // The timer also covers the wait for the Response after the reply has come.
    m_timer->start(m_timeoutMs);
    qCDebug(lcPortal) << "screenshot requested, expecting" << m_expectedPath;
}

void PortalScreenshot::onReply(QDBusPendingCallWatcher* watcher, quint64 generation) {
    // The watcher is freed whatever happens next. m_call is cleared only if it still points to
    // this watcher, since cancel may already have taken it.
    watcher->deleteLater();
    if (watcher == m_call)
        m_call = nullptr;
    // A reply to an ended or replaced request is ignored.
    if (generation != m_generation || !m_running)
        return;
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        const QDBusError error = reply.error();
        // Errors showing there is no portal to talk to become NoPortal, those showing it did not
        // answer in time become Timeout, and any other becomes Error.
        switch (error.type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::NoServer:
        case QDBusError::Disconnected:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
            fail(Failure::NoPortal,
                 QStringLiteral("no screenshot portal on the session bus (%1: %2)").arg(error.name(), error.message()));
            return;
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            // The portal may still have made the request object: it is closed as on our own timeout.
            closeAtPortal(m_expectedPath);
            fail(Failure::Timeout, QStringLiteral("the portal did not answer the Screenshot call within %1 ms (%2)")
                                       .arg(m_timeoutMs)
                                       .arg(error.name()));
            return;
        default:
            fail(Failure::Error,
                 QStringLiteral("the portal refused the Screenshot call (%1: %2)").arg(error.name(), error.message()));
            return;
        }
    }
    // From here on, onResponse matches the handle too.
    m_handle = reply.value().path();
    if (m_handle != m_expectedPath)
        qCInfo(lcPortal) << "the portal answers on" << m_handle << "instead of" << m_expectedPath;
    // The early responses are taken out whether or not one matches, and those on any other path
    // are dropped. With no match, the response is awaited in onResponse.
    const QList<EarlyResponse> early = std::exchange(m_early, {});
    for (const EarlyResponse& response : early) {
        if (response.path == m_handle) {
            finish(response.response, response.results);
            return;
        }
    }
}

void PortalScreenshot::onResponse(uint response, const QVariantMap& results, const QDBusMessage& message) {
    if (!m_running)
        return;
    // Signals come from every path of the portal's Request interface, so the path decides whether
    // this response is ours.
    const QString path = message.path();
    // The expected path catches a response that comes before the reply, and the handle catches a
    // portal that chose another path. Other responses are kept as early ones only while the handle
    // is unknown, only under this connection's folder, and only up to MaxEarlyResponses.
    if (path == m_expectedPath || (!m_handle.isEmpty() && path == m_handle)) {
        finish(response, results);
        return;
    }
    // Not ours as far as known yet: kept while the call's reply (with the handle) is awaited.
    if (m_handle.isEmpty() && path.startsWith(m_senderFolder) && m_early.size() < MaxEarlyResponses)
        m_early.append({path, response, results});
}

void PortalScreenshot::onTimeout() {
    if (!m_running)
        return;
    // Closed on the handle if it is known, else on the expected path, so that the portal drops its
    // pending grab too.
    closeAtPortal(m_handle.isEmpty() ? m_expectedPath : m_handle);
    fail(Failure::Timeout, QStringLiteral("no answer from the screenshot portal within %1 ms").arg(m_timeoutMs));
}

void PortalScreenshot::cancel() {
    if (!m_running)
        return;
    // The handle and the pending call are taken before endRequest. Taking m_call out keeps
    // endRequest from deleting the watcher, which is still needed to learn the path to close.
    const QString handle = m_handle;
    QDBusPendingCallWatcher* call = std::exchange(m_call, nullptr);
    endRequest();
    // With the handle known, the request object exists at the portal and is closed at once.
    if (!handle.isEmpty()) {
        closeAtPortal(handle);
        return;
    }
    // No watcher means no call is in flight, so no path to close can be learned.
    if (!call)
        return;
    // The portal has not answered the call yet, so its request object may not
    // be there yet either: it is closed on the path the reply names.
    call->disconnect(this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // After an error reply, no request object is known to exist, so nothing is closed.
        if (!reply.isError())
            closeAtPortal(reply.value().path());
    });
}

void PortalScreenshot::closeAtPortal(const QString& path) {
    // An empty path or a lost bus sends nothing.
    if (path.isEmpty() || !m_bus.isConnected())
        return;
    // Ends the portal's side of the request (a dialog, a pending grab); the answer does not matter.
    QDBusMessage close = QDBusMessage::createMethodCall(Service, path, RequestInterface, QStringLiteral("Close"));
    // Not auto-starting keeps a Close from launching the portal service just to close a request.
    close.setAutoStartService(false);
    // Sent without waiting for a reply.
    m_bus.send(close);
}

void PortalScreenshot::endRequest() {
    m_running = false;
    // The bumped generation turns any pending reply or queued failure of this request into a
    // no-op.
    ++m_generation;
    m_timer->stop();
    if (m_call) {
        m_call->deleteLater();
        m_call = nullptr;
    }
    if (m_listening) {
        // The arguments must match the connect in request, or the listener is not removed.
        m_bus.disconnect(Service, QString(), RequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        m_listening = false;
    }
    m_early.clear();
}

void PortalScreenshot::finish(uint response, const QVariantMap& results) {
    // The request ends before any signal, so a handler may start the next request right away.
    endRequest();
    // Response codes: 0 is success, 1 is cancelled, anything else is an error.
    if (response == 1) {
        fail(Failure::Cancelled, QStringLiteral("the portal answered 1: the screenshot was cancelled"));
        return;
    }
    if (response != 0) {
        fail(Failure::Error, QStringLiteral("the portal answered %1: the screenshot failed").arg(response));
        return;
    }
    QString whyNot;
    const QImage desktop = readPicture(results, &whyNot);
    if (desktop.isNull()) {
        fail(Failure::Error, whyNot);
        return;
    }
    succeed(desktop);
}

QImage PortalScreenshot::readPicture(const QVariantMap& results, QString* whyNot) {
    // The picture comes as a file URI under "uri" in the results.
    const QString uri = results.value(QStringLiteral("uri")).toString();
    if (uri.isEmpty()) {
        *whyNot = QStringLiteral("the portal answered success without a uri");
        return QImage();
    }
    const QUrl url(uri);
    if (!url.isLocalFile()) {
        *whyNot = QStringLiteral("the portal answered a uri that is not a local file: %1").arg(uri);
        return QImage();
    }
    const QString path = url.toLocalFile();
    QImageReader reader(path);
    // The pixels are kept as stored, with no orientation tag in the file applied.
    reader.setAutoTransform(false);
    QImage desktop = reader.read();
    if (desktop.isNull())
        *whyNot = QStringLiteral("cannot read the portal's picture %1: %2").arg(path, reader.errorString());
    // Detaching the device closes the reader's file before it may be removed.
    reader.setDevice(nullptr);
    // Removal is decided whether or not the read succeeded; the file goes only when it passes
    // isPortalTemporaryFile against the request's start time.
    if (isPortalTemporaryFile(path, m_temporaryFolders, m_startedAt)) {
        if (!QFile::remove(path))
            qCWarning(lcPortal) << "cannot remove the portal's picture file" << path;
    } else {
        qCDebug(lcPortal) << "the portal's picture file is kept (not a temporary file of its own):" << path;
    }
    return desktop;
}

void PortalScreenshot::fail(Failure failure, const QString& reason) {
    // A call from finish finds the request already ended.
    if (m_running)
        endRequest();
    // Set before the signal, so that handlers of failed can read the kind through lastFailure.
    m_lastFailure = failure;
    qCWarning(lcPortal).noquote() << "screenshot portal:" << reason;
    Q_EMIT failed(reason, agentMessage(failure));
}

// m_lastFailure stays None, as set when the request began.
void PortalScreenshot::succeed(const QImage& desktop) {
    qCDebug(lcPortal) << "screenshot portal gave" << desktop.size();
    Q_EMIT captured(desktop);
}

} // namespace movari
