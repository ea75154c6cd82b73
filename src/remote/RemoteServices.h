#pragma once

#include "remote/HttpClient.h"

#include "core/JsonReader.h"
#include "core/ServiceConfig.h"
#include "store/RemoteHooks.h"

namespace movari {

// The server calls of the record classes and of the script bridge, made with
// the WeChat and visitor-info clients. Keeps only configuration: every call
// makes its own HTTP client on the calling thread, so one object may serve
// several worker threads at once. Never call it on the UI thread: it waits
// for the servers.
class RemoteServices : public RemoteHooks {
public:
    explicit RemoteServices(const ServiceConfig& config, int timeoutMs = HttpClient::DefaultTimeoutMs);

    // RemoteHooks
    ProfileReply followerProfile(Database& db, const QString& token, const JsonValue& request) override;
    void markRead(Database& db, const JsonValue& request) override;
    QString visitorInfo(Database& db, const JsonValue& request) override;

    // "VBIsWx": the follower list asked for without a token; true when any
    // reply text came back.
    bool isWeChatReachable();
    // "VBTongBu": OfficialAccountSync::run for the action word and the whole request.
    QString synchronise(const QString& action, const JsonValue& request, Database& db);
    // "VBWxFileUp": uploadImage of the chosen file for the account of requestData.
    QString uploadMedia(const JsonValue& requestData, const QString& path, Database& db);

    const ServiceConfig& config() const { return m_config; }
    int timeoutMs() const { return m_timeoutMs; }

private:
    ServiceConfig m_config;
    int m_timeoutMs;
};

} // namespace movari
