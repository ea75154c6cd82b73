#include "store/OfficialAccountStore.h"

#include "store/Database.h"
#include "store/JsonObjectText.h"
#include "store/RequestMembers.h"
#include "store/Statement.h"
#include "store/StoreError.h"

#include <QStringList>

namespace movari {

namespace {

// A comma-separated list of numbers as a JSON array for json_each; throws
// when an item is not a number (the list statement is refused).
QString numberListJson(const QString& list) {
    QStringList items;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QVariant value = RequestMembers::toNumber(item);
        items << value.toString();
    }
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

OfficialAccountStore::OfficialAccountStore(Database& db, RemoteHooks*) : m_db(db) {}

QString OfficialAccountStore::Actions(const QString& act, const JsonValue& data, const QString&) {
    return Actions(act, data);
}

QString OfficialAccountStore::Actions(const QString& act, const JsonValue& data) {
    const RequestMembers m(data);
    if (act == QLatin1String("add")) {
        AddWxMyFg(data);
        return QString();
    }
    if (act == QLatin1String("del")) {
        // The request's Wxn stands in the place of the service user id.
        return attemptStep([&] { return DelWxMyFg(m.text("Id"), m.text("Wxn"), m.text("Iid")); }, QString());
    }
    if (act == QLatin1String("selall"))
        return SelWxMyFg(data);
    if (act == QLatin1String("GetToken"))
        return attemptStep([&] { return GetToken(m.text("Wxuserid"), m.text("Wxn"), m.text("Iid")); }, QString());
    return QString();
}

bool OfficialAccountStore::AddWxMyFg(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep(
        [&] {
            const QString userid = m.text("Wxuserid");
            const QString n = m.text("Wxn");
            const QVariant mi = m.number("MI");
            Statement count(m_db, "select count(*) from WxMyFg where Fuserid=? and Fn=? and MI=?");
            const qint64 stored = count.bind(userid).bind(n).bind(mi).scalar();
            if (stored == 0) {
                Statement insert(m_db, "insert into WxMyFg(Fid,Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret,"
                                       "FMVServer,FWxZh,MI) values(?,?,?,?,?,'','',?,?,?)");
                insert.bind(m.number("Wxid")).bind(userid).bind(n).bind(m.text("Wxstyle_name")).bind(m.text("WxCode"));
                insert.bind(m.text("WxServer")).bind(m.text("WxZh")).bind(mi).run();
            } else {
                Statement update(m_db, "update WxMyFg set Fstyle_name=?,FWxCode=?,FWxAppId='',FWxAppSecret='',"
                                       "FMVServer=?,FWxZh=? where Fuserid=? and Fn=? and MI=?");
                update.bind(m.text("Wxstyle_name")).bind(m.text("WxCode")).bind(m.text("WxServer"));
                update.bind(m.text("WxZh")).bind(userid).bind(n).bind(mi).run();
            }
            return true;
        },
        false);
}

QString OfficialAccountStore::DelWxMyFg(const QString& Id, const QString& Fuserid, const QString& MI) {
    return attemptStep(
        [&] {
            const QString keep = numberListJson(Id);
            const QVariant mi = RequestMembers::toNumber(MI);
            QStringList gone;
            {
                Statement select(m_db, "select Fid,Fn from WxMyFg where Fid not in(select value from json_each(?)) "
                                       "and Fuserid=? and MI=?");
                select.bind(keep).bind(Fuserid).bind(mi);
                while (select.next())
                    gone << select.text(1);
            }
            for (const QString& fn : gone) {
                Statement followers(m_db, "delete from WxMyFenSi where FSBgFg=? and FSuserid=? and MI=?");
                followers.bind(fn).bind(Fuserid).bind(mi).run();
                Statement chats(m_db, "delete from WxMyChats where BgFg=? and userid=? and MI=?");
                chats.bind(fn).bind(Fuserid).bind(mi).run();
            }
            Statement accounts(m_db, "delete from WxMyFg where Fid not in(select value from json_each(?)) "
                                     "and Fuserid=? and MI=?");
            accounts.bind(keep).bind(Fuserid).bind(mi).run();
            return QStringLiteral("0");
        },
        QString());
}

QString OfficialAccountStore::selectAccounts(const QString& userid, const QString& n, const QString& Iid) {
    const QVariant mi = RequestMembers::toNumber(Iid);
    Statement select(m_db, "select Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret from WxMyFg "
                           "where Fuserid=? and Fn=? and MI=?");
    select.bind(userid).bind(n).bind(mi);
    QStringList list;
    while (select.next()) {
        JsonObjectText object;
        object.add("userid", select.utf8(0)).add("n", select.utf8(1)).add("style_name", select.utf8(2));
        object.add("WxCode", select.utf8(3)).add("WxAppId", select.utf8(4)).add("WxAppSecret", select.utf8(5));
        list << object.text();
    }
    return list.join(QLatin1Char(','));
}

QString OfficialAccountStore::SelWxMyFg(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep([&] { return selectAccounts(m.text("Wxuserid"), m.text("n"), m.text("Iid")); }, QString());
}

QString OfficialAccountStore::SelWxMyFglimt(const JsonValue& data) {
    const RequestMembers m(data);
    return attemptStep([&] { return selectAccounts(m.text("userid"), m.text("n"), m.text("Iid")); }, QString());
}

QString OfficialAccountStore::GetToken(const QString& userid, const QString& n, const QString& Iid) {
    return attemptStep(
        [&] {
            Statement select(m_db, "select FWxCode from WxMyFg where Fuserid=? and Fn=? and MI=? limit 1");
            select.bind(userid).bind(n).bind(RequestMembers::toNumber(Iid));
            return select.next() ? select.text(0) : QString();
        },
        QString());
}

} // namespace movari
