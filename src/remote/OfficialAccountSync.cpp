/*
 * Runs the synchronisation steps the console requests, moving data between the relay, the public
 * platform API and the local store. run parses JData and dispatches by action word to one step.
 * Each step creates its own WeChatApiClient over the shared Database, config and HttpClient, and
 * writes through the store classes. syncFollowers reads the account token, pages through the
 * follower list, fetches profiles only for the openids that matchOpenids returns, and then calls
 * syncUnread. A failed list or profile request triggers renewToken. m_counters is reset at the
 * start of each syncFollowers and counts only that run.
 */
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

// Keeps the parsed value only if its top level is an object; an empty reply, malformed text or an
// array gives nullopt.
std::optional<JsonValue> parseObject(const QString& text) {
    auto value = JsonReader::parse(text);
    if (!value || !value->isObject())
        return std::nullopt;
    return value;
}

// Returns errcode as trimmed text, or empty when there is no reply. Callers treat an empty code as
// success.
QString errcodeOf(const std::optional<JsonValue>& reply) {
    return reply ? reply->member(QStringLiteral("errcode")).toText().trimmed() : QString();
}

// Parses the built object text back so the stores receive a JsonValue; a parse failure gives a
// default JsonValue.
JsonValue record(const JsonObjectText& object) {
    return JsonReader::parse(object.text()).value_or(JsonValue());
}

QString field(const JsonValue& element, const char* name) {
    return element.member(QString::fromLatin1(name)).toText();
}

} // namespace

OfficialAccountSync::OfficialAccountSync(Database& db, const ServiceConfig& config, HttpClient& http)
    : m_db(db), m_config(config), m_http(http) {}

// An action word missing from the table returns an empty string. A missing or unparsable JData
// gives the step a default JsonValue.
QString OfficialAccountSync::run(const QString& action, const JsonValue& request) {
    const auto requestData = request.text(QStringLiteral("JData"));
    const JsonValue data = requestData ? JsonReader::parse(*requestData).value_or(JsonValue()) : JsonValue();
    // The action words of "VBTongBu" and the step each runs.
    static const struct {
        QLatin1String word;
        QString (OfficialAccountSync::*step)(const JsonValue&);
    } steps[] = {
        {QLatin1String("TongBu"), &OfficialAccountSync::syncAccounts},
        {QLatin1String("TBuWxUse"), &OfficialAccountSync::accountsToSync},
        {QLatin1String("TBNOpenid"), &OfficialAccountSync::syncFollowers},
        {QLatin1String("GetWdWxChats"), &OfficialAccountSync::unreadMessageList},
    };
    for (const auto& entry : steps) {
        if (action == entry.word)
            return (this->*entry.step)(data);
    }
    return {};
}

// Without all of Surl, Wxuserid and Iid no request is made and nothing is stored. Pruning by
// SFglist still runs whenever it, Wxuserid and Iid are present, and it runs before the new list is
// written. Always returns "0".
QString OfficialAccountSync::syncAccounts(const JsonValue& data) {
    const auto serverUrl = data.text(QStringLiteral("Surl"));
    const auto userId = data.text(QStringLiteral("Wxuserid"));
    const auto agentId = data.text(QStringLiteral("Iid"));
    const auto keep = data.text(QStringLiteral("SFglist"));

    WeChatApiClient api(m_db, m_config, m_http);
    const QString reply =
        serverUrl && userId && agentId ? api.officialAccounts(*serverUrl, *userId, *agentId) : QString();

    OfficialAccountStore accounts(m_db);
    if (keep && userId && agentId)
        accounts.pruneAccounts(*keep, *userId, *agentId);

    // Each datalist element is copied field by field into the store's record names; a datalist
    // that is not an array stores nothing.
    const auto parsed = parseObject(reply);
    const JsonValue list = parsed ? parsed->member(QStringLiteral("datalist")) : JsonValue();
    const qsizetype count = list.isArray() ? list.length() : 0;
    for (qsizetype i = 0; i < count; ++i) {
        const JsonValue e = list.at(i);
        JsonObjectText account;
        account.add("Wxid", field(e, "id")).add("Wxuserid", userId.value_or(QString())).add("Wxn", field(e, "n"));
        account.add("Wxstyle_name", field(e, "fname")).add("WxCode", field(e, "token"));
        account.add("WxAppId", field(e, "AppId")).add("WxAppSecret", field(e, "AppSecret"));
        account.add("WxServer", field(e, "dm")).add("WxZh", field(e, "WxZh")).add("MI", agentId.value_or(QString()));
        accounts.storeAccount(record(account));
    }
    return QStringLiteral("0");
}

// Lists the user's and agent's accounts that have a non-empty FWxCode. Each becomes object text
// whose OpId is the openid of the account's highest-FSid follower, and the results are joined by
// commas without brackets. A store error ends the listing but keeps the summaries already built.
QString OfficialAccountSync::accountsToSync(const JsonValue& data) {
    const QString userId = data.text(QStringLiteral("Wxuserid")).value_or(QString());
    const QString agentId = data.text(QStringLiteral("Iid")).value_or(QString());
    QStringList summaries;
    try {
        const QVariant agentNumber = RequestMembers::toNumber(agentId);
        Statement select(m_db, "select Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret,FWxZh from WxMyFg "
                               "where FWxCode<>'' and Fuserid=? and MI=?");
        select.bind(userId).bind(agentNumber);
        while (select.next()) {
            const QString accountKey = select.text(0);
            QString newest;
            // A failed follower lookup leaves OpId empty for this account and moves on to the
            // next.
            try {
                Statement last(m_db, "select FSopenid from WxMyFenSi where FSBgFg=? and FSuserid=? and MI=? "
                                     "order by FSid desc limit 1");
                if (last.bind(accountKey).bind(userId).bind(agentNumber).next())
                    newest = last.text(0);
            } catch (const StoreError& error) {
                qCWarning(lcRemote, "newest follower of account %s not read: %s", qUtf8Printable(accountKey),
                          error.what());
            }
            JsonObjectText summary;
            summary.add("OpId", newest).add("Sname", select.text(1)).add("Wxn", accountKey).add("pId", select.text(3));
            summary.add("pSe", select.text(4)).add("FWxZh", select.text(5)).addRaw("num", QStringLiteral("1"));
            summaries.append(summary.text());
        }
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "official accounts not listed: %s", error.what());
    }
    return summaries.join(QLatin1Char(','));
}

// Pages by next_openid. The listing is Complete when the cursor is empty, when the collected ids
// reach total, or when a cursor repeats. For example, a total of 250 at 100 ids per page ends on
// the third page, which brings the count to 250.
OfficialAccountSync::Listing OfficialAccountSync::readFollowerList(const QString& token, QStringList& ids,
                                                                   QString& error) {
    WeChatApiClient api(m_db, m_config, m_http);
    QSet<QString> seenCursors;
    QString next;
    for (int page = 0; page < MaxListPages; ++page) {
        const QString text = api.followerList(api.followerListUrl(token, next));
        ++m_counters.listPages;
        const auto reply = parseObject(text);
        const QString code = errcodeOf(reply);
        // This code gives Skipped. syncFollowers then stores no followers but still syncs unread
        // messages.
        if (code == QLatin1String("48001"))
            return Listing::Skipped;
        // Any other errcode is Failed and carries its code, which the caller returns after
        // renewing the token.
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
        // When total is not positive, only the cursor checks can end the loop.
        const double total = reply->member(QStringLiteral("total")).toNumber();
        next = reply->member(QStringLiteral("next_openid")).toText();
        if (next.isEmpty() || (total > 0 && ids.size() >= total) || seenCursors.contains(next))
            return Listing::Complete;
        seenCursors.insert(next);
    }
    // Running out of pages without an end counts as an incomplete listing.
    return Listing::Skipped;
}

// Returns "MyFg|0" when the account row is missing or unreadable and "token|0" when it has no
// FWxCode. Returns "WxOpenidList|code" or "WxKhlistinfo|code" on a platform error, and "0"
// otherwise.
QString OfficialAccountSync::syncFollowers(const JsonValue& data) {
    m_counters = {};
    const QString agentId = data.text(QStringLiteral("Iid")).value_or(QString());
    const QString requestedKey = data.text(QStringLiteral("Wxn")).value_or(QString());
    const QString requestedUserId = data.text(QStringLiteral("Wxuserid")).value_or(QString());

    QString token;
    QString userId;
    QString accountKey;
    bool found = false;
    try {
        // The token comes from FWxCode, column 3; the other selected columns are not used here.
        Statement select(m_db, "select Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret from WxMyFg "
                               "where Fn=? and Fuserid=? and MI=? limit 1");
        select.bind(requestedKey).bind(requestedUserId).bind(RequestMembers::toNumber(agentId));
        if (select.next()) {
            found = true;
            userId = select.text(0);
            accountKey = select.text(1);
            token = select.text(3);
        }
    } catch (const StoreError& error) {
        qCWarning(lcRemote, "account %s not read for synchronisation: %s", qUtf8Printable(requestedKey), error.what());
    }
    if (!found)
        return QStringLiteral("MyFg|0");
    if (token.isEmpty())
        return QStringLiteral("token|0");

    QStringList listed;
    QString error;
    const Listing listing = readFollowerList(token, listed, error);
    // A failed listing renews the token and returns before syncUnread. A Skipped listing falls
    // through, so unread messages are still synced.
    if (listing == Listing::Failed) {
        renewToken(accountKey, userId, agentId);
        return QStringLiteral("WxOpenidList|") + error;
    }
    // Only a complete, non-empty listing is matched against the stored followers, so a cut-off
    // list is never treated as the whole list.
    if (listing == Listing::Complete && !listed.isEmpty()) {
        FollowerStore followers(m_db);
        // Only the openids returned here are profiled and counted in newFollowers.
        const QStringList fresh = followers.matchOpenids(userId, accountKey, listed, agentId);
        m_counters.newFollowers = int(fresh.size());
        WeChatApiClient api(m_db, m_config, m_http);
        // Profiles are fetched ProfileBatchSize ids at a time, so 250 ids make three requests of
        // 100, 100 and 50.
        for (qsizetype start = 0; start < fresh.size(); start += ProfileBatchSize) {
            const QStringList batch = fresh.mid(start, ProfileBatchSize);
            const QString text = api.batchProfiles(api.batchProfileUrl(token), batch.join(QLatin1Char(',')));
            ++m_counters.profileBatches;
            const auto reply = parseObject(text);
            const QString code = errcodeOf(reply);
            // An error in any batch renews the token and aborts; followers stored by earlier
            // batches remain.
            if (!code.isEmpty()) {
                renewToken(accountKey, userId, agentId);
                return QStringLiteral("WxKhlistinfo|") + code;
            }
            const JsonValue profiles = reply ? reply->member(QStringLiteral("user_info_list")) : JsonValue();
            const qsizetype count = profiles.isArray() ? profiles.length() : 0;
            // A WriteBatch is held over the inserts of each batch.
            WriteBatch writes(m_db);
            for (qsizetype i = 0; i < count; ++i) {
                const JsonValue e = profiles.at(i);
                const QString sex = field(e, "sex");
                JsonObjectText follower;
                follower.add("userid", userId).add("n", accountKey).add("subscribe", field(e, "subscribe"));
                follower.add("openid", field(e, "openid")).add("nickname", field(e, "nickname"));
                // A missing sex is stored as "0".
                follower.add("sex", sex.isEmpty() ? QStringLiteral("0") : sex).add("language", field(e, "language"));
                follower.add("city", field(e, "city")).add("province", field(e, "province"));
                follower.add("country", field(e, "country")).add("headimgurl", field(e, "headimgurl"));
                follower.add("subscribe_time", field(e, "subscribe_time")).add("unionid", field(e, "unionid"));
                follower.add("remark", field(e, "remark")).add("groupid", field(e, "groupid"));
                follower.add("mvkf", QStringLiteral("0")).addRaw("LMsgState", QStringLiteral("0")).add("Iid", agentId);
                followers.addFollower(record(follower));
            }
        }
    }
    syncUnread(userId, accountKey, agentId);
    return QStringLiteral("0");
}

// markAccountRead runs for the whole account before any unread entry from the reply is noted, so a
// missing or malformed reply still marks the account. Each entry goes both to the follower store
// and to the message store.
void OfficialAccountSync::syncUnread(const QString& userId, const QString& accountKey, const QString& agentId) {
    WeChatApiClient api(m_db, m_config, m_http);
    const QString text = api.unreadFollowers(userId, accountKey, agentId);

    FollowerStore followers(m_db);
    JsonObjectText account;
    account.add("Wxuserid", userId).add("Wxn", accountKey).add("Iid", agentId);
    followers.markAccountRead(record(account));

    const auto reply = parseObject(text);
    const JsonValue list = reply ? reply->member(QStringLiteral("Wxdatalist")) : JsonValue();
    const qsizetype count = list.isArray() ? list.length() : 0;
    WeChatMessageStore chats(m_db);
    for (qsizetype i = 0; i < count; ++i) {
        const JsonValue e = list.at(i);
        JsonObjectText unread;
        unread.add("Wxuserid", userId)
            .add("Iid", agentId)
            .add("Wxn", field(e, "n"))
            .add("Wxopenid", field(e, "openid"));
        unread.add("Wxaddtime", field(e, "dhtime")).add("weidutxt", field(e, "weidutxt"));
        unread.add("weidutime", field(e, "weidutime"));
        const JsonValue rec = record(unread);
        followers.noteUnreadMessage(rec);
        chats.storeSyncedMessages(rec, field(e, "weidutxt"));
    }
}

// Passes the step's data straight to the API client and returns its reply unchanged.
QString OfficialAccountSync::unreadMessageList(const JsonValue& data) {
    WeChatApiClient api(m_db, m_config, m_http);
    return api.unreadMessages(data);
}

// Each call creates a short-lived client over the same database, config and HTTP client.
void OfficialAccountSync::renewToken(const QString& accountKey, const QString& userId, const QString& agentId) {
    WeChatApiClient(m_db, m_config, m_http).renewToken(accountKey, userId, agentId);
}

QString OfficialAccountSync::renewRequestToken(const JsonValue& request) {
    return WeChatApiClient(m_db, m_config, m_http).renewRequestToken(request);
}

} // namespace movari
