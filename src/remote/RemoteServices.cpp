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

void RemoteServices::YdWx(Database& db, const JsonValue& request) {
    HttpClient http(m_timeoutMs);
    WeChatApiClient(db, m_config, http).YdWx(request);
}

QString RemoteServices::GetTalkerInfo(Database& db, const JsonValue& request) {
    HttpClient http(m_timeoutMs);
    return VisitorInfoClient(db, m_config, http).GetTalkerInfo(request);
}

bool RemoteServices::isWeChatReachable() {
    HttpClient http(m_timeoutMs);
    return !http.GetData(WeChatApiClient::reachabilityUrl(m_config) + QStringLiteral("&rd=") + cacheBuster()).isEmpty();
}

QString RemoteServices::tongBu(const QString& act, const JsonValue& request, Database& db) {
    HttpClient http(m_timeoutMs);
    return OfficialAccountSync(db, m_config, http).Actions(act, request);
}

QString RemoteServices::uploadMedia(const JsonValue& jdata, const QString& path, Database& db) {
    HttpClient http(m_timeoutMs);
    return WeChatApiClient(db, m_config, http).ImgPostData(jdata, path);
}

} // namespace movari
