#pragma once

#include "core/JsonReader.h"

#include <QString>

#include <optional>

namespace movari {

class Database;
class RemoteHooks;
class RequestMembers;

// Web visitors on the site (table WbFk): requests "VBWbFk" of the console and
// the online-visitor part of the visitor synchronisation. A failing step is
// skipped and the operation goes on, except in deleteOnlineVisitors, which ends at its
// failure.
class OnlineVisitorStore {
public:
    explicit OnlineVisitorStore(Database& db, RemoteHooks* hooks = nullptr);

    QString run(const QString& action, const JsonValue& data, const QString& context);

    // "1" when the record (a to t, Wxuserid, Iid) was stored, "0" when its id
    // was stored already, empty text when it could not be stored.
    QString addOnlineVisitor(const JsonValue& data);
    QString addOnlineVisitor(const RequestMembers& record);
    bool deleteOnlineVisitors(const JsonValue& data);
    // Updates the visitors' states from the console's visitor list (context).
    QString updateOnlineVisitors(const JsonValue& data, const QString& visitorList);
    QString listOnlineVisitors(const JsonValue& data);
    QString syncVisitors(const JsonValue& data);
    QString storeVisitorList(const JsonValue& data, const QString& visitorList);
    // The listing of syncVisitors (no state filter).
    QString allOnlineVisitors(const JsonValue& data);

private:
    QString listActive(const JsonValue& data, bool withStateFilter);

    Database& m_db;
    RemoteHooks* m_hooks;
};

} // namespace movari
