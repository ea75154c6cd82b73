/*
 * Maps the console's account action words to operations on the WxMyFg table and runs them through
 * prepared statements. Each operation reads its request members with RequestMembers, whose
 * conversions throw on absent or non-numeric values. It wraps its statements in attemptStep, so
 * such a throw ends the operation with the given fallback. storeAccount inserts or updates by
 * (Fuserid, Fn, MI). pruneAccounts deletes the accounts outside a kept id list with their follower
 * and chat rows. selectAccounts and officialAccountToken read rows back as object text or the
 * stored FWxCode.
 */
#include "store/OfficialAccountStore.h"

#include "store/ActionTable.h"
#include "store/Database.h"
#include "store/JsonObjectText.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

#include <QStringList>

namespace movari {

namespace {

// The action words of "VBWxMyFg" and the operation each runs.
const ActionEntry<OfficialAccountStore> accountActions[] = {
    {QLatin1String("add"),
     [](OfficialAccountStore& store, const JsonValue& data, const QString&) {
         // The bool result is dropped: the add action always answers empty text, whether the
         // account was stored or not.
         store.storeAccount(data);
         return QString();
     }},
    // The request's Wxn stands in the place of the service user id.
    {QLatin1String("del"),
     [](OfficialAccountStore& store, const JsonValue& data, const QString&) {
         const RequestMembers m(data);
         // The members are read inside the step, so an absent Id, Wxn or Iid also ends in empty
         // text.
         return attemptStep([&] { return store.pruneAccounts(m.text("Id"), m.text("Wxn"), m.text("Iid")); }, QString());
     }},
    {QLatin1String("selall"),
     [](OfficialAccountStore& store, const JsonValue& data, const QString&) { return store.listAccounts(data); }},
    {QLatin1String("GetToken"),
     [](OfficialAccountStore& store, const JsonValue& data, const QString&) {
         const RequestMembers m(data);
         // Wxuserid, Wxn and Iid are read inside the step, so an absent member gives empty text,
         // the same as a missing row.
         return attemptStep(
             [&] { return store.officialAccountToken(m.text("Wxuserid"), m.text("Wxn"), m.text("Iid")); }, QString());
     }},
};

} // namespace

namespace {

// A comma-separated list of numbers as a JSON array for json_each; throws
// when an item is not a number (the list statement is refused).
QString numberListJson(const QString& list) {
    // Each item goes through toNumber, which trims it, so "3, 5" gives [3,5]; an empty list splits
    // into one empty item and throws.
    QStringList items;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QVariant value = RequestMembers::toNumber(item);
        // A whole item prints as its integer and a decimal as the text of its double, so "2.50"
        // prints as 2.5.
        items << value.toString();
    }
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

OfficialAccountStore::OfficialAccountStore(Database& db, RemoteHooks*) : m_db(db) {}

// The context argument is dropped, so both overloads dispatch the same way.
QString OfficialAccountStore::run(const QString& action, const JsonValue& data, const QString&) {
    return run(action, data);
}

QString OfficialAccountStore::run(const QString& action, const JsonValue& data) {
    return runAction(accountActions, *this, action, data, QString());
}

bool OfficialAccountStore::storeAccount(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userId = m.text("Wxuserid");
            const QString accountKey = m.text("Wxn");
            const QVariant agentNumber = m.number("MI");
            // The (Fuserid, Fn, MI) triple decides between insert and update; Wxid is read only
            // when no row matches.
            Statement count(m_db, "select count(*) from WxMyFg where Fuserid=? and Fn=? and MI=?");
            const qint64 stored = count.bind(userId).bind(accountKey).bind(agentNumber).scalar();
            if (stored == 0) {
                // The two empty-text literals fill FWxAppId and FWxAppSecret, so the binds below
                // follow the remaining eight placeholders in order.
                Statement insert(m_db, "insert into WxMyFg(Fid,Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret,"
                                       "FMVServer,FWxZh,MI) values(?,?,?,?,?,'','',?,?,?)");
                insert.bind(m.number("Wxid"))
                    .bind(userId)
                    .bind(accountKey)
                    .bind(m.text("Wxstyle_name"))
                    .bind(m.text("WxCode"));
                insert.bind(m.text("WxServer")).bind(m.text("WxZh")).bind(agentNumber).run();
            } else {
                // An update also clears FWxAppId and FWxAppSecret and leaves Fid alone, so a
                // changed Wxid is not written.
                Statement update(m_db, "update WxMyFg set Fstyle_name=?,FWxCode=?,FWxAppId='',FWxAppSecret='',"
                                       "FMVServer=?,FWxZh=? where Fuserid=? and Fn=? and MI=?");
                update.bind(m.text("Wxstyle_name")).bind(m.text("WxCode")).bind(m.text("WxServer"));
                update.bind(m.text("WxZh")).bind(userId).bind(accountKey).bind(agentNumber).run();
            }
            return true;
        },
        false);
}

QString OfficialAccountStore::pruneAccounts(const QString& keptIds, const QString& userId, const QString& agentId) {
    return attemptStep(
        [&] {
            // Converted first: a non-numeric kept id or Iid throws before any row is touched.
            const QString keep = numberListJson(keptIds);
            const QVariant agentNumber = RequestMembers::toNumber(agentId);
            QStringList gone;
            {
                Statement select(m_db, "select Fid,Fn from WxMyFg where Fid not in(select value from json_each(?)) "
                                       "and Fuserid=? and MI=?");
                select.bind(keep).bind(userId).bind(agentNumber);
                while (select.next())
                    gone << select.text(1);
            }
            // Followers and chats are keyed by the account's Fn, so they are removed by the keys
            // collected above, because the account rows are deleted afterwards.
            for (const QString& accountKey : gone) {
                Statement followers(m_db, "delete from WxMyFenSi where FSBgFg=? and FSuserid=? and MI=?");
                followers.bind(accountKey).bind(userId).bind(agentNumber).run();
                Statement chats(m_db, "delete from WxMyChats where BgFg=? and userid=? and MI=?");
                chats.bind(accountKey).bind(userId).bind(agentNumber).run();
            }
            // Uses the same condition as the select above, with the same three values bound.
            Statement accounts(m_db, "delete from WxMyFg where Fid not in(select value from json_each(?)) "
                                     "and Fuserid=? and MI=?");
            accounts.bind(keep).bind(userId).bind(agentNumber).run();
            return QStringLiteral("0");
        },
        QString());
}

// Has no attemptStep of its own; listAccounts and listUserAccounts wrap it, so a non-numeric Iid
// ends there in empty text.
QString OfficialAccountStore::selectAccounts(const QString& userId, const QString& accountKey, const QString& agentId) {
    const QVariant agentNumber = RequestMembers::toNumber(agentId);
    Statement select(m_db, "select Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret from WxMyFg "
                           "where Fuserid=? and Fn=? and MI=?");
    select.bind(userId).bind(accountKey).bind(agentNumber);
    QStringList list;
    while (select.next()) {
        JsonObjectText object;
        object.add("userid", select.utf8(0)).add("n", select.utf8(1)).add("style_name", select.utf8(2));
        object.add("WxCode", select.utf8(3)).add("WxAppId", select.utf8(4)).add("WxAppSecret", select.utf8(5));
        list << object.text();
    }
    // The object texts are joined by commas without brackets, as {..},{..}; no matching row gives
    // empty text.
    return list.join(QLatin1Char(','));
}

QString OfficialAccountStore::listAccounts(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep([&] { return selectAccounts(m.text("Wxuserid"), m.text("n"), m.text("Iid")); }, QString());
}

QString OfficialAccountStore::listUserAccounts(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep([&] { return selectAccounts(m.text("userid"), m.text("n"), m.text("Iid")); }, QString());
}

QString OfficialAccountStore::officialAccountToken(const QString& userId, const QString& accountKey,
                                                   const QString& agentId) {
    return attemptStep(
        [&] {
            Statement select(m_db, "select FWxCode from WxMyFg where Fuserid=? and Fn=? and MI=? limit 1");
            select.bind(userId).bind(accountKey).bind(RequestMembers::toNumber(agentId));
            // limit 1 together with a single next() takes the first matching row's FWxCode; no row
            // gives empty text.
            return select.next() ? select.text(0) : QString();
        },
        QString());
}

} // namespace movari
