#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace movari {

// What came back from one request. `answered` is false when no HTTP reply
// arrived at all (refused, unreachable, bad URL, time limit passed).
struct HttpReply {
    bool answered = false;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Blocking HTTP for worker threads. Each client owns its own network access
// manager, created on first use in the calling thread, and waits in a local
// event loop of that thread; use one client from one thread only. On the UI
// thread only where a call must answer at once (the page's downloads): user
// input then waits while the request runs. Connections are reused between the requests of one client.
class HttpClient {
public:
    static constexpr int DefaultTimeoutMs = 60000;

    explicit HttpClient(int timeoutMs = DefaultTimeoutMs);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET: the body as text whatever the status, decoded by the declared
    // charset; empty text when no reply arrived.
    QString get(const QString& url);
    // POST of a form body (sent as application/x-www-form-urlencoded); result as get.
    QString postForm(const QString& url, const QString& text);

    // One request with the given headers, in order. The body's length is sent
    // as Content-Length.
    // With chunks, the answer's body is handed over as it arrives instead of
    // being kept in the reply; chunks returning false stops the request (the
    // reply is then not answered).
    using ChunkSink = std::function<bool(const QByteArray&)>;
    HttpReply send(const QByteArray& method, const QString& url, const HttpHeaders& headers,
                   const QByteArray& body = {}, const ChunkSink& chunks = {});

    int timeoutMs() const { return m_timeoutMs; }
    // Number of requests this client has sent.
    int requestCount() const { return m_requests; }

    // Response text as an XMLHTTP object gives it: the declared charset, else a
    // byte-order mark, else UTF-8.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    int m_timeoutMs;
    int m_requests = 0;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace movari
