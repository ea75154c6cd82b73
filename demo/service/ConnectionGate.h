#pragma once

#include <QTcpServer>

#include <chrono>

class QAbstractHttpServer;
class QTcpSocket;

namespace movari::demo {

// The listening socket in front of the HTTP server. It reads every request's
// head as it arrives and refuses, before the body is read, a request whose
// Content-Length is over the limit (413), one without a length (411) and a
// head that does not end (431), each on a closed connection. A connection
// that has sent nothing and waits for no answer for idleTime is closed.
class ConnectionGate final : public QTcpServer {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBodyBytes = 64 * 1024 * 1024;
        std::chrono::milliseconds idleTime{30000};
    };
    static constexpr qsizetype MaxHeadBytes = 64 * 1024;

    ConnectionGate(Limits limits, QAbstractHttpServer& http, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Watch;
    void onBytes(QTcpSocket* socket, Watch* watch);
    void refuse(QTcpSocket* socket, const QByteArray& status);

    Limits m_limits;
    QAbstractHttpServer& m_http;
};

} // namespace movari::demo
