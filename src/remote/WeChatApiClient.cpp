/*
 * Builds WeChat public-platform and relay requests, sends each through the shared HttpClient and
 * returns the reply text. Public-platform URLs take their token from the caller and get an rd
 * value when sent. Relay requests take their server from the WxMyFg row that relayAccount finds
 * for (accountKey, userId, agentId). Token renewal runs through newToken, tokenOf and storeToken,
 * and followerProfile and uploadImage use it to repeat a request once after a refused token. The
 * JsonValue overloads check their members and pass plain values on to the matching overloads.
 */
#include "remote/WeChatApiClient.h"

#include "core/TextEscape.h"
#include "remote/HttpClient.h"
#include "remote/MultipartUpload.h"
#include "remote/RelayUrl.h"
#include "remote/RemoteLog.h"

#include "store/Database.h"
#include "store/OfficialAccountStore.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

namespace movari {

namespace {

QString member(const JsonValue& request, const char* name) {
    // Empty text when request.text gives no value.
    return request.text(QString::fromLatin1(name)).value_or(QString());
}

bool hasAll(const JsonValue& request, std::initializer_list<const char*> names) {
    // Only presence is checked, so a member that is present but empty still passes.
    for (const char* name : names) {
        if (!request.has(QString::fromLatin1(name)))
            return false;
    }
    return true;
}

QString withRd(const QString& url) {
    // Joined with '&', so the url must already hold a query, as every URL built here does.
    return url + QStringLiteral("&rd=") + cacheBuster();
}

} // namespace

WeChatApiClient::WeChatApiClient(Database& db, const ServiceConfig& config, HttpClient& http)
    : m_db(db), m_config(config), m_http(http) {}

QString WeChatApiClient::followerListUrl(const QString& token, const QString& nextOpenid) const {
    // The token and the next openid both pass through urlValue before they are joined.
    return m_config.weChatApi + QStringLiteral("/cgi-bin/user/get?access_token=") + urlValue(token) +
           QStringLiteral("&next_openid=") + urlValue(nextOpenid);
}

QString WeChatApiClient::batchProfileUrl(const QString& token) const {
    return m_config.weChatApi + QStringLiteral("/cgi-bin/user/info/batchget?access_token=") + urlValue(token);
}

QString WeChatApiClient::profileUrl(const QString& token, const QString& openid) const {
    return m_config.weChatApi + QStringLiteral("/cgi-bin/user/info?access_token=") + urlValue(token) +
           QStringLiteral("&openid=") + urlValue(openid) + QStringLiteral("&lang=zh_CN");
}

QString WeChatApiClient::mediaUploadUrl(const QString& token) const {
    // Uses weChatFileApi rather than weChatApi, and the media type is always image.
    return m_config.weChatFileApi + QStringLiteral("/cgi-bin/media/upload?access_token=") + urlValue(token) +
           QStringLiteral("&type=image");
}

QString WeChatApiClient::reachabilityUrl(const ServiceConfig& config) {
    // Ends at an empty token; isWeChatReachable counts any reply text as reachable.
    return config.weChatApi + QStringLiteral("/cgi-bin/user/get?access_token=");
}

QString WeChatApiClient::followerList(const QString& url) {
    return m_http.get(withRd(url));
}

QString WeChatApiClient::profileReply(const QString& url) {
    return m_http.get(withRd(url));
}

bool WeChatApiClient::isRefusedToken(const QString& errcode) {
    // 40001: the token is not valid (another one was issued); 42001: it expired.
    return errcode == QLatin1String("40001") || errcode == QLatin1String("42001");
}

RemoteHooks::ProfileReply WeChatApiClient::followerProfile(const QString& token, const JsonValue& request) {
    const QString openid = request.text(QStringLiteral("openid")).value_or(QString());
    // Starts as Accepted with the first reply. A reply that isn't a JSON object, or that has
    // another errcode, is returned in this state.
    RemoteHooks::ProfileReply answer{profileReply(profileUrl(token, openid)),
                                     RemoteHooks::ProfileReply::Token::Accepted};
    const auto parsed = JsonReader::parse(answer.reply);
    if (!parsed || !parsed->isObject())
        return answer;
    // The code is trimmed before comparing, so surrounding spaces don't hide a refused code.
    const QString errcode = parsed->text(QStringLiteral("errcode")).value_or(QString()).trimmed();
    if (!isRefusedToken(errcode))
        return answer;
    qCInfo(lcRemote, "access token refused (errcode %s), renewing it", qUtf8Printable(errcode));
    const QString fresh = renewRequestToken(request);
    if (fresh.isEmpty()) {
        qCWarning(lcRemote, "access token refused (errcode %s) and no new one came", qUtf8Printable(errcode));
        // The first reply is kept along with RenewalFailed, so the caller still sees the
        // platform's answer.
        answer.token = RemoteHooks::ProfileReply::Token::RenewalFailed;
        return answer;
    }
    // The second reply is not checked again, so one call makes at most two profile requests.
    return {profileReply(profileUrl(fresh, openid)), RemoteHooks::ProfileReply::Token::Renewed};
}

QString WeChatApiClient::batchBody(const QString& openIds) {
    // "a,b" gives {"user_list": [{"openid":"a","lang":"zh_CN"},{"openid":"b","lang":"zh_CN"}]};
    // text without a comma becomes a single item.
    const QStringList ids = openIds.contains(QLatin1Char(',')) ? openIds.split(QLatin1Char(',')) : QStringList{openIds};
    QString items;
    for (const QString& id : ids) {
        if (!items.isEmpty())
            items += QLatin1Char(',');
        // Each openid passes through jsonQuoted, and the items are joined with commas and no
        // spaces.
        items += QStringLiteral("{\"openid\":") + jsonQuoted(id) + QStringLiteral(",\"lang\":\"zh_CN\"}");
    }
    return QStringLiteral("{\"user_list\": [") + items + QStringLiteral("]}");
}

QString WeChatApiClient::batchProfiles(const QString& url, const QString& openIds) {
    // Sent with postForm; the body is the JSON text from batchBody.
    return m_http.postForm(withRd(url), batchBody(openIds));
}

WeChatApiClient::RelayAccount WeChatApiClient::relayAccount(const QString& userId, const QString& accountKey,
                                                            const QString& agentId) {
    try {
        // Because of limit 1, when several rows match, the first row returned supplies the server.
        Statement select(m_db, "select Fuserid,FMVServer from WxMyFg where Fn=? and Fuserid=? and MI=? limit 1");
        select.bind(accountKey).bind(userId).bind(RequestMembers::toNumber(agentId));
        if (select.next())
            return {select.text(0), select.text(1)};
    } catch (const StoreError& error) {
        // A read error is logged and then treated like a missing row.
        qCWarning(lcRemote, "relay address of account %s not read: %s", qUtf8Printable(accountKey), error.what());
    }
    return {};
}

QString WeChatApiClient::newToken(const QString& accountKey, const QString& userId, const QString& agentId) {
    const RelayAccount account = relayAccount(userId, accountKey, agentId);
    // Built by hand rather than with scrambledRelay: a holds the row's Fuserid, b the configured
    // tokenCode, c the command and d the account key.
    RelayRequest relay;
    relay.base = account.server;
    relay.path = QStringLiteral("/Wx_info.ashx");
    relay.a = account.userId;
    relay.b = m_config.tokenCode;
    relay.c = QStringLiteral("GetToken");
    relay.d = accountKey;
    return m_http.get(relay.url());
}

QString WeChatApiClient::officialAccounts(const QString& serverUrl, const QString& userId, const QString& agentId) {
    // The server comes from the caller's Surl rather than an account row, and no account key is
    // sent.
    const RelayRequest relay = scrambledRelay(serverUrl, QStringLiteral("/m/WxJk.ashx"), userId, agentId,
                                              QStringLiteral("MyFg"), m_config.relayKey);
    return m_http.get(relay.url());
}

QString WeChatApiClient::relayRead(const QString& userId, const QString& accountKey, const QString& agentId,
                                   const QString& path, const QString& command) {
    const RelayAccount account = relayAccount(userId, accountKey, agentId);
    // Shared by unreadFollowers and unreadMessages, which differ only in path and command.
    const RelayRequest relay = scrambledRelay(account.server, path, userId, agentId, command, m_config.relayKey);
    return m_http.get(relay.url());
}

QString WeChatApiClient::unreadFollowers(const QString& userId, const QString& accountKey, const QString& agentId) {
    return relayRead(userId, accountKey, agentId, QStringLiteral("/m/WxJk.ashx"), QStringLiteral("GetPcWxFs"));
}

QString WeChatApiClient::unreadMessages(const QString& userId, const QString& accountKey, const QString& agentId) {
    return relayRead(userId, accountKey, agentId, QStringLiteral("/Wx_info.ashx"), QStringLiteral("GetWdWxChats"));
}

QString WeChatApiClient::markRead(const QString& userId, const QString& accountKey, const QString& agentId,
                                  const QString& openId) {
    const RelayAccount account = relayAccount(userId, accountKey, agentId);
    RelayRequest relay = scrambledRelay(account.server, QStringLiteral("/m/WxJk.ashx"), userId, agentId,
                                        QStringLiteral("GYdWx"), m_config.relayKey);
    // On top of the scrambled fields, d carries the follower's openid and e the account key.
    relay.d = openId;
    relay.e = accountKey;
    return m_http.get(relay.url());
}

QString WeChatApiClient::officialAccounts(const JsonValue& request) {
    // Every JsonValue overload returns empty text, without making a request, when a listed member
    // is absent.
    if (!hasAll(request, {"Surl", "Wxuserid", "Iid"}))
        return {};
    return officialAccounts(member(request, "Surl"), member(request, "Wxuserid"), member(request, "Iid"));
}

QString WeChatApiClient::unreadFollowers(const JsonValue& request) {
    if (!hasAll(request, {"Wxuserid", "Wxn", "Iid"}))
        return {};
    return unreadFollowers(member(request, "Wxuserid"), member(request, "Wxn"), member(request, "Iid"));
}

QString WeChatApiClient::unreadMessages(const JsonValue& request) {
    if (!hasAll(request, {"Wxuserid", "Wxn", "Iid"}))
        return {};
    return unreadMessages(member(request, "Wxuserid"), member(request, "Wxn"), member(request, "Iid"));
}

QString WeChatApiClient::markRead(const JsonValue& request) {
    if (!hasAll(request, {"Wxuserid", "Wxn", "Iid", "Wxopenid"}))
        return {};
    return markRead(member(request, "Wxuserid"), member(request, "Wxn"), member(request, "Iid"),
                    member(request, "Wxopenid"));
}

QString WeChatApiClient::tokenOf(const QString& reply) {
    const auto parsed = JsonReader::parse(reply);
    if (!parsed || !parsed->isObject())
        return {};
    // The top-level access_token wins; data.access_token is read only when it is empty, so
    // {"data":{"access_token":"t"}} gives t.
    QString token = parsed->member(QStringLiteral("access_token")).toText();
    if (token.isEmpty())
        token = parsed->member(QStringLiteral("data")).member(QStringLiteral("access_token")).toText();
    return token;
}

void WeChatApiClient::storeToken(const QString& token, const QString& userId, const QString& accountKey) {
    try {
        // Matches Fuserid and Fn only, so every agent's row of that account gets the token; a
        // failed update is logged rather than thrown.
        Statement update(m_db, "update WxMyFg set FWxCode=? where Fuserid=? and Fn=?");
        update.bind(token).bind(userId).bind(accountKey).run();
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "new access token of account %s not stored: %s", qUtf8Printable(accountKey), error.what());
    }
}

void WeChatApiClient::renewToken(const QString& accountKey, const QString& userId, const QString& agentId) {
    const QString token = tokenOf(newToken(accountKey, userId, agentId));
    // A reply without a token leaves the stored token unchanged.
    if (!token.isEmpty())
        storeToken(token, userId, accountKey);
}

QString WeChatApiClient::renewRequestToken(const JsonValue& request) {
    if (!hasAll(request, {"n", "Wxuserid", "Iid"}))
        return {};
    const QString accountKey = member(request, "n");
    // The token is requested for Wxuserid but stored under the separate userid member.
    const QString token = tokenOf(newToken(accountKey, member(request, "Wxuserid"), member(request, "Iid")));
    if (token.isEmpty())
        return {};
    // Without userid nothing is stored, but the token is still returned for the retry.
    if (request.has(QStringLiteral("userid")))
        storeToken(token, member(request, "userid"), accountKey);
    return token;
}

QString WeChatApiClient::uploadImage(const JsonValue& request, const QString& imagePath) {
    if (!hasAll(request, {"userid", "n", "Iid"}))
        return {};
    // Uses the stored token of (userid, n, Iid); an empty token means no upload and no renewal.
    const QString token = OfficialAccountStore(m_db).officialAccountToken(member(request, "userid"),
                                                                          member(request, "n"), member(request, "Iid"));
    if (token.isEmpty())
        return {};
    // An unreadable file also ends the call here, before any request.
    const auto bytes = readWholeFile(imagePath);
    if (!bytes)
        return {};
    // On retry the same upload object is posted again, with only the URL changed.
    MultipartUpload upload(m_http);
    upload.setCharset(QStringLiteral("gbk"));
    upload.addField(QStringLiteral("Test"), QStringLiteral("123456"));
    upload.addFile(QStringLiteral("filename"), imagePath, QStringLiteral("image/pjpeg"), *bytes);
    QString reply = upload.post(mediaUploadUrl(token));
    // Any reply text containing 40001 triggers one renewal and one repeat; when renewal gives no
    // token, the first reply is returned.
    if (reply.contains(QLatin1String("40001"))) {
        const QString fresh = renewRequestToken(request);
        if (!fresh.isEmpty())
            reply = upload.post(mediaUploadUrl(fresh));
    }
    return reply;
}

} // namespace movari
