#pragma once

#include "core/JsonReader.h"

#include <QString>

namespace movari {

class Database;
class RemoteHooks;

// WeChat messages (table WxMyChats), one row per follower and calendar day
// whose content collects the day's messages. Requests "VBWxChats" of the
// console; storeSyncedMessages for the unread-message synchronisation; lastConversation for the
// bridge's last-message form. An operation ends at its first failing step and
// then gives empty text.
class WeChatMessageStore {
public:
    explicit WeChatMessageStore(Database& db, RemoteHooks* hooks = nullptr);

    QString run(const QString& action, const JsonValue& data, const QString& context);

    // Appends context to the follower's row of the day of Wxaddtime; with
    // isload "1" also the follower's latest-message time and the read mark.
    QString addMessage(const JsonValue& data, const QString& context);
    QString deleteMessages(const JsonValue& data);
    QString listMessages(const JsonValue& data);
    // Replaces the content of the day of weidutime with context ("TB").
    QString replaceDayMessages(const JsonValue& data, const QString& context);
    // The same for the synchronisation; false when a step failed.
    bool storeSyncedMessages(const JsonValue& data, const QString& context);
    // The content of the follower's latest day, or empty text.
    QString lastConversation(const QString& userId, const QString& accountKey, const QString& openid,
                             const QString& agentId);

private:
    enum class DayMode { Append, Replace };
    void storeDay(const JsonValue& data, const QString& timeMember, const QString& content, DayMode mode);

    Database& m_db;
    RemoteHooks* m_hooks;
};

} // namespace movari
