#include "service/ConnectionGate.h"

#include <QAbstractHttpServer>
#include <QTcpSocket>
#include <QTimer>

namespace movari::demo {

// Where a connection is in its current request, as far as its bytes tell.
struct ConnectionGate::Watch : QObject {
    using QObject::QObject;
    QByteArray head;     // the head read so far
    qint64 bodyLeft = 0; // bytes of the current body still to come
    bool awaitingAnswer = false;
    QTimer idle;
};

ConnectionGate::ConnectionGate(Limits limits, QAbstractHttpServer& http, QObject* parent)
    : QTcpServer(parent), m_limits(limits), m_http(http) {}

void ConnectionGate::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    auto* watch = new Watch(socket);
    watch->idle.setSingleShot(true);
    watch->idle.setInterval(m_limits.idleTime);
    connect(&watch->idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
    // Connected before the HTTP server's own handler: this one sees each
    // piece of the request first, while it is still unread.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, watch] { onBytes(socket, watch); });
    connect(socket, &QTcpSocket::bytesWritten, watch, [socket, watch] {
        if (socket->bytesToWrite() > 0)
            return;
        watch->awaitingAnswer = false;
        watch->idle.start();
    });
    watch->idle.start();
    addPendingConnection(socket);
}

void ConnectionGate::onBytes(QTcpSocket* socket, Watch* watch) {
    const QByteArray bytes = socket->peek(socket->bytesAvailable());
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (watch->bodyLeft > 0) {
            const qint64 taken = qMin<qint64>(watch->bodyLeft, bytes.size() - at);
            watch->bodyLeft -= taken;
            at += taken;
            if (watch->bodyLeft == 0)
                watch->awaitingAnswer = true;
            continue;
        }
        // The head: up to the blank line, which may come in pieces.
        const qsizetype before = watch->head.size();
        watch->head += bytes.mid(at);
        const qsizetype end = watch->head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (watch->head.size() > MaxHeadBytes)
                return refuse(socket, "431 Request Header Fields Too Large");
            at = bytes.size();
            break;
        }
        at += end + 4 - before;
        const QList<QByteArray> lines = watch->head.left(end).split('\n');
        watch->head.clear();
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
                return refuse(socket, "411 Length Required");
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0)
                    return refuse(socket, "400 Bad Request");
            }
        }
        if (length > m_limits.maxBodyBytes)
            return refuse(socket, "413 Payload Too Large");
        watch->bodyLeft = length;
        if (length == 0)
            watch->awaitingAnswer = true;
    }
    // Idle is counted while nothing comes and no answer is owed.
    if (watch->awaitingAnswer)
        watch->idle.stop();
    else
        watch->idle.start();
}

void ConnectionGate::refuse(QTcpSocket* socket, const QByteArray& status) {
    // The HTTP server reads nothing more of this connection; the rest of the
    // request is left unread and the connection closed after the answer.
    disconnect(socket, &QTcpSocket::readyRead, &m_http, nullptr);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->setReadBufferSize(1);
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

} // namespace movari::demo
