/*
 * Accepts loopback connections and parses HTTP/1.1 requests by hand from a per-socket byte buffer
 * kept as a dynamic property. Each complete request is recorded on the owning StandinServer and
 * passed to the handler. It is then answered according to the reply's drop, delay and keep-alive
 * settings. A delayed reply marks the socket busy, so later pipelined requests wait in the buffer
 * until a timer sends the reply and resumes parsing.
 */
#include "standins/ServerCore.h"

#include "standins/StandinServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace movari::standins {

namespace {

constexpr char BufferProperty[] = "standinBuffer";
// Both values live on the socket itself, so per-connection state needs no separate map and goes
// away with the socket.
constexpr char BusyProperty[] = "standinBusy";

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        // Statuses without a case here are sent with the generic phrase "Status".
        return "Status";
    }
}

} // namespace

ServerCore::ServerCore(StandinServer& owner, Handler handler)
    : m_owner(owner), m_handler(std::move(handler)), m_server(this) {
    connect(&m_server, &QTcpServer::newConnection, this, &ServerCore::onNewConnection);
}

quint16 ServerCore::listen(quint16 port) {
    // Binds only to loopback; returns 0 when the port cannot be bound.
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server.serverPort();
}

void ServerCore::close() {
    m_server.close();
}

void ServerCore::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Reparented to the core, so any sockets still open are deleted with it when
        // StandinServer::stop deletes the core.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // deleteLater rather than delete, since the socket is still emitting its own signal at
        // this point.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ServerCore::onReadyRead(QTcpSocket* socket) {
    // Bytes saved from the previous call, such as a partial header or body, are joined with the
    // new ones.
    QByteArray buffer = socket->property(BufferProperty).toByteArray() + socket->readAll();
    // One request at a time per connection: a held-back reply blocks the next.
    while (!socket->property(BusyProperty).toBool()) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            break;
        // Lines are split on LF and trimmed, which drops the CR of each CRLF.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype contentLength = 0;
        // HTTP/1.1 defaults to keep-alive and any other version to close, unless a Connection
        // header overrides it.
        bool keepAlive = requestLine.value(2) == "HTTP/1.1";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
            if (name.compare("Connection", Qt::CaseInsensitive) == 0)
                keepAlive = value.compare("close", Qt::CaseInsensitive) != 0;
        }
        // Waits until the whole body has arrived: a header block ending at offset 96 plus
        // Content-Length 20 needs 96 + 4 + 20 = 120 bytes buffered.
        if (buffer.size() < headerEnd + 4 + contentLength)
            break;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        buffer.remove(0, headerEnd + 4 + contentLength);

        // Recorded before the handler runs, so the request appears in requests() even when its
        // reply is dropped or delayed.
        m_owner.record(request);
        const StandinReply answer = m_handler ? m_handler(request) : StandinReply::notFound();
        if (answer.drop) {
            // abort resets the connection without writing anything; the buffer is not saved
            // because the socket is being deleted.
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (answer.delayMs > 0) {
            socket->setProperty(BusyProperty, true);
            QPointer<QTcpSocket> guard(socket);
            // The QPointer turns the callback into a no-op if the socket was deleted during the
            // delay.
            QTimer::singleShot(answer.delayMs, this, [this, guard, answer, keepAlive] {
                if (!guard)
                    return;
                guard->setProperty(BusyProperty, false);
                reply(guard, answer, keepAlive);
                // Replying can close the socket, hence the second guard check. Data that arrived
                // while the socket was busy sits in the buffer and gets no new readyRead, so
                // parsing resumes here.
                if (guard && guard->bytesAvailable() + guard->property(BufferProperty).toByteArray().size() > 0)
                    onReadyRead(guard);
            });
            // Breaking rather than returning saves the unparsed rest into the socket's buffer
            // property.
            break;
        }
        reply(socket, answer, keepAlive);
        // The buffer is not saved, so any bytes after this request go away with the closing
        // connection.
        if (!keepAlive)
            return;
    }
    socket->setProperty(BufferProperty, buffer);
}

void ServerCore::reply(QTcpSocket* socket, const StandinReply& answer, bool keepAlive) {
    // Content-Length is always sent, even for an empty body, so a keep-alive client can tell where
    // each reply ends.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty())
        out += "Content-Type: " + answer.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n" + answer.body;
    socket->write(out);
    // disconnectFromHost closes only after the written bytes have been sent.
    if (!keepAlive)
        socket->disconnectFromHost();
}

} // namespace movari::standins
