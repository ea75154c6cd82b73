/*
 * Adds, deletes and lists the agent's call records in table WbTel, where column MC holds the
 * WeChat user id and MI the agent number. Each operation runs its statements inside attemptStep,
 * and the second argument (empty text, false or nullopt) is what the caller gets when a step
 * fails.
 */
#include "store/CallRecordStore.h"

#include "store/Database.h"
#include "store/JsonObjectText.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

#include <QStringList>

namespace movari {

CallRecordStore::CallRecordStore(Database& db) : m_db(db) {}

QString CallRecordStore::addCallRecord(const JsonValue& data) {
    return addCallRecord(RequestMembers(data));
}

QString CallRecordStore::addCallRecord(const RequestMembers& m) {
    return attemptStep(
        [&] {
            const QVariant a = m.number("a");
            const QString userId = m.text("Wxuserid");
            const QVariant agentNumber = m.number("Iid");
            // A record counts as stored only when a, MC and MI all match, so the same id under
            // another user or agent is added again; a match returns "0" and leaves the stored row
            // as it is.
            Statement count(m_db, "select count(*) from WbTel where a=? and MC=? and MI=?");
            if (count.bind(a).bind(userId).bind(agentNumber).scalar() != 0)
                return QStringLiteral("0");
            // The seven values are bound in column-list order: a to e from the request, then
            // Wxuserid into MC and Iid into MI.
            Statement insert(m_db, "insert into WbTel(a,b,c,d,e,MC,MI) values(?,?,?,?,?,?,?)");
            insert.bind(a).bind(m.text("b")).bind(m.number("c")).bind(m.number("d")).bind(m.text("e"));
            insert.bind(userId).bind(agentNumber).run();
            return QStringLiteral("1");
        },
        QString());
}

bool CallRecordStore::deleteCallRecords(const QString& userId, const QString& agentId) {
    return attemptStep(
        [&] {
            Statement remove(m_db, "delete from WbTel where MC=? and MI=?");
            // agentId arrives as text and is converted, as addCallRecord binds Iid as a number
            // into MI.
            remove.bind(userId).bind(RequestMembers::toNumber(agentId)).run();
            return true;
        },
        false);
}

std::optional<QString> CallRecordStore::callRecords(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&]() -> std::optional<QString> {
            // Largest id first, matching the order the header promises.
            Statement select(m_db, "select a,b,c,d,e from WbTel where MC=? and MI=? order by a desc");
            select.bind(m.text("Wxuserid")).bind(m.number("Iid"));
            QStringList list;
            while (select.next()) {
                JsonObjectText object;
                object.add("a", select.utf8(0)).add("b", select.utf8(1)).add("c", select.utf8(2));
                object.add("d", select.utf8(3)).add("e", select.utf8(4));
                list << object.text();
            }
            // Objects are joined by commas without brackets; no rows gives empty text, which is
            // distinct from the nullopt that means failure.
            return list.join(QLatin1Char(','));
        },
        std::optional<QString>());
}

} // namespace movari
