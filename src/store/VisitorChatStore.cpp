#include "store/VisitorChatStore.h"

#include "store/Database.h"
#include "store/DateTimeText.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

namespace movari {

VisitorChatStore::VisitorChatStore(Database& db, RemoteHooks*) : m_db(db) {}

QString VisitorChatStore::Actions(const QString& act, const JsonValue& data, const QString& context) {
    if (act == QLatin1String("add"))
        return AddWbFkChats(data, context);
    if (act == QLatin1String("del"))
        return DelWbFkChats(data);
    if (act == QLatin1String("sel") || act == QLatin1String("lastchats"))
        return QString();
    if (act == QLatin1String("histroy"))
        return histroy(data, context);
    return QString();
}

QString VisitorChatStore::storeDay(const RequestMembers& m, const QString& content, DayMode mode) {
    const QString visitor = m.text("c");
    const auto time = DateTimeText::parse(m.text("h"));
    if (!time)
        throw StoreError(QStringLiteral("conversation time is not a date-time"));
    const QString userid = m.text("Wxuserid");
    const QVariant mi = m.number("Iid");

    qint64 rowid = -1;
    {
        Statement find(m_db, "select rowid from WbFkChats where FCc=? and FCh>=? and FCh<? and MC=? and MI=? limit 1");
        find.bind(visitor).bind(DateTimeText::dayStart(*time)).bind(DateTimeText::nextDayStart(*time));
        find.bind(userid).bind(mi);
        if (find.next())
            rowid = find.text(0).toLongLong();
    }
    if (rowid < 0) {
        Statement insert(m_db, "insert into WbFkChats(FCa,FCb,FCc,FCd,FCe,FCf,FCg,FCh,MC,MI) "
                               "values(?,?,?,?,?,?,?,?,?,?)");
        insert.bind(m.text("a")).bind(m.text("b")).bind(visitor);
        if (mode == DayMode::Append)
            insert.bindNull().bindNull().bindNull();
        else if (mode == DayMode::History)
            insert.bind(m.text("d")).bind(m.text("e")).bindNull();
        else
            insert.bind(m.text("d")).bind(m.text("e")).bind(m.text("f"));
        insert.bind(content).bind(DateTimeText::format(*time)).bind(userid).bind(mi).run();
    } else if (mode == DayMode::Append) {
        Statement append(m_db, "update WbFkChats set FCg=coalesce(FCg,'')||? where rowid=?");
        append.bind(content).bind(rowid).run();
    } else {
        Statement replace(m_db, "update WbFkChats set FCg=? where rowid=?");
        replace.bind(content).bind(rowid).run();
    }
    return QString();
}

QString VisitorChatStore::AddWbFkChats(const JsonValue& data, const QString& context) {
    return attemptStep([&] { return storeDay(RequestMembers(data), context, DayMode::Append); }, QString());
}

QString VisitorChatStore::histroy(const JsonValue& data, const QString& context) {
    return attemptStep(
        [&] {
            storeDay(RequestMembers(data), context, DayMode::History);
            return QStringLiteral("0");
        },
        QString());
}

QString VisitorChatStore::InTb(const JsonValue& data) {
    return InTb(RequestMembers(data));
}

QString VisitorChatStore::InTb(const RequestMembers& record) {
    return attemptStep(
        [&] {
            storeDay(record, record.text("g"), DayMode::Sync);
            return QStringLiteral("0");
        },
        QString());
}

QString VisitorChatStore::DelWbFkChats(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userid = m.text("Wxuserid");
            const QString iid = m.text("Iid");
            if (userid.isEmpty() || iid.isEmpty())
                return QStringLiteral("1|参数错误useri或cid为空");
            // Every conversation of the user and agent, not one visitor's.
            Statement remove(m_db, "delete from WbFkChats where MC=? and MI=?");
            remove.bind(userid).bind(RequestMembers::toNumber(iid)).run();
            return QStringLiteral("0");
        },
        QString());
}

QString VisitorChatStore::lastchats(const QString& FcFkBh, const QString& userid, const QString& Iid) {
    return attemptStep(
        [&] {
            Statement select(m_db, "select FCg from WbFkChats where FCc=? and MC=? and MI=? "
                                   "order by FCh desc,FCa desc limit 1");
            select.bind(FcFkBh).bind(userid).bind(RequestMembers::toNumber(Iid));
            return select.next() ? select.text(0) : QString();
        },
        QString());
}

} // namespace movari
