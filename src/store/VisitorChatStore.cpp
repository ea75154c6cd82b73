/*
 * Stores web-visitor conversations in WbFkChats, keyed by visitor (FCc), user (MC), agent (MI) and
 * calendar day. Console action words reach append, replace or delete through conversationActions.
 * The sync path and the last-message lookup call in directly. Every write goes through storeDay,
 * which searches for the day's row by time range and then inserts or updates it. Each public
 * operation wraps its work in attemptStep, so a StoreError makes it answer empty text.
 */
#include "store/VisitorChatStore.h"

#include "store/ActionTable.h"
#include "store/Database.h"
#include "store/DateTimeText.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

namespace movari {

namespace {

// The action words of "VBFkChats" and the operation each runs.
const ActionEntry<VisitorChatStore> conversationActions[] = {
    {QLatin1String("add"), [](VisitorChatStore& store, const JsonValue& data,
                              const QString& context) { return store.appendConversation(data, context); }},
    {QLatin1String("del"),
     [](VisitorChatStore& store, const JsonValue& data, const QString&) { return store.deleteConversations(data); }},
    {QLatin1String("sel"), [](VisitorChatStore&, const JsonValue&, const QString&) { return QString(); }},
    {QLatin1String("lastchats"), [](VisitorChatStore&, const JsonValue&, const QString&) { return QString(); }},
    {QLatin1String("histroy"), [](VisitorChatStore& store, const JsonValue& data,
                                  const QString& context) { return store.replaceConversation(data, context); }},
};

} // namespace

VisitorChatStore::VisitorChatStore(Database& db, RemoteHooks*) : m_db(db) {}

QString VisitorChatStore::run(const QString& action, const JsonValue& data, const QString& context) {
    return runAction(conversationActions, *this, action, data, context);
}

// Uses members c (visitor), h (time), Wxuserid (MC) and Iid (MI). An unparsable h throws before
// anything is read or written.
QString VisitorChatStore::storeDay(const RequestMembers& m, const QString& content, DayMode mode) {
    const QString visitor = m.text("c");
    const auto time = DateTimeText::parse(m.text("h"));
    if (!time)
        throw StoreError(QStringLiteral("conversation time is not a date-time"));
    const QString userId = m.text("Wxuserid");
    const QVariant agentNumber = m.number("Iid");

    qint64 rowid = -1;
    {
        // The day is a half-open range from the day's start to the next day's start. A time of
        // 23:59 therefore finds one day's row, and 00:01 finds the next day's row.
        Statement find(m_db, "select rowid from WbFkChats where FCc=? and FCh>=? and FCh<? and MC=? and MI=? limit 1");
        find.bind(visitor).bind(DateTimeText::dayStart(*time)).bind(DateTimeText::nextDayStart(*time));
        find.bind(userId).bind(agentNumber);
        if (find.next())
            rowid = find.text(0).toLongLong();
    }
    if (rowid < 0) {
        Statement insert(m_db, "insert into WbFkChats(FCa,FCb,FCc,FCd,FCe,FCf,FCg,FCh,MC,MI) "
                               "values(?,?,?,?,?,?,?,?,?,?)");
        insert.bind(m.text("a")).bind(m.text("b")).bind(visitor);
        // Append leaves FCd, FCe and FCf NULL, History fills FCd and FCe, and Sync fills all three
        // from d, e and f.
        if (mode == DayMode::Append)
            insert.bindNull().bindNull().bindNull();
        else if (mode == DayMode::History)
            insert.bind(m.text("d")).bind(m.text("e")).bindNull();
        else
            insert.bind(m.text("d")).bind(m.text("e")).bind(m.text("f"));
        // FCh stores the request's own time reformatted, not the day start, so lastConversation
        // can order rows by it.
        insert.bind(content).bind(DateTimeText::format(*time)).bind(userId).bind(agentNumber).run();
    } else if (mode == DayMode::Append) {
        // coalesce is needed because NULL concatenated with text gives NULL in SQL, which would
        // lose the appended content.
        Statement append(m_db, "update WbFkChats set FCg=coalesce(FCg,'')||? where rowid=?");
        append.bind(content).bind(rowid).run();
    } else {
        // History and Sync overwrite the day's text instead of adding to it; the other columns of
        // the existing row stay as they were.
        Statement replace(m_db, "update WbFkChats set FCg=? where rowid=?");
        replace.bind(content).bind(rowid).run();
    }
    return QString();
}

QString VisitorChatStore::appendConversation(const JsonValue& data, const QString& context) {
    // storeDay returns empty text, so append answers empty text whether it succeeded or failed.
    return attemptStep([&] { return storeDay(RequestMembers(data), context, DayMode::Append); }, QString());
}

QString VisitorChatStore::replaceConversation(const JsonValue& data, const QString& context) {
    // "0" on success against empty text on failure lets callers tell the two apart.
    return attemptStep(
        [&] {
            storeDay(RequestMembers(data), context, DayMode::History);
            return QStringLiteral("0");
        },
        QString());
}

QString VisitorChatStore::storeSyncedConversation(const JsonValue& data) {
    return storeSyncedConversation(RequestMembers(data));
}

QString VisitorChatStore::storeSyncedConversation(const RequestMembers& record) {
    return attemptStep(
        [&] {
            // In a synced record, member g carries the conversation text.
            storeDay(record, record.text("g"), DayMode::Sync);
            return QStringLiteral("0");
        },
        QString());
}

QString VisitorChatStore::deleteConversations(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userId = m.text("Wxuserid");
            const QString agentId = m.text("Iid");
            // The check runs on Iid's text before it is converted, so an absent Iid is refused
            // here instead of matching rows.
            if (userId.isEmpty() || agentId.isEmpty())
                return QStringLiteral("1|参数错误useri或cid为空");
            // Every conversation of the user and agent, not one visitor's.
            Statement remove(m_db, "delete from WbFkChats where MC=? and MI=?");
            remove.bind(userId).bind(RequestMembers::toNumber(agentId)).run();
            return QStringLiteral("0");
        },
        QString());
}

QString VisitorChatStore::lastConversation(const QString& visitorNumber, const QString& userId,
                                           const QString& agentId) {
    return attemptStep(
        [&] {
            Statement select(m_db, "select FCg from WbFkChats where FCc=? and MC=? and MI=? "
                                   "order by FCh desc,FCa desc limit 1");
            // The agent id arrives as text and is converted, because MI is compared as a number
            // everywhere else.
            select.bind(visitorNumber).bind(userId).bind(RequestMembers::toNumber(agentId));
            return select.next() ? select.text(0) : QString();
        },
        QString());
}

} // namespace movari
