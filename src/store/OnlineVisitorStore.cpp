/*
 * Dispatches the console's visitor action words to operations on the WbFk table, keyed by MC (the
 * Wxuserid) and MI (the Iid). Visitor lists come either as context text from the console or from
 * the RemoteHooks visitor-info reply, and each is parsed into an object. Its datalist elements
 * become RequestMembers records; storeVisitorList and syncVisitors take Wxuserid and Iid for them
 * from the request. updateOnlineVisitors and syncVisitors also keep the conversation visitors of
 * VisitorStore in step with those lists, and syncVisitors the chats of VisitorChatStore. Listing
 * builds one SQL text per state filter and pages it with PageWindow.
 */
#include "store/OnlineVisitorStore.h"

#include "store/ActionTable.h"
#include "store/Database.h"
#include "store/DateTimeText.h"
#include "store/JsonListText.h"
#include "store/PageWindow.h"
#include "store/RemoteHooks.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/VisitorChatStore.h"
#include "store/VisitorStore.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace movari {

namespace {

// The action words of "VBWbFk" and the operation each runs.
const ActionEntry<OnlineVisitorStore> onlineVisitorActions[] = {
    {QLatin1String("add"),
     [](OnlineVisitorStore& store, const JsonValue& data, const QString&) { return store.addOnlineVisitor(data); }},
    {QLatin1String("Gedit"), [](OnlineVisitorStore& store, const JsonValue& data,
                                const QString& context) { return store.updateOnlineVisitors(data, context); }},
    {QLatin1String("OnlineWbFk"), [](OnlineVisitorStore&, const JsonValue&, const QString&) { return QString(); }},
    {QLatin1String("sel"),
     [](OnlineVisitorStore& store, const JsonValue& data, const QString&) { return store.listOnlineVisitors(data); }},
    {QLatin1String("TBFK"),
     [](OnlineVisitorStore& store, const JsonValue& data, const QString&) { return store.syncVisitors(data); }},
    {QLatin1String("QPFK"), [](OnlineVisitorStore& store, const JsonValue& data,
                               const QString& context) { return store.storeVisitorList(data, context); }},
};

} // namespace

namespace {

// Compared with the state member j: a row in this state counts as in conversation, any other state
// does not.
const QString InConversation = QStringLiteral("对话中");

// The whole number of a paging member; absent or not whole counts as 0.
qint64 pagingValue(const JsonValue& data, const char* name) {
    // Absent gives 0, and so does text such as "2.5" or "x" that wholeOf rejects; a num of 0 then
    // becomes a zero limit.
    const auto text = data.text(QString::fromLatin1(name));
    if (!text)
        return 0;
    return RequestMembers::wholeOf(*text).value_or(0);
}

// The console's visitor list or the server's reply as an object; nullopt when
// the text is not one.
std::optional<JsonValue> parseObject(const QString& text) {
    // An array or scalar reply is refused, the same as unparsable text.
    auto parsed = JsonReader::parse(text);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    return parsed;
}

} // namespace

OnlineVisitorStore::OnlineVisitorStore(Database& db, RemoteHooks* hooks) : m_db(db), m_hooks(hooks) {}

QString OnlineVisitorStore::run(const QString& action, const JsonValue& data, const QString& context) {
    // Only Gedit and QPFK use the context, as the console's visitor list.
    return runAction(onlineVisitorActions, *this, action, data, context);
}

QString OnlineVisitorStore::addOnlineVisitor(const JsonValue& data) {
    return addOnlineVisitor(RequestMembers(data));
}

QString OnlineVisitorStore::addOnlineVisitor(const RequestMembers& m) {
    // When the count fails the insert is tried all the same.
    bool stored = false;
    skipOnFailure([&] {
        Statement count(m_db, "select count(*) from WbFk where MC=? and MI=? and a=?");
        // A visitor is identified by (MC, MI, a); a match makes the add a no-op that returns "0".
        stored = count.bind(m.text("Wxuserid")).bind(m.number("Iid")).bind(m.number("a")).scalar() != 0;
    });
    if (stored)
        return QStringLiteral("0");
    return attemptStep(
        [&] {
            // c is written as a number, kept as its text.
            const QString agent = m.number("c").toString();
            Statement insert(m_db, "insert into WbFk(a,b,c,d,e,f,g,h,j,k,o,p,q,r,s,t,MC,MI) "
                                   "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            insert.bind(m.number("a")).bind(m.text("b")).bind(agent).bind(m.text("d")).bind(m.text("e"));
            insert.bind(m.text("f")).bind(m.text("g")).bind(m.text("h")).bind(m.text("j")).bind(m.text("k"));
            // An empty p is stored as null through dateTime; a malformed one throws and the insert
            // fails.
            insert.bind(m.text("o")).bind(m.dateTime("p")).bind(m.text("q")).bind(m.number("r"));
            insert.bind(m.number("s")).bind(m.text("t")).bind(m.text("Wxuserid")).bind(m.number("Iid")).run();
            return QStringLiteral("1");
        },
        QString());
}

bool OnlineVisitorStore::deleteOnlineVisitors(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            // Removes every online visitor of the user and agent; syncVisitors runs this before it
            // adds the reply's datalist again.
            Statement remove(m_db, "delete from WbFk where MC=? and MI=?");
            remove.bind(m.text("Wxuserid")).bind(m.number("Iid")).run();
            return true;
        },
        false);
}

QString OnlineVisitorStore::storeVisitorList(const JsonValue& data, const QString& visitorList) {
    // Empty, unparsable or non-object context leaves the table as it is.
    if (visitorList.isEmpty())
        return QString();
    const auto list = parseObject(visitorList);
    if (!list)
        return QString();
    const JsonValue visitors = list->member(QStringLiteral("datalist"));
    // Each element is added on its own: a failure in one leaves the others stored, and an id that
    // is already stored returns "0" and changes nothing.
    for (qsizetype i = 0; i < visitors.length() && visitors.isArray(); ++i)
        addOnlineVisitor(RequestMembers::element(visitors.at(i), data, {"Wxuserid", "Iid"}));
    return QString();
}

QString OnlineVisitorStore::updateOnlineVisitors(const JsonValue& data, const QString& visitorList) {
    if (visitorList.isEmpty())
        return QString();
    const auto list = parseObject(visitorList);
    if (!list)
        return QString();
    const RequestMembers m(data);
    // Read with lookup, so an absent Wxuserid or Iid becomes empty text here instead of throwing;
    // the update below still uses text() and number() inside skipOnFailure.
    const QString userId = m.lookup(QStringLiteral("Wxuserid")).value_or(QString());
    const QString agentId = m.lookup(QStringLiteral("Iid")).value_or(QString());
    const auto ownId = m.lookup(QStringLiteral("IM"));
    VisitorStore talkers(m_db);
    QStringList numbers;
    bool anyNumber = false;

    const JsonValue visitors = list->member(QStringLiteral("datalist"));
    for (qsizetype i = 0; visitors.isArray() && i < visitors.length(); ++i) {
        // No overrides: every member is read from the element, and an absent one reads as empty
        // text.
        const RequestMembers x = RequestMembers::element(visitors.at(i), data, {});
        const QString number = x.text("d");
        const QString state = x.text("j");
        const QString agent = x.text("o");
        skipOnFailure([&] {
            // c and o both take the element's o; a failing update is skipped, and the conversation
            // bookkeeping below still runs.
            Statement update(m_db, "update WbFk set j=?,c=?,o=?,g=? where d=? and MC=? and MI=?");
            update.bind(state).bind(agent).bind(agent).bind(x.text("g")).bind(number);
            update.bind(m.text("Wxuserid")).bind(m.number("Iid")).run();
        });
        // Without IM the test fails and the step it guards runs, as everywhere in this class.
        if ((!ownId || agent == *ownId) && state == InConversation)
            talkers.addConversationVisitor(x.text("s"), x.text("r"), number, x.text("q"), x.text("a"), userId, agentId);
        // A count without a value reads as 0, so no markEnded call is made for that visitor.
        const qint64 count = talkers.visitorCount(number, userId, agentId).value_or(0);
        if (count > 0 && state != InConversation)
            talkers.markEnded(number, userId, agentId);
        // Every listed number, whatever its state, is passed to markEndedExcept below.
        numbers << number;
        anyNumber = true;
    }
    // An empty or missing datalist calls no markEndedExcept at all.
    if (anyNumber)
        talkers.markEndedExcept(numbers, userId, agentId);
    return QString();
}

QString OnlineVisitorStore::listActive(const JsonValue& data, bool withStateFilter) {
    const RequestMembers m(data);
    // Active: the latest activity lies less than tm seconds back.
    const QVariant seconds = m.number("tm");
    // Wall-clock arithmetic on the local time's fields, as the stored times are
    // wall-clock texts: no time-zone conversion (each costs a look at the zone
    // file, a system call, per list).
    const QDateTime now = m_db.now();
    // Reuses now's date and time fields labelled UTC, so addMSecs shifts the wall-clock value with
    // no zone rule; tm=300 at 12:00:00 gives the threshold 11:55:00.
    const QDateTime wallClock(now.date(), now.time(), Qt::UTC);
    // A page may send any number: keep the span within a few centuries so the
    // conversion to whole milliseconds stays defined.
    constexpr double MaxSpanMs = 1e13;
    const double spanMs = seconds.toDouble() * 1000.0;
    // NaN becomes 0; 1e13 ms is about 317 years, and a negative tm puts the threshold in the
    // future.
    const double boundedMs = std::isnan(spanMs) ? 0.0 : std::clamp(spanMs, -MaxSpanMs, MaxSpanMs);
    const QString threshold = DateTimeText::format(wallClock.addMSecs(-qint64(boundedMs)));

    enum class Filter { None, Mine, Others, Idle } filter = Filter::None;
    QString ownId;
    if (withStateFilter) {
        const QString types = m.lookup(QStringLiteral("types")).value_or(QString());
        const auto own = m.lookup(QStringLiteral("I"));
        if (types == QLatin1String("3"))
            filter = Filter::Idle;
        else if (own && types == QLatin1String("0"))
            filter = Filter::Mine;
        else if (own && types == QLatin1String("2"))
            filter = Filter::Others;
        ownId = own.value_or(QString());
    }
    // The appended clauses keep the placeholder order that the binds below follow: threshold, MC,
    // MI, the state, the own id, limit, offset.
    std::string sql = "select a,b,c,d,e,f,g,h,j,k,o,p,q,r,s from WbFk where p>? and MC=? and MI=?";
    if (filter == Filter::Mine)
        sql += " and j=? and c=?";
    else if (filter == Filter::Others)
        sql += " and j=? and c<>?";
    else if (filter == Filter::Idle)
        sql += " and j<>?";
    sql += " order by q desc,a desc limit ? offset ?";

    // num is the page size and pgsize the page number: num 20 with pgsize 3 gives limit 20 and
    // offset 40.
    const PageWindow page = PageWindow::of(pagingValue(data, "num"), pagingValue(data, "pgsize"));
    Statement select(m_db, sql);
    select.bind(threshold).bind(m.text("Wxuserid")).bind(m.number("Iid"));
    // Every filter binds the state first; only Mine and Others then compare c with ownId.
    if (filter != Filter::None)
        select.bind(InConversation);
    if (filter == Filter::Mine || filter == Filter::Others)
        select.bind(ownId);
    select.bind(page.limit).bind(page.offset);

    // The visitor object: each column under its own name, in column order.
    JsonListText list;
    while (select.next()) {
        list.beginObject();
        list.add("a", select.utf8(0));
        list.add("b", select.utf8(1));
        list.add("c", select.utf8(2));
        list.add("d", select.utf8(3));
        list.add("e", select.utf8(4));
        list.add("f", select.utf8(5));
        list.add("g", select.utf8(6));
        list.add("h", select.utf8(7));
        list.add("j", select.utf8(8));
        list.add("k", select.utf8(9));
        list.add("o", select.utf8(10));
        list.add("p", select.utf8(11));
        list.add("q", select.utf8(12));
        list.add("r", select.utf8(13));
        list.add("s", select.utf8(14));
        list.endObject();
    }
    return list.text();
}

QString OnlineVisitorStore::listOnlineVisitors(const JsonValue& data) {
    // A throw inside listActive, such as a non-numeric tm or Iid or a negative num, yields empty
    // text.
    return attemptStep([&] { return listActive(data, true); }, QString());
}

QString OnlineVisitorStore::allOnlineVisitors(const JsonValue& data) {
    return attemptStep([&] { return listActive(data, false); }, QString());
}

QString OnlineVisitorStore::syncVisitors(const JsonValue& data) {
    // Without hooks the sync acts as if the server gave no reply and changes nothing.
    const QString replyText = m_hooks ? m_hooks->visitorInfo(m_db, data) : QString();
    if (replyText.isEmpty())
        return QString();
    // A reply that does not parse changes nothing, like no reply.
    const auto reply = parseObject(replyText);
    if (!reply)
        return QString();
    const RequestMembers m(data);
    const QString userId = m.lookup(QStringLiteral("Wxuserid")).value_or(QString());
    const QString agentId = m.lookup(QStringLiteral("Iid")).value_or(QString());
    // Runs handle on each element of the named reply array, with Wxuserid and Iid taken from the
    // request; a missing or non-array member runs nothing.
    auto each = [&](const char* name, auto&& handle) {
        const JsonValue array = reply->member(QString::fromLatin1(name));
        for (qsizetype i = 0; array.isArray() && i < array.length(); ++i)
            handle(RequestMembers::element(array.at(i), data, {"Wxuserid", "Iid"}));
    };

    VisitorStore talkers(m_db);
    // Each delete call comes before the add loop of the same kind of record, so that set is
    // rebuilt from the reply.
    talkers.deleteVisitors(data);
    each("TalkerList", [&](const RequestMembers& record) { talkers.addVisitor(record); });
    VisitorChatStore chats(m_db);
    each("Chatslist", [&](const RequestMembers& record) { chats.storeSyncedConversation(record); });
    deleteOnlineVisitors(data);
    each("datalist", [&](const RequestMembers& record) {
        addOnlineVisitor(record);
        // The cleanup below works on the online records set here, so it has to follow this loop.
        talkers.setOnlineRecord(record.text("q"), record.text("a"), record.text("d"), agentId, userId);
    });
    // Conversation visitors that received no online record go.
    talkers.deleteVisitorsWithoutOnlineRecord(userId, agentId);
    // Answers with the unfiltered listing of the rebuilt table, paged by the request's num and
    // pgsize.
    return allOnlineVisitors(data);
}

} // namespace movari
