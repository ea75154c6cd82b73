#pragma once

#include "core/JsonReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace movari {

class Database;
class JsonListText;
class RemoteHooks;
class Statement;

// Followers of the agent's WeChat official accounts (table WxMyFenSi):
// requests "VBWxUse" of the console and the follower work of the WeChat
// synchronisation. A failing step is skipped and the operation goes on, except
// in noteUnreadMessage, which ends at its failure.
class FollowerStore {
public:
    explicit FollowerStore(Database& db, RemoteHooks* hooks = nullptr);

    QString run(const QString& action, const JsonValue& data, const QString& context);

    // Stores a follower (userid, n, openid, Iid and the profile members):
    // "1" when added, "0" when stored already (left unchanged), empty text
    // when the follower could not be looked up or stored.
    QString addFollower(const JsonValue& data);
    QString deleteFollower(const JsonValue& data);
    // Refreshes one follower's profile from the public platform ("Gedit").
    QString refreshFollower(const JsonValue& data);
    QString searchFollowers(const JsonValue& data);
    QString followerPage(const JsonValue& data);
    QString markUnfollowed(const JsonValue& data);
    QString followerNames(const JsonValue& data);
    QString assignAgent(const JsonValue& data);
    QString setRemark(const JsonValue& data, const QString& remark);

    // Latest-message time (Wxaddtime) of a follower, who follows again.
    void noteLatestMessage(const JsonValue& data);
    // Latest-message time and the unread mark; false when it failed.
    bool noteUnreadMessage(const JsonValue& data);
    // Clears the unread marks of all followers of the account (Wxuserid, Wxn, Iid).
    void markAccountRead(const JsonValue& data);
    // Marks stored followers missing from OpenidList (comma-separated) as no
    // longer following and present ones as following again; returns the ids
    // of the list that are not stored yet, in list order, comma-separated.
    QString newOpenIds(const QString& userId, const QString& accountKey, const QString& openIds,
                       const QString& agentId);
    // newOpenIds over a complete list: stored followers missing from it are
    // marked as no longer following (FStypes 1), those present again as
    // following (FStypes 0), all in one transaction. Returns the ids of the
    // list not stored yet, in list order, each once.
    QStringList matchOpenids(const QString& userId, const QString& accountKey, const QStringList& openids,
                             const QString& agentId);

private:
    // Appends the follower object of a row read with the follower columns
    // (fn: its account key, read once for the name and the object).
    void appendFollower(JsonListText& list, const Statement& row, QByteArrayView accountKey,
                        QByteArrayView accountTitle, bool withMsgState);
    // Writes the subscription date into buffer (room for 40 bytes) and returns it.
    QByteArrayView subscriptionDate(QByteArrayView subscribeTime, char* buffer);
    // The name (FWxZh) of the account accountKey of user userId, as UTF-8.
    const QByteArray& accountName(QByteArrayView accountKey, QByteArrayView userId);
    // Forgets what one list read: account names and today's date.
    void startList();
    QString profileFromReply(const QString& reply, const JsonValue& data) const;
    QString placeholderProfile(const JsonValue& data, const QString& nickname) const;
    QString pagedFollowers(const JsonValue& data);

    Database& m_db;
    RemoteHooks* m_hooks;
    // Account names read during one list, by account key and user id; the
    // last one asked for is kept apart, as rows of one account come together.
    QHash<QByteArray, QByteArray> m_accountNames;
    bool m_hasLastAccount = false;
    QByteArray m_lastAccountKey;
    QByteArray m_lastUserId;
    QByteArray m_lastAccountName;
    QDate m_today; // read from the clock once per list, when a row needs it
};

} // namespace movari
