/*
 * Keeps WeChat messages in WxMyChats as one row per service user, account key (BgFg), openid,
 * agent number (MI) and calendar day, whose content collects that day's messages. The console's
 * action words reach the operations through run and the messageActions table. addMessage,
 * replaceDayMessages and storeSyncedMessages all go through storeDay, which looks up the day's row
 * and then inserts, appends or replaces. deleteMessages and listMessages build their statements
 * from request members with every value bound. The second argument of each attemptStep is the
 * result the operation gives when one of its steps fails.
 */
#include "store/WeChatMessageStore.h"

#include "store/ActionTable.h"
#include "store/Database.h"
#include "store/DateTimeText.h"
#include "store/FollowerStore.h"
#include "store/LikePattern.h"
#include "store/RemoteHooks.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

#include <QStringList>

namespace movari {

namespace {

// The action words of "VBWxChats" and the operation each runs.
const ActionEntry<WeChatMessageStore> messageActions[] = {
    {QLatin1String("add"), [](WeChatMessageStore& store, const JsonValue& data,
                              const QString& context) { return store.addMessage(data, context); }},
    {QLatin1String("del"),
     [](WeChatMessageStore& store, const JsonValue& data, const QString&) { return store.deleteMessages(data); }},
    {QLatin1String("sel"),
     [](WeChatMessageStore& store, const JsonValue& data, const QString&) { return store.listMessages(data); }},
    {QLatin1String("TB"), [](WeChatMessageStore& store, const JsonValue& data,
                             const QString& context) { return store.replaceDayMessages(data, context); }},
};

} // namespace

WeChatMessageStore::WeChatMessageStore(Database& db, RemoteHooks* hooks) : m_db(db), m_hooks(hooks) {}

// The action word picks the matching entry of messageActions; data and context are passed through
// to that operation unchanged.
QString WeChatMessageStore::run(const QString& action, const JsonValue& data, const QString& context) {
    return runAction(messageActions, *this, action, data, context);
}

// Throws StoreError when the named time member does not parse, so the calling operation ends with
// its failure value and nothing is written.
void WeChatMessageStore::storeDay(const JsonValue& data, const QString& timeMember, const QString& content,
                                  DayMode mode) {
    const RequestMembers m(data);
    const QString userId = m.text("Wxuserid");
    const QString accountKey = m.text("Wxn");
    const QString openid = m.text("Wxopenid");
    const auto time = DateTimeText::parse(m.text(timeMember));
    if (!time)
        throw StoreError(QStringLiteral("message time is not a date-time"));
    const QVariant agentNumber = m.number("Iid");

    // A cid of -1 means that no row of this day was found yet.
    qint64 cid = -1;
    {
        // The day is the half-open range from dayStart to nextDayStart of the message time. A
        // message at 14:30 and one at 23:59 of the same day therefore land in the same row, while
        // one at 00:00 of the next day starts a new row.
        Statement find(m_db, "select cid from WxMyChats where userid=? and BgFg=? and openid=? "
                             "and addtime>=? and addtime<? and MI=? limit 1");
        find.bind(userId).bind(accountKey).bind(openid);
        find.bind(DateTimeText::dayStart(*time)).bind(DateTimeText::nextDayStart(*time)).bind(agentNumber);
        if (find.next())
            cid = find.text(0).toLongLong();
    }
    // A new row keeps the full time of its first message, not the day start, and that value is
    // what lastConversation orders by.
    if (cid < 0) {
        Statement insert(m_db, "insert into WxMyChats(userid,BgFg,openid,content,addtime,MI) values(?,?,?,?,?,?)");
        insert.bind(userId)
            .bind(accountKey)
            .bind(openid)
            .bind(content)
            .bind(DateTimeText::format(*time))
            .bind(agentNumber)
            .run();
    } else if (mode == DayMode::Append) {
        // coalesce turns a null content into empty text first, because in SQL null || text stays
        // null and the appended message would be lost.
        Statement append(m_db, "update WxMyChats set content=coalesce(content,'')||? where cid=?");
        append.bind(content).bind(cid).run();
    } else {
        Statement replace(m_db, "update WxMyChats set content=? where cid=?");
        replace.bind(content).bind(cid).run();
    }
}

QString WeChatMessageStore::addMessage(const JsonValue& data, const QString& context) {
    // m is built outside the lambda because the lambda captures it by reference and reads isload
    // after storeDay has run.
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            storeDay(data, QStringLiteral("Wxaddtime"), context, DayMode::Append);
            // The message is stored before isload is read: a request without it
            // still stores, and then ends there (read as an absent member, without
            // the cost of a thrown failure: the console sends no isload).
            const auto isload = m.lookup(QStringLiteral("isload"));
            if (!isload)
                return QString();
            if (*isload == QLatin1String("1")) {
                // A FollowerStore on the same database and hooks records the latest-message time.
                // The read mark is set only when hooks were given.
                FollowerStore(m_db, m_hooks).noteLatestMessage(data);
                if (m_hooks)
                    m_hooks->markRead(m_db, data);
            }
            // A stored message also gives empty text, so the answer alone does not tell success
            // from failure.
            return QString();
        },
        QString());
}

QString WeChatMessageStore::replaceDayMessages(const JsonValue& data, const QString& context) {
    return attemptStep(
        [&] {
            storeDay(data, QStringLiteral("weidutime"), context, DayMode::Replace);
            return QString();
        },
        QString());
}

// Does the same work as replaceDayMessages but reports the outcome as a bool for the
// synchronisation.
bool WeChatMessageStore::storeSyncedMessages(const JsonValue& data, const QString& context) {
    return attemptStep(
        [&] {
            storeDay(data, QStringLiteral("weidutime"), context, DayMode::Replace);
            return true;
        },
        false);
}

// Both members are required; when either is empty the answer is "1|…" and nothing is deleted. "0"
// means the delete statement ran.
QString WeChatMessageStore::deleteMessages(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userId = m.text("userid");
            const QString cid = m.text("cid");
            if (userId.isEmpty() || cid.isEmpty())
                return QStringLiteral("1|参数错误useri或cid为空");
            // cid is a comma-separated list. Each item goes through toNumber and the results are
            // joined into a JSON array, so "3,7" becomes "[3,7]". json_each then expands the
            // array, and the statement text stays the same whatever the list's length.
            QStringList ids;
            for (const QString& item : cid.split(QLatin1Char(',')))
                ids << RequestMembers::toNumber(item).toString();
            // By row ids of the service user, whatever their agent.
            Statement remove(m_db, "delete from WxMyChats where userid=? and cid in(select value from json_each(?))");
            remove.bind(userId).bind(QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')).run();
            return QStringLiteral("0");
        },
        QString());
}

// userid is required. num must be a whole number of at least zero, or the step fails and the
// operation gives empty text; a num of 0 gives no rows.
QString WeChatMessageStore::listMessages(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userId = m.text("userid");
            if (userId.isEmpty())
                return QStringLiteral("1|参数错误useri为空");
            const QVariant agentNumber = m.number("Iid");
            const QString accountKey = m.text("n");
            const QString stime = m.text("stime");
            const QString etime = m.text("eTime");
            const QString content = m.text("content");
            const auto num = RequestMembers::wholeOf(m.text("num"));
            if (!num || *num < 0)
                throw StoreError(QStringLiteral("bad row count"));

            // The condition's shape depends only on which filters are present;
            // their values are bound.
            std::string sql = "select cid,content from WxMyChats where userid=? and MI=?";
            // For example, with n and content present the condition becomes "userid=? and MI=? and
            // BgFg=? and content like ? escape '\' order by cid asc limit ?".
            if (!accountKey.isEmpty())
                sql += " and BgFg=?";
            if (!stime.isEmpty())
                sql += " and addtime>=?";
            if (!etime.isEmpty())
                sql += " and addtime<=?";
            if (!content.isEmpty())
                sql += " and content like ? escape '\\'";
            sql += " order by cid asc limit ?";

            Statement select(m_db, sql);
            // Values must be bound in the same order and under the same conditions as the
            // placeholders were appended above, or they would fill the wrong placeholders.
            select.bind(userId).bind(agentNumber);
            if (!accountKey.isEmpty())
                select.bind(accountKey);
            if (!stime.isEmpty())
                select.bind(RequestMembers::toDateTime(stime));
            if (!etime.isEmpty())
                select.bind(RequestMembers::toDateTime(etime));
            // LikePattern::contains produces the pattern for the escape '\' clause, so the content
            // text is matched as a substring.
            if (!content.isEmpty())
                select.bind(LikePattern::contains(content));
            select.bind(*num);

            QString rows;
            // Each row becomes one HTML table row: a checkbox whose value is the cid, then the
            // content inserted as it is stored.
            while (select.next()) {
                rows +=
                    QStringLiteral("<tr><td valign='middle' class='yl0'><input type='checkbox' name='Wxc'  value='") +
                    select.text(0) + QStringLiteral("' /></td><td valign='top' class='yl1'>") + select.text(1) +
                    QStringLiteral("</td></tr> ");
            }
            return rows;
        },
        QString());
}

// Takes the row with the latest addtime, and the highest cid when two rows share a time. agentId
// is turned into a number to match MI as storeDay binds it; no matching row gives empty text.
QString WeChatMessageStore::lastConversation(const QString& userId, const QString& accountKey, const QString& openid,
                                             const QString& agentId) {
    return attemptStep(
        [&] {
            Statement select(m_db, "select content from WxMyChats where userid=? and BgFg=? and openid=? and MI=? "
                                   "order by addtime desc,cid desc limit 1");
            select.bind(userId).bind(accountKey).bind(openid).bind(RequestMembers::toNumber(agentId));
            return select.next() ? select.text(0) : QString();
        },
        QString());
}

} // namespace movari
