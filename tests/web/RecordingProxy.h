#pragma once

// A small HTTP forward proxy on 127.0.0.1 for the proxy tests. It records the
// request line of every request it forwards, resolves the host names it is
// given (which nothing else resolves), and forwards plain GET and POST with
// "Connection: close". CONNECT is answered 405. Each connection gets a thread
// of its own, so a browser's idle pre-connections do not hold up the others.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingProxy {
public:
    // hosts: name -> IPv4 address the proxy connects to for it.
    explicit RecordingProxy(std::map<std::string, std::string> hosts);
    ~RecordingProxy();
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    int port() const { return m_port; }
    // "METHOD absolute-URI" of each request, in arrival order.
    std::vector<std::string> requests() const;
    bool sawRequestContaining(const std::string& text) const;

private:
    void acceptLoop();
    void handle(int client);

    std::map<std::string, std::string> m_hosts;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<std::string> m_requests;
};
