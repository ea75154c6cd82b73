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
    QString WxOpenidList(const QString& url);
    QString WxKhinfo(const QString& url);
    // POSTs the batch body for the comma-separated openids.
    QString WxKhlistinfo(const QString& url, const QString& OpenidList);

    // Relay: a new access token for the account (n, userid, Iid).
    QString Wxtoken(const QString& n, const QString& userid, const QString& Iid);
    // Relay reads; the request object carries Surl / Wxuserid / Wxn / Iid / Wxopenid.
    QString GetWxFg(const JsonValue& request);
    QString GetWxFs(const JsonValue& request);
    QString GetWd(const JsonValue& request);
    QString YdWx(const JsonValue& request);
    // The same with plain values.
    QString GetWxFg(const QString& Surl, const QString& Wxuserid, const QString& Iid);
    QString GetWxFs(const QString& Wxuserid, const QString& Wxn, const QString& Iid);
    QString GetWd(const QString& Wxuserid, const QString& Wxn, const QString& Iid);
    QString YdWx(const QString& Wxuserid, const QString& Wxn, const QString& Iid, const QString& Wxopenid);

    // Uploads the picture at ImgUrl as media of the account (userid, n, Iid);
    // after a reply holding "40001" the token is refreshed and the upload
    // repeated once. Empty text when the account has no token or the file
    // cannot be read.
    QString ImgPostData(const JsonValue& request, const QString& ImgUrl);

    // The profile of the request's openid asked with token; when the platform
    // refuses the token (isRefusedToken), the token is refreshed
    // (BkUpdateToken) and the profile asked for once more.
    RemoteHooks::ProfileReply followerProfile(const QString& token, const JsonValue& request);
    // True for the platform's error codes of an expired or invalid access token.
    static bool isRefusedToken(const QString& errcode);

    // Token refresh for (request's n, Wxuserid, Iid), stored under (userid, n);
    // the new token or empty text.
    QString BkUpdateToken(const JsonValue& request);
    // Token refresh stored for every agent's row of (userid, n).
    void UpdateToken(const QString& n, const QString& userid, const QString& Iid);

    // Public-platform URLs (without rd).
    QString followerListUrl(const QString& token, const QString& nextOpenid = QString()) const;
    QString batchProfileUrl(const QString& token) const;
    QString profileUrl(const QString& token, const QString& openid) const;
    QString mediaUploadUrl(const QString& token) const;
    // The follower-list address with no token, for the reachability probe.
    static QString reachabilityUrl(const ServiceConfig& config);

    // {"user_list": [{"openid":"..","lang":"zh_CN"},...]}
    static QString batchBody(const QString& OpenidList);
    // access_token of a token reply (also read from a "data" member); empty when none.
    static QString tokenOf(const QString& reply);

private:
    struct RelayAccount {
        QString userid;
        QString server;
    };
    // (Fuserid, FMVServer) of the account; empty server when there is no row.
    RelayAccount relayAccount(const QString& userid, const QString& n, const QString& Iid);
    QString relayRead(const QString& Wxuserid, const QString& Wxn, const QString& Iid, const QString& path,
                      const QString& command);
    void storeToken(const QString& token, const QString& userid, const QString& n);

    Database& m_db;
    ServiceConfig m_config;
    HttpClient& m_http;
};

} // namespace movari
