#include "RecordingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Time-out for each wait on a client or upstream socket, so a peer that stays silent for 10 s ends
// the read.
constexpr int WaitMs = 10000;

bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // True only when poll reports the socket ready within ms; a time-out and a poll error both
    // give false.
    return ::poll(&p, 1, ms) > 0;
}

// Reads until the end of the header block; false on EOF or time-out.
bool readHeaders(int fd, std::string& data, std::size_t& headerEnd) {
    // A recv can carry bytes past the blank line; they stay in data, and callers treat them as the
    // start of the body. The search runs before each recv, so data that already holds a full
    // header block returns at once.
    char buf[8192];
    for (;;) {
        const auto end = data.find("\r\n\r\n");
        if (end != std::string::npos) {
            // headerEnd points just past the blank line: if "\r\n\r\n" starts at offset 26,
            // headerEnd is 30.
            headerEnd = end + 4;
            return true;
        }
        if (!waitReadable(fd, WaitMs))
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        data.append(buf, std::size_t(n));
    }
}

std::string lower(std::string s) {
    // Each byte goes through unsigned char so that bytes above 127 are never passed to tolower as
    // negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

long contentLength(const std::string& headers) {
    const std::string l = lower(headers);
    // The leading CRLF keeps the match at the start of a header line, so text in the request line
    // cannot match. The searched text is 17 characters long, which leaves strtol at the value;
    // strtol skips leading spaces and gives 0 when no digits follow.
    const auto at = l.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return -1;
    return std::strtol(l.c_str() + at + 17, nullptr, 10);
}

void readBody(int fd, std::string& data, std::size_t want) {
    char buf[8192];
    // Stops once data holds want bytes, headers included, or after 10 s of silence, or at EOF or
    // error. With npos as want, only silence or the peer closing ends the loop.
    while (data.size() < want && waitReadable(fd, WaitMs)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        data.append(buf, std::size_t(n));
    }
}

void sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE. Partial
        // sends are resumed, and any failure ends the loop without a report.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += std::size_t(n);
    }
}

} // namespace

RecordingProxy::RecordingProxy(std::map<std::string, std::string> hosts) : m_hosts(std::move(hosts)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname reads it back below.
    addr.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 64) != 0)
        return;
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The thread starts last, so acceptLoop only runs once m_listen and m_port are set.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

RecordingProxy::~RecordingProxy() {
    // acceptLoop polls in 100 ms steps, so it notices the flag within about that long.
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    // The acceptor is joined first, so no worker can be appended after the swap. The workers are
    // joined outside the lock because handle takes m_mutex to record its request.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (std::thread& t : workers)
        t.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

// Returns a copy taken under the lock, so callers can iterate while workers keep appending.
std::vector<std::string> RecordingProxy::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool RecordingProxy::sawRequestContaining(const std::string& text) const {
    for (const std::string& r : requests())
        if (r.find(text) != std::string::npos)
            return true;
    return false;
}

void RecordingProxy::acceptLoop() {
    while (!m_stop) {
        if (!waitReadable(m_listen, 100))
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // The lock keeps this append from racing with the destructor's swap.
        m_workers.emplace_back([this, client] { handle(client); });
    }
}

void RecordingProxy::handle(int client) {
    std::string data;
    std::size_t headerEnd = 0;
    // A connection accepted during shutdown, or one whose header block does not arrive in time, is
    // closed with no answer and no record.
    if (m_stop || !readHeaders(client, data, headerEnd)) {
        ::close(client);
        return;
    }
    const std::string head = data.substr(0, headerEnd);
    const auto lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.rfind(' ');
    const std::string method = requestLine.substr(0, sp1);
    const std::string uri = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    {
        std::lock_guard lock(m_mutex);
        // The request is recorded before any check, so CONNECT and refused requests also show up
        // in requests().
        m_requests.push_back(method + " " + uri);
    }
    if (method == "CONNECT" || uri.rfind("http://", 0) != 0) {
        sendAll(client, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::close(client);
        return;
    }
    // http://host[:port]/path
    const std::string rest = uri.substr(7);
    const auto slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    const auto colon = authority.rfind(':');
    const std::string host = authority.substr(0, colon);
    // For "a:8080", host is "a" and port is 8080. For "a", colon is npos, substr keeps the whole
    // authority, and the port is 80.
    const int port = colon == std::string::npos ? 80 : std::atoi(authority.c_str() + colon + 1);
    const auto mapped = m_hosts.find(host);
    // A name missing from m_hosts is used as given. inet_pton accepts only dotted IPv4, so an
    // unmapped name ends in the 502 below.
    const std::string ip = mapped != m_hosts.end() ? mapped->second : host;

    const long length = contentLength(head);
    // A missing header (-1) or a length of 0 reads nothing more, and the body is whatever arrived
    // with the headers.
    if (length > 0)
        readBody(client, data, headerEnd + std::size_t(length));
    const std::string body = data.substr(headerEnd);

    // The request in origin form, hop-by-hop headers replaced by "Connection: close".
    std::string forwarded = method + " " + path + " HTTP/1.1\r\n";
    std::size_t at = lineEnd + 2;
    while (at < headerEnd - 2) {
        const auto next = head.find("\r\n", at);
        const std::string line = head.substr(at, next - at);
        const std::string l = lower(line);
        // The prefix tests on the lowered line drop these three headers, whatever their case; the
        // single Connection: close is added after the loop.
        if (l.rfind("proxy-connection:", 0) != 0 && l.rfind("connection:", 0) != 0 && l.rfind("keep-alive:", 0) != 0)
            forwarded += line + "\r\n";
        at = next + 2;
    }
    forwarded += "Connection: close\r\n\r\n" + body;

    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1 ||
        ::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::close(upstream);
        ::close(client);
        return;
    }
    sendAll(upstream, forwarded);
    std::string answer;
    std::size_t answerHeaderEnd = 0;
    // If the upstream headers never complete, answer keeps whatever partial bytes arrived, and
    // those bytes are relayed unchanged.
    if (readHeaders(upstream, answer, answerHeaderEnd)) {
        const long answerLength = contentLength(answer.substr(0, answerHeaderEnd));
        if (answerLength >= 0)
            readBody(upstream, answer, answerHeaderEnd + std::size_t(answerLength));
        else
            readBody(upstream, answer, std::string::npos);
    }
    // The client's connection ends with this answer.
    std::string out = answer;
    // SHUT_WR before close sends the end of stream to the client right after the answer.
    sendAll(client, out);
    ::close(upstream);
    ::shutdown(client, SHUT_WR);
    ::close(client);
}
