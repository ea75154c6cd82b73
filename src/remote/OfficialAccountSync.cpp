#include "remote/OfficialAccountSync.h"

#include "remote/HttpClient.h"
#include "remote/RemoteLog.h"
#include "remote/WeChatApiClient.h"

#include "store/Database.h"
#include "store/FollowerStore.h"
#include "store/JsonObjectText.h"
#include "store/OfficialAccountStore.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/WeChatMessageStore.h"
#include "store/WriteBatch.h"

#include <QSet>

namespace movari {

namespace {

// The public platform lists at most this many ids per page and profiles at
// most this many ids per batch request.
constexpr int ProfileBatchSize = 100;
// Upper bound on pages read for one account, against a server that never ends its list.
constexpr int MaxListPages = 100000;

std::optional<JsonValue> parseObject(const QString& text) {
    auto value = JsonReader::parse(text);
    if (!value || !value->isObject())
        return std::nullopt;
    return value;
}

QString errcodeOf(const std::optional<JsonValue>& reply) {
    return reply ? reply->member(QStringLiteral("errcode")).toText().trimmed() : QString();
}

JsonValue record(const JsonObjectText& object) {
    return JsonReader::parse(object.text()).value_or(JsonValue());
}

QString field(const JsonValue& element, const char* name) {
    return element.member(QString::fromLatin1(name)).toText();
}

} // namespace

OfficialAccountSync::OfficialAccountSync(Database& db, const ServiceConfig& config, HttpClient& http)
    : m_db(db), m_config(config), m_http(http) {}

QString OfficialAccountSync::Actions(const QString& Act, const JsonValue& request) {
    const auto jdata = request.text(QStringLiteral("JData"));
    const JsonValue data = jdata ? JsonReader::parse(*jdata).value_or(JsonValue()) : JsonValue();
    if (Act == QLatin1String("TongBu"))
        return TongBuState(data);
    if (Act == QLatin1String("TBuWxUse"))
        return TBuWxUse(data);
    if (Act == QLatin1String("TBNOpenid"))
        return TBNOpenid(data);
    if (Act == QLatin1String("GetWdWxChats"))
        return GetWdWxChats(data);
    return {};
}

QString OfficialAccountSync::TongBuState(const JsonValue& data) {
    const auto surl = data.text(QStringLiteral("Surl"));
    const auto userid = data.text(QStringLiteral("Wxuserid"));
    const auto iid = data.text(QStringLiteral("Iid"));
    const auto keep = data.text(QStringLiteral("SFglist"));

    WeChatApiClient api(m_db, m_config, m_http);
    const QString reply = surl && userid && iid ? api.GetWxFg(*surl, *userid, *iid) : QString();

    OfficialAccountStore accounts(m_db);
    if (keep && userid && iid)
        accounts.DelWxMyFg(*keep, *userid, *iid);

    const auto parsed = parseObject(reply);
    const JsonValue list = parsed ? parsed->member(QStringLiteral("datalist")) : JsonValue();
    const qsizetype count = list.isArray() ? list.length() : 0;
    for (qsizetype i = 0; i < count; ++i) {
        const JsonValue e = list.at(i);
        JsonObjectText account;
        account.add("Wxid", field(e, "id")).add("Wxuserid", userid.value_or(QString())).add("Wxn", field(e, "n"));
        account.add("Wxstyle_name", field(e, "fname")).add("WxCode", field(e, "token"));
        account.add("WxAppId", field(e, "AppId")).add("WxAppSecret", field(e, "AppSecret"));
        account.add("WxServer", field(e, "dm")).add("WxZh", field(e, "WxZh")).add("MI", iid.value_or(QString()));
        accounts.AddWxMyFg(record(account));
    }
    return QStringLiteral("0");
}

QString OfficialAccountSync::TBuWxUse(const JsonValue& data) {
    const QString userid = data.text(QStringLiteral("Wxuserid")).value_or(QString());
    const QString iid = data.text(QStringLiteral("Iid")).value_or(QString());
    QStringList summaries;
    try {
        const QVariant mi = RequestMembers::toNumber(iid);
        Statement select(m_db, "select Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret,FWxZh from WxMyFg "
                               "where FWxCode<>'' and Fuserid=? and MI=?");
        select.bind(userid).bind(mi);
        while (select.next()) {
            const QString fn = select.text(0);
            QString newest;
            try {
                Statement last(m_db, "select FSopenid from WxMyFenSi where FSBgFg=? and FSuserid=? and MI=? "
                                     "order by FSid desc limit 1");
                if (last.bind(fn).bind(userid).bind(mi).next())
                    newest = last.text(0);
            } catch (const StoreError& error) {
                qCWarning(lcRemote, "newest follower of account %s not read: %s", qUtf8Printable(fn), error.what());
            }
            JsonObjectText summary;
            summary.add("OpId", newest).add("Sname", select.text(1)).add("Wxn", fn).add("pId", select.text(3));
            summary.add("pSe", select.text(4)).add("FWxZh", select.text(5)).addRaw("num", QStringLiteral("1"));
            summaries.append(summary.text());
        }
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "official accounts not listed: %s", error.what());
    }
    return summaries.join(QLatin1Char(','));
}

OfficialAccountSync::Listing OfficialAccountSync::readFollowerList(const QString& token, QStringList& ids,
                                                                   QString& error) {
    WeChatApiClient api(m_db, m_config, m_http);
    QSet<QString> seenCursors;
    QString next;
    for (int page = 0; page < MaxListPages; ++page) {
        const QString text = api.WxOpenidList(api.followerListUrl(token, next));
        ++m_counters.listPages;
        const auto reply = parseObject(text);
        const QString code = errcodeOf(reply);
        if (code == QLatin1String("48001"))
            return Listing::Skipped;
        if (!code.isEmpty()) {
            error = code;
            return Listing::Failed;
        }
        const JsonValue openids =
            reply ? reply->member(QStringLiteral("data")).member(QStringLiteral("openid")) : JsonValue();
        const qsizetype count = openids.isArray() ? openids.length() : 0;
        if (count == 0) {
            // No reply or no data: no followers on the first page; a list
            // that breaks off later is incomplete and must not be matched.
            return page == 0 || reply ? Listing::Complete : Listing::Skipped;
        }
        for (qsizetype i = 0; i < count; ++i)
            ids.append(openids.at(i).toText());
        const double total = reply->member(QStringLiteral("total")).toNumber();
        next = reply->member(QStringLiteral("next_openid")).toText();
        if (next.isEmpty() || (total > 0 && ids.size() >= total) || seenCursors.contains(next))
            return Listing::Complete;
        seenCursors.insert(next);
    }
    return Listing::Skipped;
}

QString OfficialAccountSync::TBNOpenid(const JsonValue& data) {
    m_counters = {};
    const QString iid = data.text(QStringLiteral("Iid")).value_or(QString());
    const QString wxn = data.text(QStringLiteral("Wxn")).value_or(QString());
    const QString wxuserid = data.text(QStringLiteral("Wxuserid")).value_or(QString());

    QString token;
    QString fuserid;
    QString fn;
    bool found = false;
    try {
        Statement select(m_db, "select Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret from WxMyFg "
                               "where Fn=? and Fuserid=? and MI=? limit 1");
        select.bind(wxn).bind(wxuserid).bind(RequestMembers::toNumber(iid));
        if (select.next()) {
            found = true;
            fuserid = select.text(0);
            fn = select.text(1);
            token = select.text(3);
        }
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "account %s not read for synchronisation: %s", qUtf8Printable(wxn), error.what());
    }
    if (!found)
        return QStringLiteral("MyFg|0");
    if (token.isEmpty())
        return QStringLiteral("token|0");

    QStringList listed;
    QString error;
    const Listing listing = readFollowerList(token, listed, error);
    if (listing == Listing::Failed) {
        UpdateToken(fn, wxuserid, iid);
        return QStringLiteral("WxOpenidList|") + error;
    }
    if (listing == Listing::Complete && !listed.isEmpty()) {
        FollowerStore followers(m_db);
        const QStringList fresh = followers.matchOpenids(fuserid, fn, listed, iid);
        m_counters.newFollowers = int(fresh.size());
        WeChatApiClient api(m_db, m_config, m_http);
        for (qsizetype start = 0; start < fresh.size(); start += ProfileBatchSize) {
            const QStringList batch = fresh.mid(start, ProfileBatchSize);
            const QString text = api.WxKhlistinfo(api.batchProfileUrl(token), batch.join(QLatin1Char(',')));
            ++m_counters.profileBatches;
            const auto reply = parseObject(text);
            const QString code = errcodeOf(reply);
            if (!code.isEmpty()) {
                UpdateToken(fn, wxuserid, iid);
                return QStringLiteral("WxKhlistinfo|") + code;
            }
            const JsonValue profiles = reply ? reply->member(QStringLiteral("user_info_list")) : JsonValue();
            const qsizetype count = profiles.isArray() ? profiles.length() : 0;
            WriteBatch writes(m_db);
            for (qsizetype i = 0; i < count; ++i) {
                const JsonValue e = profiles.at(i);
                const QString sex = field(e, "sex");
                JsonObjectText follower;
                follower.add("userid", fuserid).add("n", fn).add("subscribe", field(e, "subscribe"));
                follower.add("openid", field(e, "openid")).add("nickname", field(e, "nickname"));
                follower.add("sex", sex.isEmpty() ? QStringLiteral("0") : sex).add("language", field(e, "language"));
                follower.add("city", field(e, "city")).add("province", field(e, "province"));
                follower.add("country", field(e, "country")).add("headimgurl", field(e, "headimgurl"));
                follower.add("subscribe_time", field(e, "subscribe_time")).add("unionid", field(e, "unionid"));
                follower.add("remark", field(e, "remark")).add("groupid", field(e, "groupid"));
                follower.add("mvkf", QStringLiteral("0")).addRaw("LMsgState", QStringLiteral("0")).add("Iid", iid);
                followers.AddWxUse(record(follower));
            }
        }
    }
    GetWxFs(fuserid, wxn, iid);
    return QStringLiteral("0");
}

void OfficialAccountSync::GetWxFs(const QString& Wxuserid, const QString& Wxn, const QString& Iid) {
    WeChatApiClient api(m_db, m_config, m_http);
    const QString text = api.GetWxFs(Wxuserid, Wxn, Iid);

    FollowerStore followers(m_db);
    JsonObjectText account;
    account.add("Wxuserid", Wxuserid).add("Wxn", Wxn).add("Iid", Iid);
    followers.UpdateLMsgState(record(account));

    const auto reply = parseObject(text);
    const JsonValue list = reply ? reply->member(QStringLiteral("Wxdatalist")) : JsonValue();
    const qsizetype count = list.isArray() ? list.length() : 0;
    WeChatMessageStore chats(m_db);
    for (qsizetype i = 0; i < count; ++i) {
        const JsonValue e = list.at(i);
        JsonObjectText unread;
        unread.add("Wxuserid", Wxuserid).add("Iid", Iid).add("Wxn", field(e, "n")).add("Wxopenid", field(e, "openid"));
        unread.add("Wxaddtime", field(e, "dhtime")).add("weidutxt", field(e, "weidutxt"));
        unread.add("weidutime", field(e, "weidutime"));
        const JsonValue rec = record(unread);
        followers.UpdateDhtimeState(rec);
        chats.tbWxChats(rec, field(e, "weidutxt"));
    }
}

QString OfficialAccountSync::GetWdWxChats(const JsonValue& data) {
    WeChatApiClient api(m_db, m_config, m_http);
    return api.GetWd(data);
}

void OfficialAccountSync::UpdateToken(const QString& n, const QString& userid, const QString& Iid) {
    WeChatApiClient(m_db, m_config, m_http).UpdateToken(n, userid, Iid);
}

QString OfficialAccountSync::BkUpdateToken(const JsonValue& request) {
    return WeChatApiClient(m_db, m_config, m_http).BkUpdateToken(request);
}

} // namespace movari
