/*
 * Provides one entry point per remote operation. Each call creates a fresh HttpClient with the
 * configured timeout and a short-lived client over the caller's database, so nothing is kept
 * between calls.
 */
#include "remote/RemoteServices.h"

#include "remote/OfficialAccountSync.h"
#include "remote/RelayUrl.h"
#include "remote/VisitorInfoClient.h"
#include "remote/WeChatApiClient.h"

namespace movari {

RemoteServices::RemoteServices(const ServiceConfig& config, int timeoutMs) : m_config(config), m_timeoutMs(timeoutMs) {}

RemoteHooks::ProfileReply RemoteServices::followerProfile(Database& db, const QString& token,
                                                          const JsonValue& request) {
    HttpClient http(m_timeoutMs);
    return WeChatApiClient(db, m_config, http).followerProfile(token, request);
}

void RemoteServices::markRead(Database& db, const JsonValue& request) {
    HttpClient http(m_timeoutMs);
    WeChatApiClient(db, m_config, http).markRead(request);
}

QString RemoteServices::visitorInfo(Database& db, const JsonValue& request) {
    HttpClient http(m_timeoutMs);
    return VisitorInfoClient(db, m_config, http).visitorInfo(request);
}

// Reachable means the reachability URL returned a non-empty body. rd is appended with "&", so it
// relies on that URL already having a query.
bool RemoteServices::isWeChatReachable() {
    HttpClient http(m_timeoutMs);
    return !http.get(WeChatApiClient::reachabilityUrl(m_config) + QStringLiteral("&rd=") + cacheBuster()).isEmpty();
}

// An unknown action gives an empty string, as OfficialAccountSync::run returns.
QString RemoteServices::synchronise(const QString& action, const JsonValue& request, Database& db) {
    HttpClient http(m_timeoutMs);
    return OfficialAccountSync(db, m_config, http).run(action, request);
}

QString RemoteServices::uploadMedia(const JsonValue& requestData, const QString& path, Database& db) {
    HttpClient http(m_timeoutMs);
    return WeChatApiClient(db, m_config, http).uploadImage(requestData, path);
}

} // namespace movari
