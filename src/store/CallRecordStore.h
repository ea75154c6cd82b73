#pragma once

#include "core/JsonReader.h"

#include <QString>

#include <optional>

namespace movari {

class Database;
class RequestMembers;

// Call records of the agent (table WbTel), kept by the visitor
// synchronisation. Each operation ends at its first failing step.
class CallRecordStore {
public:
    explicit CallRecordStore(Database& db);

    // "1" when the record (a, b, c, d, e, Wxuserid, Iid) was added, "0" when
    // its id was stored already; empty text on failure (an empty or
    // non-numeric c or d, an absent member).
    QString addCallRecord(const JsonValue& data);
    QString addCallRecord(const RequestMembers& record);
    bool deleteCallRecords(const QString& userId, const QString& agentId);
    // Call objects of the request's Wxuserid and Iid, largest id first;
    // nullopt on failure.
    std::optional<QString> callRecords(const JsonValue& data);

private:
    Database& m_db;
};

} // namespace movari
