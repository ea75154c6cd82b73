#pragma once

#include "standins/StandinHttp.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

namespace movari::standins {

class ServerCore;

// A small HTTP/1.1 server on 127.0.0.1 that answers through a handler and
// records every request. It runs on a thread of its own, so callers on any
// thread (tests included) may wait for its answers.
class StandinServer {
public:
    explicit StandinServer(Handler handler);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Starts listening; port 0 takes an ephemeral port. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    QString baseUrl() const;

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    void clearRequests();

private:
    friend class ServerCore;
    void record(const RecordedRequest& request);

    Handler m_handler;
    QThread m_thread;
    ServerCore* m_core = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<RecordedRequest> m_requests;
};

} // namespace movari::standins
