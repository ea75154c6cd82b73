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
// skipped and the operation goes on, except in DelWbFk, which ends at its
// failure.
class OnlineVisitorStore {
public:
    explicit OnlineVisitorStore(Database& db, RemoteHooks* hooks = nullptr);

    QString Actions(const QString& act, const JsonValue& data, const QString& context);

    // "1" when the record (a to t, Wxuserid, Iid) was stored, "0" when its id
    // was stored already, empty text when it could not be stored.
    QString AddWbFk(const JsonValue& data);
    QString AddWbFk(const RequestMembers& record);
    bool DelWbFk(const JsonValue& data);
    // Updates the visitors' states from the console's visitor list (context).
    QString GeditWbFk(const JsonValue& data, const QString& KhList);
    QString SelWbFk(const JsonValue& data);
    QString TBFK(const JsonValue& data);
    QString QPFK(const JsonValue& data, const QString& KhList);
    // The listing of TBFK (no state filter).
    QString AllWbFk(const JsonValue& data);

private:
    QString listActive(const JsonValue& data, bool withStateFilter);

    Database& m_db;
    RemoteHooks* m_hooks;
};

} // namespace movari
