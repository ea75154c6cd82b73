#pragma once

#include "standins/ScriptedReplies.h"
#include "standins/StandinHttp.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <cstdint>

namespace movari::standins {

class WeChatStandin;

// A stand-in for the service's relay server: "/Wx_info.ashx" (GetToken with
// plain values; GetWdWxChats scrambled), "/m/WxJk.ashx" (MyFg, GetPcWxFs,
// GYdWx) and "/FkInfo.ashx" (GetTalkerInfo). Scrambled values are recognised by
// comparing them with the XorHex form of the known user ids and command words.
// Thread-safe.
class RelayStandin {
public:
    struct Account {
        QString id;    // Fid
        QString n;     // official account id
        QString fname; // display name
        QString wxZh;  // WeChat account name
    };
    struct Unread {
        QString n;
        QString openid;
        QString dhtime;
        QString weidutxt;
        QString weidutime;
    };

    RelayStandin(std::uint8_t key, const QString& tokenCode);

    // Tokens handed out by GetToken and MyFg come from this stand-in (a fresh
    // one per GetToken); without it GetToken answers with no token.
    void setWeChat(WeChatStandin* weChat);
    // The relay address put into the "dm" member of the account list.
    void setBaseUrl(const QString& base);

    void addUser(const QString& userid);
    void addAccount(const QString& userid, const Account& account);
    void addUnread(const QString& userid, const Unread& unread);
    // The reply of GetTalkerInfo for the user (default: four empty lists).
    void setTalkerInfo(const QString& userid, const QByteArray& json);

    void script(const QString& command, const StandinReply& reply, int times = 1);
    int count(const QString& command) const;
    // (openid, official account) of every read mark received, in order.
    QList<QPair<QString, QString>> readMarks() const;
    // The "d" value of the last GetTalkerInfo request.
    QString lastTalkerIds() const;

    StandinReply handle(const RecordedRequest& request);

private:
    QString commandOf(const RecordedRequest& request) const;
    QString userOf(const RecordedRequest& request) const;
    StandinReply getToken(const RecordedRequest& request);
    StandinReply myFg(const QString& userid) const;
    StandinReply unreadList(const QString& userid) const;

    const std::uint8_t m_key;
    const QString m_tokenCode;
    WeChatStandin* m_weChat = nullptr;
    QString m_base;
    mutable QMutex m_mutex;
    QHash<QString, QString> m_users; // XorHex(userid) -> userid
    QHash<QString, QList<Account>> m_accounts;
    QHash<QString, QList<Unread>> m_unread;
    QHash<QString, QByteArray> m_talkerInfo;
    ScriptedReplies m_scripted;
    QHash<QString, int> m_counts;
    QList<QPair<QString, QString>> m_readMarks;
    QString m_lastTalkerIds;
};

} // namespace movari::standins
