/*
 * Runs one upload over a QTcpSocket: start() reads the whole file and builds the request,
 * connectTo() wires the socket's signals and starts the 15-second connect timer, sendRequest()
 * writes everything once connected, and readAnswer() gathers the reply until it is complete.
 * fail() and close() end a round; the answer stays until clearAnswer(), so a caller polls
 * completeAnswer() and clears it itself.
 */
#include "upload/SocketUpload.h"

#include "core/Gbk.h"
#include "upload/UploadLog.h"

#include <QFile>
#include <QTcpSocket>

namespace movari {

SocketUpload::SocketUpload(QObject* parent) : QObject(parent) {
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(ConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("connection to the picture server timed out")); });
}

SocketUpload::~SocketUpload() {
    close();
}

bool SocketUpload::start(const QString& url, const QString& filePath) {
    // Closing and clearing first lets a new upload replace one still running without mixing their
    // answers.
    close();
    clearAnswer();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = file.errorString();
        qCWarning(lcUpload) << "picture not readable:" << filePath << reason;
        Q_EMIT failed(reason);
        return false;
    }
    m_file = file.readAll();
    const UploadAddress address = UploadAddress::parse(url);
    m_request =
        PictureUploadRequest::build(address, filePath, m_file.size(), PictureUploadRequest::randomBoundaryCharacters());
    connectTo(address);
    return true;
}

void SocketUpload::connectTo(const UploadAddress& address) {
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        sendRequest();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &SocketUpload::readAnswer);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // A server that closes the connection has said everything.
        if (!m_received.isEmpty() && !m_complete)
            readAnswer();
        // After a disconnect the socket is no longer connected, so readAnswer() accepts a body
        // without Content-Length; if it failed instead, close() has already reset m_socket and no
        // second failed() is emitted.
        if (!m_complete && m_socket)
            fail(QStringLiteral("the picture server closed the connection without an answer"));
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return; // handled as a disconnect
        if (m_socket)
            fail(m_socket->errorString());
    });
    m_connectTimer.start();
    m_socket->connectToHost(address.host, address.port);
}

void SocketUpload::sendRequest() {
    m_socket->write(m_request.header);
    m_socket->write(m_request.partHeaders);
    // Example: a 20000-byte file goes out as 8192, 8192 and 3616 bytes; the socket buffers the
    // writes, so the copy can be dropped right after.
    for (qsizetype at = 0; at < m_file.size(); at += ChunkBytes)
        m_socket->write(m_file.constData() + at, std::min<qsizetype>(ChunkBytes, m_file.size() - at));
    m_socket->write(m_request.closing);
    m_file.clear();
}

void SocketUpload::readAnswer() {
    if (!m_socket)
        return;
    m_received += m_socket->readAll();
    const qsizetype headerEnd = m_received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QByteArray head = m_received.left(headerEnd);
    const QByteArray body = m_received.mid(headerEnd + 4);
    qint64 length = -1;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // "content-length:" has 15 characters; the match ignores case and the white space around
        // the header line.
        if (trimmed.toLower().startsWith("content-length:"))
            length = trimmed.mid(15).trimmed().toLongLong();
    }
    const bool closed = m_socket->state() != QAbstractSocket::ConnectedState;
    // Without Content-Length the body ends only when the connection closes; with it, the body must
    // reach that many bytes.
    if ((length < 0 && !closed) || (length >= 0 && body.size() < length))
        return; // more to come
    const QList<QByteArray> status = head.left(head.indexOf('\r')).split(' ');
    // Example: "HTTP/1.1 200 OK" splits into three words, and only a second word of exactly "200"
    // counts as accepted.
    if (status.size() < 2 || status.at(1) != "200") {
        fail(QStringLiteral("the picture server refused the upload: %1").arg(QString::fromLatin1(head.left(60))));
        return;
    }
    m_body = fromGbk(length >= 0 ? body.left(length) : body);
    m_complete = true;
    qCInfo(lcUpload) << "picture uploaded";
}

void SocketUpload::fail(const QString& reason) {
    qCWarning(lcUpload) << "picture upload failed:" << reason;
    close();
    Q_EMIT failed(reason);
}

void SocketUpload::close() {
    m_connectTimer.stop();
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    // Cutting the connections before abort() keeps the signals abort() may raise from reaching the
    // handlers, and deleteLater() lets close() run from inside the socket's own signal.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    m_file.clear();
}

void SocketUpload::clearAnswer() {
    m_received.clear();
    m_body.clear();
    m_complete = false;
}

} // namespace movari
