/*
 * Keeps the visitor list in WbTalker for one user (MC) and agent (MI). Column j is set to 1 by
 * markEnded and markEndedExcept and to 0 by markInConversation and addConversationVisitor. WbFk_q
 * and WbFk_a hold the online record's sort key and id. Console action words dispatch through
 * visitorActions; other stores call the bool and optional helpers directly. Listing joins each
 * WbTalker row to a WbFk row whose d equals the visitor number c, and emits comma-joined JSON
 * object text. syncFromServer replaces local visitors, conversations, online visitors and call
 * records from a reply, and the first failing step ends it with empty text.
 */
#include "store/VisitorStore.h"

#include "core/TextEscape.h"
#include "store/ActionTable.h"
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

// The action words of "VBWbTalker" and the operation each runs.
const ActionEntry<VisitorStore> visitorActions[] = {
    {QLatin1String("add"),
     [](VisitorStore& store, const JsonValue& data, const QString&) { return store.addVisitor(data); }},
    {QLatin1String("FkGridTsGedit"),
     [](VisitorStore& store, const JsonValue& data, const QString&) { return store.markInConversation(data); }},
    {QLatin1String("sel"),
     [](VisitorStore& store, const JsonValue& data, const QString&) { return store.listVisitors(data); }},
    {QLatin1String("TBFK"),
     [](VisitorStore& store, const JsonValue& data, const QString&) { return store.syncVisitors(data); }},
    {QLatin1String("QPFK"), [](VisitorStore& store, const JsonValue& data,
                               const QString& context) { return store.storeVisitorList(data, context); }},
    {QLatin1String("SelXTalker"), [](VisitorStore& store, const JsonValue& data,
                                     const QString& context) { return store.listEndedVisitors(data, context); }},
};

} // namespace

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
    // Text that fails to parse and text that parses to a non-object both throw the same error.
    if (!parsed || !parsed->isObject())
        throw StoreError(QStringLiteral("not an object"));
    return *parsed;
}

// Turns a helper's false or empty answer into a StoreError, so the surrounding attemptStep stops
// the whole sequence at that step.
void require(bool ok) {
    if (!ok)
        throw StoreError(QStringLiteral("step failed"));
}

} // namespace

// m_hooks may be null; syncFromServer then answers empty text without touching any table.
VisitorStore::VisitorStore(Database& db, RemoteHooks* hooks) : m_db(db), m_hooks(hooks) {}

QString VisitorStore::run(const QString& action, const JsonValue& data, const QString& context) {
    return runAction(visitorActions, *this, action, data, context);
}

QString VisitorStore::addVisitor(const JsonValue& data) {
    return addVisitor(RequestMembers(data));
}

QString VisitorStore::addVisitor(const RequestMembers& m) {
    return attemptStep(
        [&] {
            const QVariant a = m.number("a");
            const QString userId = m.text("Wxuserid");
            const QVariant agentNumber = m.number("Iid");
            // A visitor is identified here by a, not by c, so two rows with the same number c but
            // different a are both kept.
            Statement count(m_db, "select count(*) from WbTalker where a=? and MC=? and MI=?");
            // An existing row answers "0" and a new row answers "1". Only a failure gives empty
            // text, which is all that storeVisitorList and syncFromServer test for.
            if (count.bind(a).bind(userId).bind(agentNumber).scalar() != 0)
                return QStringLiteral("0");
            Statement insert(m_db, "insert into WbTalker(a,b,c,d,e,f,g,MI,MC) values(?,?,?,?,?,?,?,?,?)");
            insert.bind(a).bind(m.number("b")).bind(m.text("c")).bind(m.text("d")).bind(m.number("e"));
            // The column list puts MI before MC, so agentNumber is bound before userId here, the
            // reverse of the where clauses.
            insert.bind(m.text("f")).bind(m.dateTime("g")).bind(agentNumber).bind(userId).run();
            return QStringLiteral("1");
        },
        QString());
}

QString VisitorStore::markInConversation(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            Statement update(m_db, "update WbTalker set j=0 where c=? and MC=? and MI=?");
            // khbh carries the visitor number and is matched against c.
            update.bind(m.text("khbh")).bind(m.text("Wxuserid")).bind(m.number("Iid")).run();
            return QStringLiteral("0");
        },
        QString());
}

bool VisitorStore::addConversationVisitor(const QString& a, const QString& b, const QString& number,
                                          const QString& onlineSortKey, const QString& onlineRecordId,
                                          const QString& userId, const QString& agentId) {
    return attemptStep(
        [&] {
            const QVariant agentNumber = RequestMembers::toNumber(agentId);
            Statement count(m_db, "select count(*) from WbTalker where c=? and MC=? and MI=?");
            // This path matches on c, unlike addVisitor. A new row gets j from its column default
            // 0, and an existing row is reset to j=0 while its WbFk_q and WbFk_a are kept.
            if (count.bind(number).bind(userId).bind(agentNumber).scalar() == 0) {
                Statement insert(m_db, "insert into WbTalker(a,b,c,WbFk_q,WbFk_a,MI,MC) values(?,?,?,?,?,?,?)");
                insert.bind(RequestMembers::toNumber(a))
                    .bind(RequestMembers::toNumber(b))
                    .bind(number)
                    .bind(onlineSortKey);
                insert.bind(RequestMembers::toNumber(onlineRecordId)).bind(agentNumber).bind(userId).run();
            } else {
                Statement update(m_db, "update WbTalker set j=0 where c=? and MC=? and MI=?");
                update.bind(number).bind(userId).bind(agentNumber).run();
            }
            return true;
        },
        false);
}

bool VisitorStore::markEnded(const QString& visitorNumber, const QString& userId, const QString& agentId) {
    return attemptStep(
        [&] {
            Statement update(m_db, "update WbTalker set j=1 where c=? and MC=? and MI=?");
            update.bind(visitorNumber).bind(userId).bind(RequestMembers::toNumber(agentId)).run();
            return true;
        },
        false);
}

bool VisitorStore::markEndedExcept(const QStringList& visitorNumber, const QString& userId, const QString& agentId) {
    return attemptStep(
        [&] {
            // The numbers are passed as one JSON array text, for example two numbers give a
            // two-element array. json_each expands it, so one bound parameter covers any count. An
            // empty list gives "[]", and every visitor of the user and agent is then marked ended.
            QStringList items;
            for (const QString& number : visitorNumber)
                items << jsonQuoted(number);
            // A null c is in no list, as with "not in" over the stored numbers.
            Statement update(m_db, "update WbTalker set j=1 where c not in(select value from json_each(?)) "
                                   "and MC=? and MI=?");
            update.bind(QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']')).bind(userId);
            update.bind(RequestMembers::toNumber(agentId)).run();
            return true;
        },
        false);
}

std::optional<qint64> VisitorStore::visitorCount(const QString& visitorNumber, const QString& userId,
                                                 const QString& agentId) {
    // An empty optional means failure and stays distinct from a real count of 0.
    return attemptStep(
        [&]() -> std::optional<qint64> {
            Statement count(m_db, "select count(*) from WbTalker where c=? and MC=? and MI=?");
            return count.bind(visitorNumber).bind(userId).bind(RequestMembers::toNumber(agentId)).scalar();
        },
        std::optional<qint64>());
}

bool VisitorStore::setOnlineRecord(const QString& onlineSortKey, const QString& onlineRecordId,
                                   const QString& visitorNumber, const QString& agentId, const QString& userId) {
    return attemptStep(
        [&] {
            // Updates every row with this visitor number, user and agent, and reports true even
            // when no row matched.
            Statement update(m_db, "update WbTalker set WbFk_q=?,WbFk_a=? where c=? and MC=? and MI=?");
            update.bind(onlineSortKey).bind(RequestMembers::toNumber(onlineRecordId)).bind(visitorNumber).bind(userId);
            update.bind(RequestMembers::toNumber(agentId)).run();
            return true;
        },
        false);
}

bool VisitorStore::deleteVisitorsWithoutOnlineRecord(const QString& userId, const QString& agentId) {
    return attemptStep(
        [&] {
            // addVisitor never sets WbFk_a, so its rows hold the default 0 and are removed here
            // along with any row whose record id converted to 0.
            Statement remove(m_db, "delete from WbTalker where WbFk_a=0 and MC=? and MI=?");
            remove.bind(userId).bind(RequestMembers::toNumber(agentId)).run();
            return true;
        },
        false);
}

bool VisitorStore::deleteVisitors(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            Statement remove(m_db, "delete from WbTalker where MC=? and MI=?");
            remove.bind(m.text("Wxuserid")).bind(m.number("Iid")).run();
            return true;
        },
        false);
}

// Throws instead of catching, so listVisitors and allVisitors can each pick their own failure
// value. Rows come newest arrival (g) first, with a descending a breaking ties, in the window
// PageWindow computes from num and pgsize.
QString VisitorStore::readVisitors(const JsonValue& data, bool forSync) {
    const RequestMembers m(data);
    const QString userId = m.text("Wxuserid");
    const QVariant agentNumber = m.number("Iid");
    const PageWindow page = PageWindow::of(m.whole("num"), m.whole("pgsize"));
    Statement select(m_db, "select a,b,c,d,e,f,g from WbTalker where MC=? and MI=? order by g desc,a desc "
                           "limit ? offset ?");
    select.bind(userId).bind(agentNumber).bind(page.limit).bind(page.offset);
    QStringList list;
    while (select.next()) {
        // An empty arrival leaves dlsj empty. A non-empty arrival that does not parse throws and
        // ends the whole list, not just this row.
        const QString arrival = select.text(6).trimmed();
        QString shortTime;
        if (!arrival.isEmpty()) {
            const auto time = DateTimeText::parse(arrival);
            if (!time)
                throw StoreError(QStringLiteral("arrival time is not a date-time"));
            // The hour and minute are not zero-padded, so 09:05 becomes "&nbsp;(9:5)".
            shortTime = QStringLiteral("&nbsp;(%1:%2)").arg(time->time().hour()).arg(time->time().minute());
        }
        QString ip, device, keyword, area, url, referrer;
        bool online = false;
        {
            // One lookup runs per listed row. When no WbFk row matches, the visitor is treated as
            // offline and the six fields stay empty.
            Statement lookup(m_db, "select b,e,h,f,g,t from WbFk where d=? and MC=? and MI=? limit 1");
            lookup.bind(select.text(2)).bind(userId).bind(agentNumber);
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
        // The utf8 views stay valid only until select steps again, and object.text() is taken
        // before the loop's next step.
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
    // Objects are joined with commas and no brackets, so the result can be spliced into a larger
    // array, as syncFromServer does.
    return list.join(QLatin1Char(','));
}

QString VisitorStore::listVisitors(const JsonValue& data) {
    return attemptStep([&] { return readVisitors(data, false); }, QString());
}

std::optional<QString> VisitorStore::allVisitors(const JsonValue& data) {
    // An empty optional marks failure, so a failed read is not mistaken for an empty list of
    // visitors.
    return attemptStep([&]() -> std::optional<QString> { return readVisitors(data, true); }, std::optional<QString>());
}

QString VisitorStore::listEndedVisitors(const JsonValue& data, const QString&) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userId = m.text("Wxuserid");
            const QVariant agentNumber = m.number("Iid");
            const PageWindow page = PageWindow::of(m.whole("num"), m.whole("pgsize"));
            // Only ended visitors (j=1) are listed, ordered by online sort key, then online record
            // id, then a, all descending.
            Statement select(m_db, "select a,b,c from WbTalker where j=1 and MC=? and MI=? "
                                   "order by WbFk_q desc,WbFk_a desc,a desc limit ? offset ?");
            select.bind(userId).bind(agentNumber).bind(page.limit).bind(page.offset);
            QStringList list;
            while (select.next()) {
                Statement lookup(m_db, "select a,b,c,d,e,f,g,h,j,k,o,p,q from WbFk where d=? and MC=? and MI=? "
                                       "limit 1");
                lookup.bind(select.text(2)).bind(userId).bind(agentNumber);
                // Skipped rows still count toward the page window, so a page can hold fewer
                // objects than pgsize.
                if (!lookup.next())
                    continue; // a marked visitor without an online record is left out
                static const char* const keys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "j", "k", "o", "p", "q"};
                JsonObjectText object;
                // 13 is the length of keys and the number of columns in the lookup, and all three
                // must stay equal.
                for (int i = 0; i < 13; ++i)
                    object.add(keys[i], lookup.utf8(i));
                // r and s take WbTalker's b and a, added after the WbFk columns.
                object.add("r", select.utf8(1)).add("s", select.utf8(0));
                list << object.text();
            }
            return list.join(QLatin1Char(','));
        },
        QString());
}

QString VisitorStore::storeVisitorList(const JsonValue& data, const QString& visitorList) {
    Q_UNUSED(data);
    // visitorList is the request's context text. Empty context answers empty text with no change,
    // and data is ignored.
    if (visitorList.isEmpty())
        return QString();
    return attemptStep(
        [&] {
            const JsonValue list = requiredArray(parseObject(visitorList), "datalist");
            for (qsizetype i = 0; i < list.length(); ++i) {
                // Every member, the user and agent included, comes from the element.
                const RequestMembers record = RequestMembers::element(list.at(i), JsonValue(), {});
                // The loop stops at the first element addVisitor fails on, and the rows stored
                // before it remain.
                require(!addVisitor(record).isEmpty());
            }
            return QString();
        },
        QString());
}

QString VisitorStore::syncFromServer(const JsonValue& data) {
    // With no hooks or an empty reply, the sync answers empty text and nothing is deleted.
    const QString replyText = m_hooks ? m_hooks->visitorInfo(m_db, data) : QString();
    if (replyText.isEmpty())
        return QString();
    const JsonValue reply = parseObject(replyText);
    const RequestMembers m(data);

    // Each table's local rows are removed before that table's array is read from the reply. If an
    // array is missing, the tables cleared before it stay cleared, apart from any rollback done by
    // the caller.
    require(deleteVisitors(data));
    const JsonValue talkers = requiredArray(reply, "TalkerList");
    for (qsizetype i = 0; i < talkers.length(); ++i)
        require(!addVisitor(RequestMembers::element(talkers.at(i), data, {"Wxuserid", "Iid"})).isEmpty());

    VisitorChatStore chats(m_db);
    const JsonValue conversations = requiredArray(reply, "Chatslist");
    for (qsizetype i = 0; i < conversations.length(); ++i)
        require(!chats.storeSyncedConversation(RequestMembers::element(conversations.at(i), data, {"Wxuserid", "Iid"}))
                     .isEmpty());

    OnlineVisitorStore online(m_db);
    require(online.deleteOnlineVisitors(data));
    const JsonValue visitors = requiredArray(reply, "datalist");
    for (qsizetype i = 0; i < visitors.length(); ++i)
        online.addOnlineVisitor(RequestMembers::element(visitors.at(i), data, {"Wxuserid", "Iid"}));

    // Read only after the online visitors are stored, because readVisitors fills ip, device and
    // the other fields from WbFk.
    const auto visitorList = allVisitors(data);
    require(visitorList.has_value());

    CallRecordStore calls(m_db);
    require(calls.deleteCallRecords(m.text("Wxuserid"), m.text("Iid")));
    const JsonValue callList = requiredArray(reply, "Tellist");
    for (qsizetype i = 0; i < callList.length(); ++i)
        require(!calls.addCallRecord(RequestMembers::element(callList.at(i), data, {"Wxuserid", "Iid"})).isEmpty());
    const auto callObjects = calls.callRecords(data);
    require(callObjects.has_value());

    // A comma is added only when both parts have text. Visitors with no call records give just the
    // visitor objects, and both parts empty give empty text.
    if (!visitorList->isEmpty() && !callObjects->isEmpty())
        return *visitorList + QLatin1Char(',') + *callObjects;
    return visitorList->isEmpty() ? *callObjects : *visitorList;
}

QString VisitorStore::syncVisitors(const JsonValue& data) {
    // Any throw from parseObject, requiredArray or require inside the sync becomes empty text
    // here.
    return attemptStep([&] { return syncFromServer(data); }, QString());
}

} // namespace movari
