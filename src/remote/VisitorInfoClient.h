#pragma once

#include "core/JsonReader.h"
#include "core/ServiceConfig.h"

#include <QString>

namespace movari {

class Database;
class HttpClient;

// Visitor-info client: the relay's "GetTalkerInfo" for the signed-in agent,
// whose reply (TalkerList, Chatslist, datalist, Tellist) the visitor
// synchronisations store.
class VisitorInfoClient {
public:
    VisitorInfoClient(Database& db, const ServiceConfig& config, HttpClient& http);

    // Reply text; empty text when the user and agent have no account row
    // (no server is contacted) or the request fails.
    QString visitorInfo(const JsonValue& json);
    QString visitorInfo(const QString& userId, const QString& agentId);

private:
    Database& m_db;
    ServiceConfig m_config;
    HttpClient& m_http;
};

} // namespace movari
