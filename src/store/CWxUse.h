#pragma once

#include "core/JsonReader.h"
#include "store/JsonObjectText.h"

#include <QHash>
#include <QString>

#include <utility>

namespace movari {

class Database;
class RemoteHooks;
class Statement;

// Followers of the agent's WeChat official accounts (table WxMyFenSi):
// requests "VBWxUse" of the console and the follower work of the WeChat
// synchronisation. A failing step is skipped and the operation goes on, except
// in UpdateDhtimeState, which ends at its failure.
class CWxUse {
public:
    explicit CWxUse(Database& db, RemoteHooks* hooks = nullptr);

    QString Actions(const QString& act, const JsonValue& data, const QString& context);

    // Stores a follower (userid, n, openid, Iid and the profile members):
    // "1" when added, "0" when stored already (left unchanged), empty text
    // when the follower could not be looked up or stored.
    QString AddWxUse(const JsonValue& data);
    QString DelWxUse(const JsonValue& data);
    // Refreshes one follower's profile from the public platform ("Gedit").
    QString GeditWxUse(const JsonValue& data);
    QString SelWxUse(const JsonValue& data);
    QString LimitSel(const JsonValue& data);
    QString UpdateTypes(const JsonValue& data);
    QString GetFsInfo(const JsonValue& data);
    QString UpdateKf(const JsonValue& data);
    QString UpdateBk(const JsonValue& data, const QString& remark);

    // Latest-message time (Wxaddtime) of a follower, who follows again.
    void UpdateDhtime(const JsonValue& data);
    // Latest-message time and the unread mark; false when it failed.
    bool UpdateDhtimeState(const JsonValue& data);
    // Clears the unread marks of all followers of the account (Wxuserid, Wxn, Iid).
    void UpdateLMsgState(const JsonValue& data);
    // Marks stored followers missing from OpenidList (comma-separated) as no
    // longer following and present ones as following again; returns the ids
    // of the list that are not stored yet, in list order, comma-separated.
    QString GetNewOpenid(const QString& userid, const QString& n, const QString& OpenidList, const QString& Iid);

private:
    JsonObjectText followerObject(const Statement& row, const QString& fgname, bool withMsgState) const;
    QString subscriptionDate(const QString& subscribeTime) const;
    QString accountName(const QString& fn, const QString& userid);
    QString profileFromReply(const QString& reply, const JsonValue& data) const;
    QString placeholderProfile(const JsonValue& data, const QString& nickname) const;
    QString pagedFollowers(const JsonValue& data);

    Database& m_db;
    RemoteHooks* m_hooks;
    QHash<QString, QString> m_accountNames; // account names read during one list
    std::pair<QString, QString> m_lastAccount;
    QString m_lastAccountName;
};

} // namespace movari
