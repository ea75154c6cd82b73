#pragma once

#include "core/JsonReader.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace movari {

class Database;
class RemoteHooks;
class RequestMembers;

// Web visitors that are or were in conversation with the agent (table
// WbTalker), listed with details of their online records (WbFk). Requests
// "VBWbTalker" of the console, the visitor synchronisation syncVisitors, and the
// single-statement operations the online-visitor class uses. An operation
// ends at its first failing step and then gives empty text.
class VisitorStore {
public:
    explicit VisitorStore(Database& db, RemoteHooks* hooks = nullptr);

    QString run(const QString& action, const JsonValue& data, const QString& context);

    // "1" when added, "0" when the visitor id was stored already; empty text on failure.
    QString addVisitor(const JsonValue& data);
    QString addVisitor(const RequestMembers& record);
    QString markInConversation(const JsonValue& data);
    QString listVisitors(const JsonValue& data);
    QString syncVisitors(const JsonValue& data);
    QString storeVisitorList(const JsonValue& data, const QString& visitorList);
    QString listEndedVisitors(const JsonValue& data, const QString& msg);

    // For the online-visitor class; false or nullopt when the step failed.
    // Adds the conversation visitor (a, b, c, WbFk_q, WbFk_a, Wxuserid, Iid)
    // or marks the stored one current.
    bool addConversationVisitor(const QString& a, const QString& b, const QString& c, const QString& onlineSortKey,
                                const QString& onlineRecordId, const QString& userId, const QString& agentId);
    bool markEnded(const QString& visitorNumber, const QString& userId, const QString& agentId);
    // Marks every conversation visitor whose number is not in the list.
    bool markEndedExcept(const QStringList& visitorNumber, const QString& userId, const QString& agentId);
    std::optional<qint64> visitorCount(const QString& visitorNumber, const QString& userId, const QString& agentId);
    bool setOnlineRecord(const QString& onlineSortKey, const QString& onlineRecordId, const QString& visitorNumber,
                         const QString& agentId, const QString& userId);
    bool deleteVisitorsWithoutOnlineRecord(const QString& userId, const QString& agentId);
    bool deleteVisitors(const JsonValue& data);
    // The listing of syncVisitors; nullopt on failure.
    std::optional<QString> allVisitors(const JsonValue& data);

private:
    QString readVisitors(const JsonValue& data, bool forSync);
    QString syncFromServer(const JsonValue& data);

    Database& m_db;
    RemoteHooks* m_hooks;
};

} // namespace movari
