#include "store/VisitorStore.h"

#include "core/TextEscape.h"
#include "store/CallRecordStore.h"
#include "store/Database.h"
#include "store/DateTimeText.h"
#include "store/JsonObjectText.h"
#include "store/OnlineVisitorStore.h"
#include "store/PageWindow.h"
#include "store/RemoteHooks.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/VisitorChatStore.h"

namespace movari {

namespace {

// The array of a parsed reply or visitor list; a missing array fails.
JsonValue requiredArray(const JsonValue& object, const char* name) {
    const JsonValue array = object.member(QString::fromLatin1(name));
    if (!array.isArray())
        throw StoreError(QStringLiteral("array %1 is missing").arg(QLatin1String(name)));
    return array;
}

JsonValue parseObject(const QString& text) {
    const auto parsed = JsonReader::parse(text);
    if (!parsed || !parsed->isObject())
        throw StoreError(QStringLiteral("not an object"));
    return *parsed;
}

void require(bool ok) {
    if (!ok)
        throw StoreError(QStringLiteral("step failed"));
}

} // namespace

VisitorStore::VisitorStore(Database& db, RemoteHooks* hooks) : m_db(db), m_hooks(hooks) {}

QString VisitorStore::Actions(const QString& act, const JsonValue& data, const QString& context) {
    if (act == QLatin1String("add"))
        return AddWbTalker(data);
    if (act == QLatin1String("FkGridTsGedit"))
        return FkGridTsGedit(data);
    if (act == QLatin1String("sel"))
        return SelWbTalker(data);
    if (act == QLatin1String("TBFK"))
        return TBFK(data);
    if (act == QLatin1String("QPFK"))
        return QPFK(data, context);
    if (act == QLatin1String("SelXTalker"))
        return SelXTalker(data, context);
    return QString();
}

QString VisitorStore::AddWbTalker(const JsonValue& data) {
    return AddWbTalker(RequestMembers(data));
}

QString VisitorStore::AddWbTalker(const RequestMembers& m) {
    return attemptStep(
        [&] {
            const QVariant a = m.number("a");
            const QString userid = m.text("Wxuserid");
            const QVariant mi = m.number("Iid");
            Statement count(m_db, "select count(*) from WbTalker where a=? and MC=? and MI=?");
            if (count.bind(a).bind(userid).bind(mi).scalar() != 0)
                return QStringLiteral("0");
            Statement insert(m_db, "insert into WbTalker(a,b,c,d,e,f,g,MI,MC) values(?,?,?,?,?,?,?,?,?)");
            insert.bind(a).bind(m.number("b")).bind(m.text("c")).bind(m.text("d")).bind(m.number("e"));
            insert.bind(m.text("f")).bind(m.dateTime("g")).bind(mi).bind(userid).run();
            return QStringLiteral("1");
        },
        QString());
}

QString VisitorStore::FkGridTsGedit(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            Statement update(m_db, "update WbTalker set j=0 where c=? and MC=? and MI=?");
            update.bind(m.text("khbh")).bind(m.text("Wxuserid")).bind(m.number("Iid")).run();
            return QStringLiteral("0");
        },
        QString());
}

bool VisitorStore::AddWbTalkerFk(const QString& a, const QString& b, const QString& number, const QString& WbFk_q,
                                 const QString& WbFk_a, const QString& userid, const QString& Iid) {
    return attemptStep(
        [&] {
            const QVariant mi = RequestMembers::toNumber(Iid);
            Statement count(m_db, "select count(*) from WbTalker where c=? and MC=? and MI=?");
            if (count.bind(number).bind(userid).bind(mi).scalar() == 0) {
                Statement insert(m_db, "insert into WbTalker(a,b,c,WbFk_q,WbFk_a,MI,MC) values(?,?,?,?,?,?,?)");
                insert.bind(RequestMembers::toNumber(a)).bind(RequestMembers::toNumber(b)).bind(number).bind(WbFk_q);
                insert.bind(RequestMembers::toNumber(WbFk_a)).bind(mi).bind(userid).run();
            } else {
                Statement update(m_db, "update WbTalker set j=0 where c=? and MC=? and MI=?");
                update.bind(number).bind(userid).bind(mi).run();
            }
            return true;
        },
        false);
}

bool VisitorStore::Gedit(const QString& khbh, const QString& userid, const QString& Iid) {
    return attemptStep(
        [&] {
            Statement update(m_db, "update WbTalker set j=1 where c=? and MC=? and MI=?");
            update.bind(khbh).bind(userid).bind(RequestMembers::toNumber(Iid)).run();
            return true;
        },
        false);
}

bool VisitorStore::PlGedit(const QStringList& khbh, const QString& userid, const QString& Iid) {
    return attemptStep(
        [&] {
            QStringList items;
            for (const QString& number : khbh)
                items << jsonQuoted(number);
            // A null c is in no list, as with "not in" over the stored numbers.
            Statement update(m_db, "update WbTalker set j=1 where c not in(select value from json_each(?)) "
                                   "and MC=? and MI=?");
            update.bind(QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']')).bind(userid);
            update.bind(RequestMembers::toNumber(Iid)).run();
            return true;
        },
        false);
}

std::optional<qint64> VisitorStore::WbTalkerNum(const QString& khbh, const QString& userid, const QString& Iid) {
    return attemptStep(
        [&]() -> std::optional<qint64> {
            Statement count(m_db, "select count(*) from WbTalker where c=? and MC=? and MI=?");
            return count.bind(khbh).bind(userid).bind(RequestMembers::toNumber(Iid)).scalar();
        },
        std::optional<qint64>());
}

bool VisitorStore::WbTalkerFkTb(const QString& WbFk_q, const QString& WbFk_a, const QString& khbh, const QString& Iid,
                                const QString& userid) {
    return attemptStep(
        [&] {
            Statement update(m_db, "update WbTalker set WbFk_q=?,WbFk_a=? where c=? and MC=? and MI=?");
            update.bind(WbFk_q).bind(RequestMembers::toNumber(WbFk_a)).bind(khbh).bind(userid);
            update.bind(RequestMembers::toNumber(Iid)).run();
            return true;
        },
        false);
}

bool VisitorStore::delTalkerFkTb(const QString& userid, const QString& Iid) {
    return attemptStep(
        [&] {
            Statement remove(m_db, "delete from WbTalker where WbFk_a=0 and MC=? and MI=?");
            remove.bind(userid).bind(RequestMembers::toNumber(Iid)).run();
            return true;
        },
        false);
}

bool VisitorStore::DelWbTalker(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            Statement remove(m_db, "delete from WbTalker where MC=? and MI=?");
            remove.bind(m.text("Wxuserid")).bind(m.number("Iid")).run();
            return true;
        },
        false);
}

QString VisitorStore::listVisitors(const JsonValue& data, bool forSync) {
    const RequestMembers m(data);
    const QString userid = m.text("Wxuserid");
    const QVariant mi = m.number("Iid");
    const PageWindow page = PageWindow::of(m.whole("num"), m.whole("pgsize"));
    Statement select(m_db, "select a,b,c,d,e,f,g from WbTalker where MC=? and MI=? order by g desc,a desc "
                           "limit ? offset ?");
    select.bind(userid).bind(mi).bind(page.limit).bind(page.offset);
    QStringList list;
    while (select.next()) {
        const QString arrival = select.text(6).trimmed();
        QString shortTime;
        if (!arrival.isEmpty()) {
            const auto time = DateTimeText::parse(arrival);
            if (!time)
                throw StoreError(QStringLiteral("arrival time is not a date-time"));
            shortTime = QStringLiteral("&nbsp;(%1:%2)").arg(time->time().hour()).arg(time->time().minute());
        }
        QString ip, device, keyword, area, url, referrer;
        bool online = false;
        {
            Statement lookup(m_db, "select b,e,h,f,g,t from WbFk where d=? and MC=? and MI=? limit 1");
            lookup.bind(select.text(2)).bind(userid).bind(mi);
            if (lookup.next()) {
                online = true;
                ip = lookup.text(0);
                device = lookup.text(1).trimmed();
                keyword = lookup.text(2);
                area = lookup.text(3);
                url = lookup.text(4);
                referrer = lookup.text(5);
            }
        }
        JsonObjectText object;
        object.add("khid", select.utf8(0)).add("chatid", select.utf8(1)).add("khbh", select.utf8(2));
        object.add("zj", select.utf8(3)).add("kfnewss", select.utf8(4)).add("khname", select.utf8(5));
        object.add("dlsj", shortTime);
        if (forSync)
            object.add("lgdlsj", arrival);
        object.add("ip", ip).add("keyword", keyword).add("area", area).add("lailu", referrer).add("url", url);
        if (forSync)
            object.add("shebei", online && !device.isEmpty() ? device.left(1) : QStringLiteral("0"));
        list << object.text();
    }
    return list.join(QLatin1Char(','));
}

QString VisitorStore::SelWbTalker(const JsonValue& data) {
    return attemptStep([&] { return listVisitors(data, false); }, QString());
}

std::optional<QString> VisitorStore::AllWbTalker(const JsonValue& data) {
    return attemptStep([&]() -> std::optional<QString> { return listVisitors(data, true); }, std::optional<QString>());
}

QString VisitorStore::SelXTalker(const JsonValue& data, const QString&) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userid = m.text("Wxuserid");
            const QVariant mi = m.number("Iid");
            const PageWindow page = PageWindow::of(m.whole("num"), m.whole("pgsize"));
            Statement select(m_db, "select a,b,c from WbTalker where j=1 and MC=? and MI=? "
                                   "order by WbFk_q desc,WbFk_a desc,a desc limit ? offset ?");
            select.bind(userid).bind(mi).bind(page.limit).bind(page.offset);
            QStringList list;
            while (select.next()) {
                Statement lookup(m_db, "select a,b,c,d,e,f,g,h,j,k,o,p,q from WbFk where d=? and MC=? and MI=? "
                                       "limit 1");
                lookup.bind(select.text(2)).bind(userid).bind(mi);
                if (!lookup.next())
                    continue; // a marked visitor without an online record is left out
                static const char* const keys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "j", "k", "o", "p", "q"};
                JsonObjectText object;
                for (int i = 0; i < 13; ++i)
                    object.add(keys[i], lookup.utf8(i));
                object.add("r", select.utf8(1)).add("s", select.utf8(0));
                list << object.text();
            }
            return list.join(QLatin1Char(','));
        },
        QString());
}

QString VisitorStore::QPFK(const JsonValue& data, const QString& KhList) {
    Q_UNUSED(data);
    if (KhList.isEmpty())
        return QString();
    return attemptStep(
        [&] {
            const JsonValue list = requiredArray(parseObject(KhList), "datalist");
            for (qsizetype i = 0; i < list.length(); ++i) {
                // Every member, the user and agent included, comes from the element.
                const RequestMembers record = RequestMembers::element(list.at(i), JsonValue(), {});
                require(!AddWbTalker(record).isEmpty());
            }
            return QString();
        },
        QString());
}

QString VisitorStore::syncFromServer(const JsonValue& data) {
    const QString replyText = m_hooks ? m_hooks->GetTalkerInfo(m_db, data) : QString();
    if (replyText.isEmpty())
        return QString();
    const JsonValue reply = parseObject(replyText);
    const RequestMembers m(data);

    require(DelWbTalker(data));
    const JsonValue talkers = requiredArray(reply, "TalkerList");
    for (qsizetype i = 0; i < talkers.length(); ++i)
        require(!AddWbTalker(RequestMembers::element(talkers.at(i), data, {"Wxuserid", "Iid"})).isEmpty());

    VisitorChatStore chats(m_db);
    const JsonValue conversations = requiredArray(reply, "Chatslist");
    for (qsizetype i = 0; i < conversations.length(); ++i)
        require(!chats.InTb(RequestMembers::element(conversations.at(i), data, {"Wxuserid", "Iid"})).isEmpty());

    OnlineVisitorStore online(m_db);
    require(online.DelWbFk(data));
    const JsonValue visitors = requiredArray(reply, "datalist");
    for (qsizetype i = 0; i < visitors.length(); ++i)
        online.AddWbFk(RequestMembers::element(visitors.at(i), data, {"Wxuserid", "Iid"}));

    const auto visitorList = AllWbTalker(data);
    require(visitorList.has_value());

    CallRecordStore calls(m_db);
    require(calls.DelTel(m.text("Wxuserid"), m.text("Iid")));
    const JsonValue callList = requiredArray(reply, "Tellist");
    for (qsizetype i = 0; i < callList.length(); ++i)
        require(!calls.AddTel(RequestMembers::element(callList.at(i), data, {"Wxuserid", "Iid"})).isEmpty());
    const auto callObjects = calls.AllTel(data);
    require(callObjects.has_value());

    if (!visitorList->isEmpty() && !callObjects->isEmpty())
        return *visitorList + QLatin1Char(',') + *callObjects;
    return visitorList->isEmpty() ? *callObjects : *visitorList;
}

QString VisitorStore::TBFK(const JsonValue& data) {
    return attemptStep([&] { return syncFromServer(data); }, QString());
}

} // namespace movari
