#pragma once

#include "standins/StandinHttp.h"

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace movari::standins {

class StandinServer;

// The part of StandinServer that lives on the server thread: accepts
// connections, parses requests, calls the handler and writes replies.
class ServerCore : public QObject {
    Q_OBJECT
public:
    ServerCore(StandinServer& owner, Handler handler);

    quint16 listen(quint16 port);
    void close();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void reply(QTcpSocket* socket, const StandinReply& reply, bool keepAlive);

    StandinServer& m_owner;
    Handler m_handler;
    QTcpServer m_server; // a child, so that it moves to the server thread with us
};

} // namespace movari::standins
