#include "standins/Standins.h"

namespace movari::standins {

Standins::Standins(std::uint8_t relayKey, const QString& tokenCode)
    : m_relay(relayKey, tokenCode), m_server([this](const RecordedRequest& r) { return route(r); }) {
    m_relay.setWeChat(&m_weChat);
}

quint16 Standins::start(quint16 port) {
    const quint16 bound = m_server.start(port);
    // The relay's "dm" value needs the bound port, so it can only be set after the server starts.
    m_relay.setBaseUrl(m_server.baseUrl());
    return bound;
}

StandinReply Standins::route(const RecordedRequest& request) {
    if (request.path().contains(QLatin1String("/cgi-bin/")))
        return m_weChat.handle(request);
    return m_relay.handle(request);
}

} // namespace movari::standins
