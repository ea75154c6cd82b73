#pragma once

#include "core/JsonReader.h"

#include <QString>

namespace movari {

class Database;
class RemoteHooks;

// WeChat messages (table WxMyChats), one row per follower and calendar day
// whose content collects the day's messages. Requests "VBWxChats" of the
// console; tbWxChats for the unread-message synchronisation; lastchats for the
// bridge's last-message form. An operation ends at its first failing step and
// then gives empty text.
class WeChatMessageStore {
public:
    explicit WeChatMessageStore(Database& db, RemoteHooks* hooks = nullptr);

    QString Actions(const QString& act, const JsonValue& data, const QString& context);

    // Appends context to the follower's row of the day of Wxaddtime; with
    // isload "1" also the follower's latest-message time and the read mark.
    QString AddWxChats(const JsonValue& data, const QString& context);
    QString DelWxChats(const JsonValue& data);
    QString SelWxChats(const JsonValue& data);
    // Replaces the content of the day of weidutime with context ("TB").
    QString YtbWxChats(const JsonValue& data, const QString& context);
    // The same for the synchronisation; false when a step failed.
    bool tbWxChats(const JsonValue& data, const QString& context);
    // The content of the follower's latest day, or empty text.
    QString lastchats(const QString& userid, const QString& n, const QString& openid, const QString& Iid);

private:
    enum class DayMode { Append, Replace };
    void storeDay(const JsonValue& data, const QString& timeMember, const QString& content, DayMode mode);

    Database& m_db;
    RemoteHooks* m_hooks;
};

} // namespace movari
