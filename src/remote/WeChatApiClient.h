#pragma once

#include "core/JsonReader.h"
#include "core/ServiceConfig.h"
#include "store/RemoteHooks.h"

#include <QString>

namespace movari {

class Database;
class HttpClient;

// Client of the WeChat public-platform API (follower lists and profiles,
// media upload) and of the relay server (official accounts, tokens, unread
// messages, read marks). Each operation makes one request and returns the
// reply text unchanged, empty when no request could be made or no reply came.
// Account lookups use the caller's database connection; requests go through
// the caller's HTTP client (worker thread).
class WeChatApiClient {
public:
    WeChatApiClient(Database& db, const ServiceConfig& config, HttpClient& http);

    // Public platform; each URL gets "&rd=" and a cache-busting value appended.
    QString followerList(const QString& url);
    QString profileReply(const QString& url);
    // POSTs the batch body for the comma-separated openids.
    QString batchProfiles(const QString& url, const QString& openIds);

    // Relay: a new access token for the account (accountKey, userId, agentId).
    QString newToken(const QString& accountKey, const QString& userId, const QString& agentId);
    // Relay reads; the request object carries Surl / Wxuserid / Wxn / Iid / Wxopenid.
    QString officialAccounts(const JsonValue& request);
    QString unreadFollowers(const JsonValue& request);
    QString unreadMessages(const JsonValue& request);
    QString markRead(const JsonValue& request);
    // The same with plain values.
    QString officialAccounts(const QString& serverUrl, const QString& userId, const QString& agentId);
    QString unreadFollowers(const QString& userId, const QString& accountKey, const QString& agentId);
    QString unreadMessages(const QString& userId, const QString& accountKey, const QString& agentId);
    QString markRead(const QString& userId, const QString& accountKey, const QString& agentId, const QString& openId);

    // Uploads the picture at imagePath as media of the request's account (userid, n, Iid);
    // after a reply holding "40001" the token is refreshed and the upload
    // repeated once. Empty text when the account has no token or the file
    // cannot be read.
    QString uploadImage(const JsonValue& request, const QString& imagePath);

    // The profile of the request's openid asked with token; when the platform
    // refuses the token (isRefusedToken), the token is refreshed
    // (renewRequestToken) and the profile asked for once more.
    RemoteHooks::ProfileReply followerProfile(const QString& token, const JsonValue& request);
    // True for the platform's error codes of an expired or invalid access token.
    static bool isRefusedToken(const QString& errcode);

    // Token refresh for (request's n, Wxuserid, Iid), stored under (userid, n);
    // the new token or empty text.
    QString renewRequestToken(const JsonValue& request);
    // Token refresh stored for every agent's row of (userId, accountKey).
    void renewToken(const QString& accountKey, const QString& userId, const QString& agentId);

    // Public-platform URLs (without rd).
    QString followerListUrl(const QString& token, const QString& nextOpenid = QString()) const;
    QString batchProfileUrl(const QString& token) const;
    QString profileUrl(const QString& token, const QString& openid) const;
    QString mediaUploadUrl(const QString& token) const;
    // The follower-list address with no token, for the reachability probe.
    static QString reachabilityUrl(const ServiceConfig& config);

    // {"user_list": [{"openid":"..","lang":"zh_CN"},...]}
    static QString batchBody(const QString& openIds);
    // access_token of a token reply (also read from a "data" member); empty when none.
    static QString tokenOf(const QString& reply);

private:
    struct RelayAccount {
        QString userId;
        QString server;
    };
    // (Fuserid, FMVServer) of the account; empty server when there is no row.
    RelayAccount relayAccount(const QString& userId, const QString& accountKey, const QString& agentId);
    QString relayRead(const QString& userId, const QString& accountKey, const QString& agentId, const QString& path,
                      const QString& command);
    void storeToken(const QString& token, const QString& userId, const QString& accountKey);

    Database& m_db;
    ServiceConfig m_config;
    HttpClient& m_http;
};

} // namespace movari
