#pragma once

#include "standins/RelayStandin.h"
#include "standins/StandinServer.h"
#include "standins/WeChatStandin.h"

#include <QString>

#include <cstdint>

namespace movari::standins {

// The relay server and the public-platform API on one stand-in server:
// paths under "/cgi-bin/" go to the public platform, the others to the relay.
// The relay's tokens come from the public-platform stand-in.
class Standins {
public:
    Standins(std::uint8_t relayKey, const QString& tokenCode);

    quint16 start(quint16 port = 0);
    QString baseUrl() const { return m_server.baseUrl(); }

    RelayStandin& relay() { return m_relay; }
    WeChatStandin& weChat() { return m_weChat; }
    StandinServer& server() { return m_server; }

    StandinReply route(const RecordedRequest& request);

private:
    RelayStandin m_relay;
    WeChatStandin m_weChat;
    StandinServer m_server;
};

} // namespace movari::standins
