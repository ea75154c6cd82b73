#pragma once

#include "core/JsonReader.h"

#include <QString>

namespace movari {

class Database;
class RemoteHooks;
class RequestMembers;

// Conversations with web visitors (table WbFkChats), one row per visitor and
// calendar day. Requests "VBFkChats" of the console; storeSyncedConversation for the visitor
// synchronisation; lastConversation for the bridge's last-message form. An operation
// ends at its first failing step and then gives empty text.
class VisitorChatStore {
public:
    explicit VisitorChatStore(Database& db, RemoteHooks* hooks = nullptr);

    QString run(const QString& action, const JsonValue& data, const QString& context);

    // Appends context to the visitor's row of the day of `h`, creating it.
    QString appendConversation(const JsonValue& data, const QString& context);
    // Removes every conversation of the request's Wxuserid and Iid.
    QString deleteConversations(const JsonValue& data);
    // Replaces the day's conversation with context, creating the row.
    QString replaceConversation(const JsonValue& data, const QString& context);
    // Stores a conversation of the visitor-info server (a to h); "0", or empty
    // text on failure.
    QString storeSyncedConversation(const JsonValue& data);
    QString storeSyncedConversation(const RequestMembers& record);
    // The latest conversation text of a visitor, or empty text.
    QString lastConversation(const QString& visitorNumber, const QString& userId, const QString& agentId);

private:
    enum class DayMode { Append, History, Sync };
    QString storeDay(const RequestMembers& m, const QString& content, DayMode mode);

    Database& m_db;
};

} // namespace movari
