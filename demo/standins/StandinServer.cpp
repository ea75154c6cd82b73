/*
 * Runs a ServerCore on its own QThread and records each request under a mutex, so tests on other
 * threads can read them. start and stop hand their work to that thread through blocking queued
 * calls. Each returns only once the listen or the teardown has finished there.
 */
#include "standins/StandinServer.h"

#include "standins/ServerCore.h"

#include <QMetaObject>

namespace movari::standins {

StandinServer::StandinServer(Handler handler) : m_handler(std::move(handler)) {}

StandinServer::~StandinServer() {
    stop();
}

quint16 StandinServer::start(quint16 port) {
    // Calling start while already running returns the existing port and ignores the argument.
    if (m_core)
        return m_port;
    m_thread.setObjectName(QStringLiteral("standin-server"));
    m_thread.start();
    // Created on this thread and then moved, so its slots, sockets and timers run on the server
    // thread.
    m_core = new ServerCore(*this, m_handler);
    m_core->moveToThread(&m_thread);
    quint16 bound = 0;
    QMetaObject::invokeMethod(
        m_core, [&] { bound = m_core->listen(port); }, Qt::BlockingQueuedConnection);
    m_port = bound;
    return bound;
}

void StandinServer::stop() {
    if (!m_core)
        return;
    QMetaObject::invokeMethod(
        m_core,
        [core = m_core] {
            core->close();
            delete core;
        },
        Qt::BlockingQueuedConnection);
    m_core = nullptr;
    m_thread.quit();
    m_thread.wait();
    // After stop, baseUrl reports port 0.
    m_port = 0;
}

QString StandinServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QList<RecordedRequest> StandinServer::requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int StandinServer::requestCount() const {
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

void StandinServer::clearRequests() {
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

void StandinServer::record(const RecordedRequest& request) {
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

} // namespace movari::standins
