/*
 * Keeps the followers of the agent's official accounts in table WxMyFenSi, where a row is keyed by
 * FSuserid, FSBgFg (the account key "n"), FSopenid and MI (the agent number), and FStypes=1 marks
 * one who no longer follows. The "VBWxUse" action words reach the operations through
 * followerActions, while the synchronisation calls noteLatestMessage, noteUnreadMessage,
 * markAccountRead and newOpenIds directly. List operations call startList first, which resets the
 * account-name and today's-date caches that accountName and subscriptionDate share, then write
 * each row with appendFollower. Steps in skipOnFailure let the operation go on; those in
 * attemptStep end it with the given fallback.
 */
#include "store/FollowerStore.h"

#include "core/TextEscape.h"
#include "store/ActionTable.h"
#include "store/Database.h"
#include "store/DateTimeText.h"
#include "store/JsonListText.h"
#include "store/JsonObjectText.h"
#include "store/LikePattern.h"
#include "store/OfficialAccountStore.h"
#include "store/PageWindow.h"
#include "store/RemoteHooks.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/WriteBatch.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace movari {

namespace {

// The action words of "VBWxUse" and the operation each runs.
const ActionEntry<FollowerStore> followerActions[] = {
    {QLatin1String("add"),
     [](FollowerStore& store, const JsonValue& data, const QString&) { return store.addFollower(data); }},
    {QLatin1String("del"),
     [](FollowerStore& store, const JsonValue& data, const QString&) { return store.deleteFollower(data); }},
    {QLatin1String("Gedit"),
     [](FollowerStore& store, const JsonValue& data, const QString&) { return store.refreshFollower(data); }},
    {QLatin1String("sel"),
     [](FollowerStore& store, const JsonValue& data, const QString&) { return store.searchFollowers(data); }},
    {QLatin1String("LimitSel"),
     [](FollowerStore& store, const JsonValue& data, const QString&) { return store.followerPage(data); }},
    {QLatin1String("UpdateTypes"),
     [](FollowerStore& store, const JsonValue& data, const QString&) { return store.markUnfollowed(data); }},
    {QLatin1String("GetFsInfo"),
     [](FollowerStore& store, const JsonValue& data, const QString&) { return store.followerNames(data); }},
    {QLatin1String("UpdateKf"),
     [](FollowerStore& store, const JsonValue& data, const QString&) { return store.assignAgent(data); }},
    {QLatin1String("UpdateBk"), [](FollowerStore& store, const JsonValue& data,
                                   const QString& context) { return store.setRemark(data, context); }},
};

} // namespace

namespace {

// Columns read for a follower object, in the positions used by followerObject().
#define FOLLOWER_COLUMNS                                                                                               \
    "FSheadimgurl,FSnickname,FSBgFg,FSmvkf,FSprovince,FScity,FSdhtime,FSsubscribe_time,FSopenid,FSLMsgState,"          \
    "FSremark,FSsex,FSuserid"

// Positions of the FOLLOWER_COLUMNS names in a select row; the two must change together, or
// appendFollower reads the wrong column.
enum FollowerColumn {
    HeadImgUrl,
    Nickname,
    BgFg,
    Mvkf,
    Province,
    City,
    DhTime,
    SubscribeTime,
    OpenId,
    MsgState,
    Remark,
    Sex,
    UserId
};

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Days from 1970-01-01 to 0001-01-01 and to 9999-12-31. Between them the
// proleptic Gregorian calendar below and QDate agree (QDate has no year 0).
constexpr qint64 FirstDayOfYear1 = -719162;
constexpr qint64 LastDayOfYear9999 = 2932896;

// The Gregorian date of a day counted from 1970-01-01, by whole 400-year eras
// (the "civil from days" method).
CivilDate civilDate(qint64 days) {
    // 719468 shifts the count to start on 0000-03-01, so the leap day falls at the end of each
    // counted year. Trace for days=0: z=719468, era=4, dayOfEra=135080, yearOfEra=369,
    // dayOfYear=306, monthFromMarch=10, giving day 1, month 1 and year 369+1600+1=1970.
    const qint64 z = days + 719468; // counted from 0000-03-01
    // Rounds the era down for negative counts, as integer division alone rounds toward zero.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    // Removes the leap days inside the era so that yearOfEra stays within 0 to 399.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March (0) to February (11); the year is raised by one for January
    // and February below.
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = int(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

// Year, month and day as plain numbers joined by "-" (2016-5-6).
QByteArrayView formatDate(char* buffer, const CivilDate& date) {
    // Each field gets at most 12 characters, so the three numbers and two dashes fit the
    // 40-character buffer that appendFollower passes.
    char* out = std::to_chars(buffer, buffer + 12, date.year).ptr;
    *out++ = '-';
    out = std::to_chars(out, out + 12, date.month).ptr;
    *out++ = '-';
    out = std::to_chars(out, out + 12, date.day).ptr;
    return QByteArrayView(buffer, out - buffer);
}

// The whole number of a paging member; absent or not whole counts as 0.
qint64 pagingValue(const JsonValue& data, const char* name) {
    // An absent member and a text that is not a whole number both give 0.
    const auto text = data.text(QString::fromLatin1(name));
    if (!text)
        return 0;
    return RequestMembers::wholeOf(*text).value_or(0);
}

QString optionalText(const JsonValue& data, const char* name) {
    return data.text(QString::fromLatin1(name)).value_or(QString());
}

} // namespace

FollowerStore::FollowerStore(Database& db, RemoteHooks* hooks) : m_db(db), m_hooks(hooks) {}

QString FollowerStore::run(const QString& action, const JsonValue& data, const QString& context) {
    return runAction(followerActions, *this, action, data, context);
}

// Each list sees account names and today's date as read during that list; the date is read again
// from the clock when first needed.
void FollowerStore::startList() {
    m_accountNames.clear();
    m_hasLastAccount = false;
    m_today = QDate();
}

QByteArrayView FollowerStore::subscriptionDate(QByteArrayView subscribeTime, char* buffer) {
    // Seconds since 1970-01-01 00:00:00. Plain digits, as the platform sends
    // them, are read here; any other text goes through the general number
    // reading. Up to 15 digits are exact as a double, so both ways agree.
    std::optional<qint64> seconds;
    // Only up to 15 plain digits are summed here, so the value cannot overflow and agrees with the
    // double-based path below.
    if (!subscribeTime.isEmpty() && subscribeTime.size() <= 15 &&
        std::all_of(subscribeTime.begin(), subscribeTime.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 value = 0;
        for (char c : subscribeTime)
            value = value * 10 + (c - '0');
        seconds = value;
    } else if (const auto number = RequestMembers::numberOf(QString::fromUtf8(subscribeTime))) {
        // Other number texts, such as a decimal or an exponent, are rounded to whole seconds.
        seconds = qint64(std::llround(number->toDouble()));
    }
    QDate date;
    if (seconds) {
        // Shown in China time (UTC+8), days counted down for times before
        // 1970. The seconds are split first so that adding 8 hours cannot
        // overflow: floor((q * 86400 + r + 28800) / 86400) = q + floor((r + 28800) / 86400).
        const qint64 rest = *seconds % 86400 + 8 * 3600;
        const qint64 days = *seconds / 86400 + (rest < 0 ? -1 : rest / 86400);
        if (days >= FirstDayOfYear1 && days <= LastDayOfYear9999)
            return formatDate(buffer, civilDate(days));
        // Days outside years 1 to 9999 are left to QDate instead of civilDate.
        date = QDate(1970, 1, 1).addDays(days);
    } else {
        // No readable number (empty or non-numeric text) shows today's date, read once per list
        // from the database clock.
        if (!m_today.isValid())
            m_today = m_db.now().date();
        date = m_today;
    }
    CivilDate civil;
    date.getDate(&civil.year, &civil.month, &civil.day);
    return formatDate(buffer, civil);
}

void FollowerStore::appendFollower(JsonListText& list, const Statement& row, QByteArrayView accountKey,
                                   QByteArrayView accountTitle, bool withMsgState) {
    // Holds the subscription date that formatDate writes; the view put into the list points into
    // it.
    char date[40];
    list.beginObject();
    list.add("headimgurl", row.utf8(HeadImgUrl));
    list.add("nickname", row.utf8(Nickname));
    list.add("fgname", accountTitle);
    list.add("kfname", row.utf8(Mvkf));
    list.add("province", row.utf8(Province));
    list.add("city", row.utf8(City));
    list.add("WxDhTime", row.utf8(DhTime));
    // lktime is the subscription day; dlktime is always empty and khtype is written unquoted as
    // the number 1.
    list.add("lktime", subscriptionDate(row.utf8(SubscribeTime), date));
    list.add("dlktime", QByteArrayView());
    list.add("OpenId", row.utf8(OpenId));
    list.add("n", accountKey);
    list.addRaw("khtype", "1");
    // The lists pass true; refreshFollower passes false, so its object has no MsgState.
    if (withMsgState)
        list.add("MsgState", row.utf8(MsgState));
    list.add("Remark", row.utf8(Remark));
    list.add("Sex", row.utf8(Sex));
    list.endObject();
}

// The WeChat account name of a follower's account (any agent).
const QByteArray& FollowerStore::accountName(QByteArrayView accountKey, QByteArrayView userId) {
    // Lists show many followers of few accounts: read each name once per list.
    if (m_hasLastAccount && accountKey == m_lastAccountKey && userId == m_lastUserId)
        return m_lastAccountName;
    // The NUL between the parts keeps ("ab","c") and ("a","bc") apart.
    QByteArray key;
    key.reserve(accountKey.size() + userId.size() + 1);
    key.append(accountKey).append('\0').append(userId);
    auto known = m_accountNames.constFind(key);
    if (known == m_accountNames.constEnd()) {
        // A failed or empty lookup is stored as an empty name too, so it is not read again during
        // the same list.
        const QByteArray name = attemptStep(
            [&] {
                Statement select(m_db, "select FWxZh from WxMyFg where Fn=? and Fuserid=? limit 1");
                select.bindUtf8(accountKey).bindUtf8(userId);
                return select.next() ? select.utf8(0).toByteArray() : QByteArray();
            },
            QByteArray());
        known = m_accountNames.insert(key, name);
    }
    // The views are copied into owned arrays for the next comparison, and the returned reference
    // stays valid until the next call.
    m_hasLastAccount = true;
    m_lastAccountKey = accountKey.toByteArray();
    m_lastUserId = userId.toByteArray();
    m_lastAccountName = *known;
    return m_lastAccountName;
}

// The lookup and the insert both use userid, n, openid and Iid, so the duplicate test matches the
// row the insert would make.
QString FollowerStore::addFollower(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userId = m.text("userid");
            const QString accountKey = m.text("n");
            const QString openid = m.text("openid");
            const QVariant agentNumber = m.number("Iid");
            {
                Statement find(
                    m_db, "select FSid from WxMyFenSi where FSuserid=? and FSBgFg=? and FSopenid=? and MI=? limit 1");
                if (find.bind(userId).bind(accountKey).bind(openid).bind(agentNumber).next())
                    return QStringLiteral("0");
            }
            // An absent member, or a sex that is not a number, leaves its column empty.
            auto textOrNull = [&](const char* name) {
                const auto value = data.text(QString::fromLatin1(name));
                return value ? QVariant(*value) : QVariant();
            };
            const auto sexText = data.text(QStringLiteral("sex"));
            // For example "1" is stored as 1, while "male" or an absent sex is stored as null.
            const QVariant sex = sexText ? RequestMembers::numberOf(*sexText).value_or(QVariant()) : QVariant();
            Statement insert(m_db, "insert into WxMyFenSi(FSuserid,FSBgFg,FSopenid,FSnickname,FSsex,FScity,FSprovince,"
                                   "FScountry,FSheadimgurl,FSsubscribe_time,FSunionid,FSremark,FSgroupid,FSmvkf,MI) "
                                   "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            insert.bind(userId).bind(accountKey).bind(openid).bind(textOrNull("nickname")).bind(sex);
            insert.bind(textOrNull("city")).bind(textOrNull("province")).bind(textOrNull("country"));
            insert.bind(textOrNull("headimgurl")).bind(textOrNull("subscribe_time")).bind(textOrNull("unionid"));
            // The agent number goes into both FSmvkf and MI.
            insert.bind(textOrNull("remark")).bind(textOrNull("groupid")).bind(agentNumber).bind(agentNumber).run();
            return QStringLiteral("1");
        },
        QString());
}

QString FollowerStore::deleteFollower(const JsonValue& data) {
    const RequestMembers m(data);
    skipOnFailure([&] {
        // Every row that matches the four keys is removed; the result is empty text whether or not
        // the delete ran.
        Statement remove(m_db, "delete from WxMyFenSi where FSuserid=? and FSBgFg=? and FSopenid=? and MI=?");
        remove.bind(m.text("Wxuserid")).bind(m.text("WxBgFg")).bind(m.text("Wxopenid")).bind(m.number("Iid")).run();
    });
    return QString();
}

QString FollowerStore::markUnfollowed(const JsonValue& data) {
    const RequestMembers m(data);
    skipOnFailure([&] {
        // Returns "0" even when the update fails or matches no row.
        Statement update(m_db, "update WxMyFenSi set FStypes=1 where FSuserid=? and FSBgFg=? and FSopenid=? and MI=?");
        update.bind(m.text("Wxuserid")).bind(m.text("Wxn")).bind(m.text("Wxopenid")).bind(m.number("Iid")).run();
    });
    return QStringLiteral("0");
}

QString FollowerStore::assignAgent(const JsonValue& data) {
    const RequestMembers m(data);
    skipOnFailure([&] {
        const QVariant agent = m.number("Wxkd");
        Statement update(m_db, "update WxMyFenSi set FSmvkf=? where FSuserid=? and FSBgFg=? and FSopenid=? and MI=?");
        update.bind(agent).bind(m.text("Wxuserid")).bind(m.text("Wxn")).bind(m.text("Wxopenid"));
        update.bind(m.number("Iid")).run();
    });
    return QStringLiteral("0");
}

QString FollowerStore::setRemark(const JsonValue& data, const QString& remark) {
    const RequestMembers m(data);
    skipOnFailure([&] {
        // The subquery picks one FSid, so only one row gets the remark even when the keys match
        // several.
        Statement update(m_db, "update WxMyFenSi set FSremark=? where FSid=(select FSid from WxMyFenSi where "
                               "FSuserid=? and FSBgFg=? and FSopenid=? and MI=? limit 1)");
        update.bind(remark).bind(m.text("Wxuserid")).bind(m.text("Wxn")).bind(m.text("Wxopenid"));
        update.bind(m.number("Iid")).run();
    });
    return QStringLiteral("0");
}

void FollowerStore::noteLatestMessage(const JsonValue& data) {
    const RequestMembers m(data);
    skipOnFailure([&] {
        const QVariant time = m.dateTime("Wxaddtime");
        // Setting FStypes=0 with the time marks the follower as following again.
        Statement update(m_db, "update WxMyFenSi set FSdhtime=?,FStypes=0 where FSuserid=? and FSBgFg=? and "
                               "FSopenid=? and MI=?");
        update.bind(time).bind(m.text("Wxuserid")).bind(m.text("Wxn")).bind(m.text("Wxopenid"));
        update.bind(m.number("Iid")).run();
    });
}

bool FollowerStore::noteUnreadMessage(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QVariant time = m.dateTime("Wxaddtime");
            // Unlike noteLatestMessage, this leaves FStypes unchanged, and a failure returns false
            // to the caller.
            Statement update(m_db, "update WxMyFenSi set FSdhtime=?,FSLMsgState=1 where FSuserid=? and FSBgFg=? and "
                                   "FSopenid=? and MI=?");
            update.bind(time).bind(m.text("Wxuserid")).bind(m.text("Wxn")).bind(m.text("Wxopenid"));
            update.bind(m.number("Iid")).run();
            return true;
        },
        false);
}

void FollowerStore::markAccountRead(const JsonValue& data) {
    const RequestMembers m(data);
    skipOnFailure([&] {
        // Only rows still marked unread are written.
        Statement update(m_db, "update WxMyFenSi set FSLMsgState=0 where FSLMsgState=1 and FSuserid=? and FSBgFg=? "
                               "and MI=?");
        update.bind(m.text("Wxuserid")).bind(m.text("Wxn")).bind(m.number("Iid")).run();
    });
}

QString FollowerStore::newOpenIds(const QString& userId, const QString& accountKey, const QString& openIds,
                                  const QString& agentId) {
    // Without this, splitting empty text gives one empty id, no stored follower would be listed,
    // and all of them would be marked as no longer following.
    if (openIds.isEmpty())
        return QString();
    return matchOpenids(userId, accountKey, openIds.split(QLatin1Char(',')), agentId).join(QLatin1Char(','));
}

QStringList FollowerStore::matchOpenids(const QString& userId, const QString& accountKey, const QStringList& openids,
                                        const QString& agentId) {
    // Sets, not text searches: an account may have 100k followers.
    const QSet<QString> listed(openids.cbegin(), openids.cend());
    QSet<QString> stored;
    try {
        struct Row {
            QString openid;
            bool unsubscribed;
            QString agentNumber;
        };
        std::vector<Row> rows;
        {
            // All rows are read and the select is finished before any update runs.
            Statement select(m_db, "select FSopenid,FStypes,MI from WxMyFenSi where FSuserid=? and FSBgFg=? and MI=?");
            select.bind(userId).bind(accountKey).bind(RequestMembers::toNumber(agentId));
            while (select.next())
                rows.push_back({select.text(0), select.text(1) == QLatin1String("1"), select.text(2)});
        }
        stored.reserve(qsizetype(rows.size()));
        WriteBatch batch(m_db);
        for (const Row& row : rows) {
            stored.insert(row.openid);
            const bool following = listed.contains(row.openid);
            // An update is needed only when listed and unsubscribed agree: a listed follower
            // marked 1 is set back to 0, and an unlisted one marked 0 is set to 1.
            if (following != row.unsubscribed)
                continue; // already marked as it should be
            skipOnFailure([&] {
                Statement update(m_db, following ? "update WxMyFenSi set FStypes=0 where FSuserid=? and FSBgFg=? and "
                                                   "FSopenid=? and MI=?"
                                                 : "update WxMyFenSi set FStypes=1 where FSuserid=? and FSBgFg=? and "
                                                   "FSopenid=? and MI=?");
                // The row's own MI is bound, converted to a number again, as the select read it as
                // text.
                update.bind(userId)
                    .bind(accountKey)
                    .bind(row.openid)
                    .bind(RequestMembers::toNumber(row.agentNumber))
                    .run();
            });
        }
    } catch (const StoreError& error) {
        // After a failure, stored holds only what was read before it, so the ids missing from it
        // are reported as new.
        logStoreFailure("follower list not compared with the stored followers", error);
    }
    QStringList fresh;
    for (const QString& id : openids) {
        // Empty ids (from ",," or an ending comma) are skipped and repeated ids kept once in list
        // order: "a,b,a,,c" with b stored gives "a,c".
        if (id.isEmpty() || stored.contains(id))
            continue;
        stored.insert(id); // each new id once
        fresh.append(id);
    }
    return fresh;
}

// Throws on a failing statement; searchFollowers runs it inside attemptStep.
QString FollowerStore::pagedFollowers(const JsonValue& data) {
    startList();
    const RequestMembers m(data);
    const PageWindow page = PageWindow::of(pagingValue(data, "num"), pagingValue(data, "pgsize"));
    // Only followers still following are listed, latest message first; FSid ends the order so that
    // paging with limit and offset does not skip or repeat rows of equal times.
    Statement select(m_db, "select " FOLLOWER_COLUMNS " from WxMyFenSi where FStypes=0 and FSuserid=? and MI=? "
                           "order by FSdhtime desc,FSsubscribe_time desc,FSid desc limit ? offset ?");
    select.bind(m.text("Wxuserid")).bind(m.number("Iid")).bind(page.limit).bind(page.offset);
    JsonListText list;
    while (select.next()) {
        // The same account key goes into the object's "n" and into the name lookup.
        const QByteArrayView accountKey = select.utf8(BgFg);
        appendFollower(list, select, accountKey, accountName(accountKey, select.utf8(UserId)), true);
    }
    return list.text();
}

QString FollowerStore::searchFollowers(const JsonValue& data) {
    return attemptStep([&] { return pagedFollowers(data); }, QString());
}

QString FollowerStore::followerPage(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            // An absent filter member counts as no filter.
            startList();
            const QString account = optionalText(data, "keysType");
            const QString keys = optionalText(data, "keys");
            std::string sql = "select " FOLLOWER_COLUMNS " from WxMyFenSi where FStypes=0 and FSuserid=? and MI=?";
            if (!account.isEmpty())
                sql += " and FSBgFg=?";
            // The placeholders are appended in the same order as the binds below, and the one
            // pattern is bound twice, for nickname and for remark.
            if (!keys.isEmpty())
                sql += " and (FSnickname like ? escape '\\' or FSremark like ? escape '\\')";
            // Unlike pagedFollowers, ties on FSdhtime are ordered by FSid ascending and there is
            // no paging.
            sql += " order by FSdhtime desc,FSid asc";
            Statement select(m_db, sql);
            select.bind(m.text("Wxuserid")).bind(m.number("Iid"));
            if (!account.isEmpty())
                select.bind(account);
            if (!keys.isEmpty()) {
                const QString pattern = LikePattern::contains(keys);
                select.bind(pattern).bind(pattern);
            }
            JsonListText list;
            while (select.next()) {
                const QByteArrayView accountKey = select.utf8(BgFg);
                appendFollower(list, select, accountKey, accountName(accountKey, select.utf8(UserId)), true);
            }
            return list.text();
        },
        QString());
}

QString FollowerStore::followerNames(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            QStringList items;
            // Each id is quoted and all are joined into one JSON array for json_each, so one
            // parameter carries any number of ids: "o1,o2" becomes ["o1","o2"].
            for (const QString& openid : m.text("opidlist").split(QLatin1Char(',')))
                items << jsonQuoted(openid);
            // By openid and agent, across service users.
            Statement select(m_db, "select FSopenid,FSnickname,FSremark from WxMyFenSi where FSopenid in(select value "
                                   "from json_each(?)) and MI=?");
            select.bind(QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']')).bind(m.number("Iid"));
            QStringList list;
            while (select.next()) {
                JsonObjectText object;
                // Members are written as nickname, openid, remark, whatever the column order.
                object.add("nickname", select.utf8(1)).add("openid", select.utf8(0)).add("remark", select.utf8(2));
                list << object.text();
            }
            return list.join(QLatin1Char(','));
        },
        QString());
}

QString FollowerStore::placeholderProfile(const JsonValue& data, const QString& nickname) const {
    JsonObjectText object;
    object.add("userid", optionalText(data, "userid")).add("n", optionalText(data, "n"));
    object.add("openid", optionalText(data, "openid")).add("Iid", optionalText(data, "Iid"));
    object.add("nickname", nickname).add("sex", QStringLiteral("0"));
    for (const char* key :
         {"city", "province", "country", "headimgurl", "subscribe_time", "unionid", "remark", "groupid"})
        object.add(key, QString());
    return object.text();
}

// The platform's profile object with the request's userid, n and Iid added at
// its end (and an empty unionid when the platform gave none).
QString FollowerStore::profileFromReply(const QString& reply, const JsonValue& data) const {
    // The reply is an object, so its last character after trimming is the closing brace, dropped
    // here and added back after the extra members: {"openid":"x"} becomes
    // {"openid":"x","unionid":"","userid":"u","n":"k","Iid":"3"}.
    QString profile = reply.trimmed();
    profile.chop(1);
    auto pair = [](const char* key, const QString& value) -> QString {
        return QStringLiteral(",\"") + QLatin1String(key) + QStringLiteral("\":") + jsonQuoted(value);
    };
    // The whole reply text is searched, so "unionid" anywhere in it, even inside a value, counts.
    if (!reply.contains(QLatin1String("unionid")))
        profile += pair("unionid", QString());
    profile += pair("userid", optionalText(data, "userid")) + pair("n", optionalText(data, "n")) +
               pair("Iid", optionalText(data, "Iid")) + QLatin1Char('}');
    return profile;
}

QString FollowerStore::refreshFollower(const JsonValue& data) {
    const auto isload = data.text(QStringLiteral("isload"));
    const QString userId = optionalText(data, "userid");
    const QString accountKey = optionalText(data, "n");
    const QString openid = optionalText(data, "openid");
    const QString agentId = optionalText(data, "Iid");

    auto errcodeOf = [](const JsonValue& reply) {
        return reply.text(QStringLiteral("errcode")).value_or(QString()).trimmed();
    };

    // The platform's reply, after any token renewal (the remote services
    // decide which error codes ask for one). A reply that is not an object
    // counts as no reply.
    const QString token = OfficialAccountStore(m_db).officialAccountToken(userId, accountKey, agentId);
    RemoteHooks::ProfileReply answer;
    // Without hooks or an openid member the reply stays empty, does not parse, and the profile
    // stays empty.
    if (m_hooks && data.text(QStringLiteral("openid")))
        answer = m_hooks->followerProfile(m_db, token, data);
    const auto parsed = JsonReader::parse(answer.reply);
    const std::optional<JsonValue> reply = parsed && parsed->isObject() ? parsed : std::optional<JsonValue>();
    QString e;
    QString profile;
    if (reply) {
        e = errcodeOf(*reply);
        // After a failed token renewal the reply text is passed on unchanged.
        if (answer.token == RemoteHooks::ProfileReply::Token::RenewalFailed) {
            profile = reply->toText();
        } else if (answer.token == RemoteHooks::ProfileReply::Token::Renewed) {
            // A renewed reply with an error code is passed on as it is; without one it gets the
            // request's members like a first reply.
            profile = e.isEmpty() ? profileFromReply(reply->toText(), data) : reply->toText();
            e.clear(); // the placeholders below are for a first reply only
        } else if (e.isEmpty()) {
            profile = profileFromReply(reply->toText(), data);
        } else if (e == QLatin1String("48001")) {
            profile = placeholderProfile(data, QStringLiteral("未知粉丝") + openid.right(3));
        } else if (e == QLatin1String("40003")) {
            profile = placeholderProfile(data, openid + QStringLiteral("[无效openid]"));
        } else {
            profile = placeholderProfile(data, QStringLiteral("errcode:") +
                                                   reply->text(QStringLiteral("errcode")).value_or(QString()));
        }
    }

    // An absent isload lets the steps it guards run, as a failed test does here.
    const bool load = !isload || *isload == QLatin1String("1");
    // load is false only when isload is present and not "1".
    if (e == QLatin1String("48001") || load) {
        // Error replies passed on as they are may have no nickname and are then not stored.
        if (profile.contains(QLatin1String("nickname"))) {
            skipOnFailure([&] {
                const auto parsed = JsonReader::parse(profile);
                if (!parsed)
                    throw StoreError(QStringLiteral("profile does not parse"));
                const JsonValue& p = *parsed;
                // Only "0" (already stored) leads to the update; "1" (just added) and empty text
                // (failed) stop here.
                if (addFollower(p) != QLatin1String("0"))
                    return;
                const RequestMembers pm(p);
                const RequestMembers m(data);
                Statement update(m_db, "update WxMyFenSi set FSnickname=?,FSsex=?,FScity=?,FSprovince=?,FScountry=?,"
                                       "FSheadimgurl=?,FSsubscribe_time=?,FSunionid=?,FSremark=?,FSgroupid=?,"
                                       "FSmvkf=?,FStypes=0 where FSuserid=? and FSBgFg=? and FSopenid=? and MI=?");
                update.bind(pm.text("nickname")).bind(pm.number("sex")).bind(pm.text("city"));
                update.bind(pm.text("province")).bind(pm.text("country")).bind(pm.text("headimgurl"));
                update.bind(pm.text("subscribe_time")).bind(pm.text("unionid")).bind(pm.text("remark"));
                // FSmvkf takes the profile's Iid; the row is found by the profile's userid and n
                // with the request's openid and Iid.
                update.bind(pm.text("groupid")).bind(pm.number("Iid")).bind(pm.text("userid")).bind(pm.text("n"));
                update.bind(m.text("openid")).bind(m.number("Iid")).run();
            });
        }
        skipOnFailure([&] {
            const RequestMembers m(data);
            // Reads the stored row back, so the result shows what is kept, not the platform's raw
            // reply.
            Statement select(m_db, "select " FOLLOWER_COLUMNS " from WxMyFenSi where FStypes=0 and FSuserid=? and "
                                   "FSBgFg=? and FSopenid=? and MI=? limit 1");
            select.bind(m.text("userid")).bind(m.text("n")).bind(m.text("openid")).bind(m.number("Iid"));
            if (!select.next())
                return;
            QString name;
            skipOnFailure([&] {
                // The account name here is Fstyle_name filtered by agent, unlike accountName,
                // which reads FWxZh for any agent.
                Statement account(m_db, "select Fstyle_name from WxMyFg where Fuserid=? and Fn=? and MI=? limit 1");
                account.bind(select.text(UserId)).bind(select.text(BgFg)).bind(m.number("Iid"));
                if (account.next())
                    name = account.text(0);
            });
            // Resets today's cached date so that subscriptionDate reads the clock again.
            startList();
            JsonListText follower;
            appendFollower(follower, select, select.utf8(BgFg), name.toUtf8(), false);
            profile = follower.text();
        });
    }
    // With load false the stored steps may still have run for 48001, but the caller gets empty
    // text.
    return load ? profile : QString();
}

} // namespace movari
