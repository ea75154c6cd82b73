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
    return request.text(QString::fromLatin1(name)).value_or(QString());
}

bool hasAll(const JsonValue& request, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (!request.has(QString::fromLatin1(name)))
            return false;
    }
    return true;
}

QString withRd(const QString& url) {
    return url + QStringLiteral("&rd=") + cacheBuster();
}

} // namespace

WeChatApiClient::WeChatApiClient(Database& db, const ServiceConfig& config, HttpClient& http)
    : m_db(db), m_config(config), m_http(http) {}

QString WeChatApiClient::followerListUrl(const QString& token, const QString& nextOpenid) const {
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
    return m_config.weChatFileApi + QStringLiteral("/cgi-bin/media/upload?access_token=") + urlValue(token) +
           QStringLiteral("&type=image");
}

QString WeChatApiClient::reachabilityUrl(const ServiceConfig& config) {
    return config.weChatApi + QStringLiteral("/cgi-bin/user/get?access_token=");
}

QString WeChatApiClient::WxOpenidList(const QString& url) {
    return m_http.GetData(withRd(url));
}

QString WeChatApiClient::WxKhinfo(const QString& url) {
    return m_http.GetData(withRd(url));
}

bool WeChatApiClient::isRefusedToken(const QString& errcode) {
    // 40001: the token is not valid (another one was issued); 42001: it expired.
    return errcode == QLatin1String("40001") || errcode == QLatin1String("42001");
}

RemoteHooks::ProfileReply WeChatApiClient::followerProfile(const QString& token, const JsonValue& request) {
    const QString openid = request.text(QStringLiteral("openid")).value_or(QString());
    RemoteHooks::ProfileReply answer{WxKhinfo(profileUrl(token, openid)), RemoteHooks::ProfileReply::Token::Accepted};
    const auto parsed = JsonReader::parse(answer.reply);
    if (!parsed || !parsed->isObject())
        return answer;
    const QString errcode = parsed->text(QStringLiteral("errcode")).value_or(QString()).trimmed();
    if (!isRefusedToken(errcode))
        return answer;
    qCInfo(lcRemote, "access token refused (errcode %s), renewing it", qUtf8Printable(errcode));
    const QString fresh = BkUpdateToken(request);
    if (fresh.isEmpty()) {
        qCWarning(lcRemote, "access token refused (errcode %s) and no new one came", qUtf8Printable(errcode));
        answer.token = RemoteHooks::ProfileReply::Token::RenewalFailed;
        return answer;
    }
    return {WxKhinfo(profileUrl(fresh, openid)), RemoteHooks::ProfileReply::Token::Renewed};
}

QString WeChatApiClient::batchBody(const QString& OpenidList) {
    const QStringList ids =
        OpenidList.contains(QLatin1Char(',')) ? OpenidList.split(QLatin1Char(',')) : QStringList{OpenidList};
    QString items;
    for (const QString& id : ids) {
        if (!items.isEmpty())
            items += QLatin1Char(',');
        items += QStringLiteral("{\"openid\":") + jsonQuoted(id) + QStringLiteral(",\"lang\":\"zh_CN\"}");
    }
    return QStringLiteral("{\"user_list\": [") + items + QStringLiteral("]}");
}

QString WeChatApiClient::WxKhlistinfo(const QString& url, const QString& OpenidList) {
    return m_http.PostData(withRd(url), batchBody(OpenidList));
}

WeChatApiClient::RelayAccount WeChatApiClient::relayAccount(const QString& userid, const QString& n,
                                                            const QString& Iid) {
    try {
        Statement select(m_db, "select Fuserid,FMVServer from WxMyFg where Fn=? and Fuserid=? and MI=? limit 1");
        select.bind(n).bind(userid).bind(RequestMembers::toNumber(Iid));
        if (select.next())
            return {select.text(0), select.text(1)};
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "relay address of account %s not read: %s", qUtf8Printable(n), error.what());
    }
    return {};
}

QString WeChatApiClient::Wxtoken(const QString& n, const QString& userid, const QString& Iid) {
    const RelayAccount account = relayAccount(userid, n, Iid);
    RelayRequest relay;
    relay.base = account.server;
    relay.path = QStringLiteral("/Wx_info.ashx");
    relay.a = account.userid;
    relay.b = m_config.tokenCode;
    relay.c = QStringLiteral("GetToken");
    relay.d = n;
    return m_http.GetData(relay.url());
}

QString WeChatApiClient::GetWxFg(const QString& Surl, const QString& Wxuserid, const QString& Iid) {
    const RelayRequest relay =
        scrambledRelay(Surl, QStringLiteral("/m/WxJk.ashx"), Wxuserid, Iid, QStringLiteral("MyFg"), m_config.relayKey);
    return m_http.GetData(relay.url());
}

QString WeChatApiClient::relayRead(const QString& Wxuserid, const QString& Wxn, const QString& Iid, const QString& path,
                                   const QString& command) {
    const RelayAccount account = relayAccount(Wxuserid, Wxn, Iid);
    const RelayRequest relay = scrambledRelay(account.server, path, Wxuserid, Iid, command, m_config.relayKey);
    return m_http.GetData(relay.url());
}

QString WeChatApiClient::GetWxFs(const QString& Wxuserid, const QString& Wxn, const QString& Iid) {
    return relayRead(Wxuserid, Wxn, Iid, QStringLiteral("/m/WxJk.ashx"), QStringLiteral("GetPcWxFs"));
}

QString WeChatApiClient::GetWd(const QString& Wxuserid, const QString& Wxn, const QString& Iid) {
    return relayRead(Wxuserid, Wxn, Iid, QStringLiteral("/Wx_info.ashx"), QStringLiteral("GetWdWxChats"));
}

QString WeChatApiClient::YdWx(const QString& Wxuserid, const QString& Wxn, const QString& Iid,
                              const QString& Wxopenid) {
    const RelayAccount account = relayAccount(Wxuserid, Wxn, Iid);
    RelayRequest relay = scrambledRelay(account.server, QStringLiteral("/m/WxJk.ashx"), Wxuserid, Iid,
                                        QStringLiteral("GYdWx"), m_config.relayKey);
    relay.d = Wxopenid;
    relay.e = Wxn;
    return m_http.GetData(relay.url());
}

QString WeChatApiClient::GetWxFg(const JsonValue& request) {
    if (!hasAll(request, {"Surl", "Wxuserid", "Iid"}))
        return {};
    return GetWxFg(member(request, "Surl"), member(request, "Wxuserid"), member(request, "Iid"));
}

QString WeChatApiClient::GetWxFs(const JsonValue& request) {
    if (!hasAll(request, {"Wxuserid", "Wxn", "Iid"}))
        return {};
    return GetWxFs(member(request, "Wxuserid"), member(request, "Wxn"), member(request, "Iid"));
}

QString WeChatApiClient::GetWd(const JsonValue& request) {
    if (!hasAll(request, {"Wxuserid", "Wxn", "Iid"}))
        return {};
    return GetWd(member(request, "Wxuserid"), member(request, "Wxn"), member(request, "Iid"));
}

QString WeChatApiClient::YdWx(const JsonValue& request) {
    if (!hasAll(request, {"Wxuserid", "Wxn", "Iid", "Wxopenid"}))
        return {};
    return YdWx(member(request, "Wxuserid"), member(request, "Wxn"), member(request, "Iid"),
                member(request, "Wxopenid"));
}

QString WeChatApiClient::tokenOf(const QString& reply) {
    const auto parsed = JsonReader::parse(reply);
    if (!parsed || !parsed->isObject())
        return {};
    QString token = parsed->member(QStringLiteral("access_token")).toText();
    if (token.isEmpty())
        token = parsed->member(QStringLiteral("data")).member(QStringLiteral("access_token")).toText();
    return token;
}

void WeChatApiClient::storeToken(const QString& token, const QString& userid, const QString& n) {
    try {
        Statement update(m_db, "update WxMyFg set FWxCode=? where Fuserid=? and Fn=?");
        update.bind(token).bind(userid).bind(n).run();
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "new access token of account %s not stored: %s", qUtf8Printable(n), error.what());
    }
}

void WeChatApiClient::UpdateToken(const QString& n, const QString& userid, const QString& Iid) {
    const QString token = tokenOf(Wxtoken(n, userid, Iid));
    if (!token.isEmpty())
        storeToken(token, userid, n);
}

QString WeChatApiClient::BkUpdateToken(const JsonValue& request) {
    if (!hasAll(request, {"n", "Wxuserid", "Iid"}))
        return {};
    const QString n = member(request, "n");
    const QString token = tokenOf(Wxtoken(n, member(request, "Wxuserid"), member(request, "Iid")));
    if (token.isEmpty())
        return {};
    if (request.has(QStringLiteral("userid")))
        storeToken(token, member(request, "userid"), n);
    return token;
}

QString WeChatApiClient::ImgPostData(const JsonValue& request, const QString& ImgUrl) {
    if (!hasAll(request, {"userid", "n", "Iid"}))
        return {};
    const QString token =
        OfficialAccountStore(m_db).GetToken(member(request, "userid"), member(request, "n"), member(request, "Iid"));
    if (token.isEmpty())
        return {};
    const auto bytes = GetFileBinary(ImgUrl);
    if (!bytes)
        return {};
    MultipartUpload upload(m_http);
    upload.setCharset(QStringLiteral("gbk"));
    upload.AddForm(QStringLiteral("Test"), QStringLiteral("123456"));
    upload.AddFile(QStringLiteral("filename"), ImgUrl, QStringLiteral("image/pjpeg"), *bytes);
    QString reply = upload.Upload(mediaUploadUrl(token));
    if (reply.contains(QLatin1String("40001"))) {
        const QString fresh = BkUpdateToken(request);
        if (!fresh.isEmpty())
            reply = upload.Upload(mediaUploadUrl(fresh));
    }
    return reply;
}

} // namespace movari
