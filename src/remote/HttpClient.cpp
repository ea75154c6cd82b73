/*
 * Sends blocking HTTP requests by running a local event loop until the reply finishes, the time
 * limit aborts it or a chunk sink stops it. get() and postForm() go through send() and decode the
 * body whatever the status. send() validates the address, lazily creates the network manager,
 * streams or collects the body and builds an HttpReply. decodeBody() picks the text encoding from
 * the declared charset, then a byte-order mark, then UTF-8.
 */
#include "remote/HttpClient.h"

#include "remote/RemoteLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace movari {

namespace {

// The first ';'-separated piece is the media type, so parameters start at index 1. The parameter
// name is matched case-insensitively. Example: text/html; Charset="gbk" gives gbk, since the first
// and last characters of a quoted value are dropped.
QByteArray declaredCharset(const QByteArray& contentType) {
    const QList<QByteArray> params = contentType.split(';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray p = params.at(i).trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = p.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Waiting here on the UI thread would freeze the windows for as long as the
// server takes; the bridge runs remote work on its workers.
void warnOnUiThread() {
    static bool warned = false;
    const QCoreApplication* app = QCoreApplication::instance();
    // Warns once per process, and only on the main thread of a GUI application; a console
    // application's main thread is not reported.
    if (warned || !app || QThread::currentThread() != app->thread() || !app->inherits("QGuiApplication"))
        return;
    warned = true;
    qCWarning(lcRemote, "HttpClient: blocking request on the UI thread");
}

} // namespace

HttpClient::HttpClient(int timeoutMs) : m_timeoutMs(timeoutMs) {}

HttpClient::~HttpClient() = default;

QString HttpClient::get(const QString& url) {
    const HttpReply reply = send("GET", url, {});
    return reply.answered ? decodeBody(reply.body, reply.contentType) : QString();
}

QString HttpClient::postForm(const QString& url, const QString& text) {
    const QByteArray body = text.toUtf8();
    const HttpReply reply = send("POST", url, {{"CONTENT-TYPE", "application/x-www-form-urlencoded"}}, body);
    return reply.answered ? decodeBody(reply.body, reply.contentType) : QString();
}

HttpReply HttpClient::send(const QByteArray& method, const QString& url, const HttpHeaders& headers,
                           const QByteArray& body, const ChunkSink& chunks) {
    HttpReply result;
    const QUrl target(url, QUrl::TolerantMode);
    // Queries carry tokens and encoded account values: logs name the address only.
    const QString logged = target.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    // Rejected requests return answered false without touching the manager or the request count.
    if (url.isEmpty() || !target.isValid() || target.host().isEmpty()) {
        qCDebug(lcRemote) << "request not sent: no valid address";
        return result;
    }
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCWarning(lcRemote).noquote() << "request not sent: not an http(s) address:" << logged;
        return result;
    }

    warnOnUiThread();
    // The manager is created on first use so it belongs to the thread that sends, as the local
    // event loop requires.
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_manager->setCookieJar(nullptr);
    }
    QNetworkRequest request(target);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // A POST with an empty body still sends Content-Length 0.
    if (!body.isEmpty() || method == "POST")
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

    ++m_requests;
    // Only a bodyless GET uses get(); every other method, and a GET with a body, goes through
    // sendCustomRequest.
    QNetworkReply* reply = method == "GET" && body.isEmpty() ? m_manager->get(request)
                                                             : m_manager->sendCustomRequest(request, method, body);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The limit covers the whole request. Aborting makes the reply emit finished, which ends the
    // loop.
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    bool stopped = false;
    if (chunks) {
        // Each readyRead hands the pending bytes to the sink. Once it refuses, the reply is
        // aborted and no later chunk is delivered.
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            if (!stopped && !chunks(reply->readAll())) {
                stopped = true;
                reply->abort();
            }
        });
    }
    // A reply that finished synchronously skips the loop and the timer.
    if (!reply->isFinished()) {
        limit.start(m_timeoutMs);
        // User input is held back while waiting, so the UI cannot act during a call made on the UI
        // thread.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A valid status means a server answered. A time-out or a stop still counts as no answer, even
    // if a status had arrived.
    if (!timedOut && !stopped && status.isValid()) {
        result.answered = true;
        result.status = status.toInt();
        result.contentType = reply->rawHeader("Content-Type");
        if (!chunks)
            result.body = reply->readAll();
        else if (reply->bytesAvailable() > 0 && !chunks(reply->readAll()))
            result.answered = false;
    } else if (stopped) {
        qCWarning(lcRemote).noquote() << method << logged << "stopped while its answer arrived";
    } else if (timedOut) {
        qCWarning(lcRemote).noquote() << method << logged << "got no answer within" << m_timeoutMs << "ms";
    } else {
        // The error code, not errorString(): that repeats the whole address.
        qCWarning(lcRemote).noquote() << method << logged << "failed:" << reply->error();
    }
    // The reply is deleted at once rather than later, since the loop has already ended.
    delete reply;
    return result;
}

QString HttpClient::decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = declaredCharset(contentType);
    if (!charset.isEmpty()) {
        // A charset name that the decoder does not know falls through to byte-order-mark detection
        // and then UTF-8.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    if (auto bom = QStringConverter::encodingForData(body)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

} // namespace movari
