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
// "VBWbTalker" of the console, the visitor synchronisation TBFK, and the
// single-statement operations the online-visitor class uses. An operation
// ends at its first failing step and then gives empty text.
class VisitorStore {
public:
    explicit VisitorStore(Database& db, RemoteHooks* hooks = nullptr);

    QString Actions(const QString& act, const JsonValue& data, const QString& context);

    // "1" when added, "0" when the visitor id was stored already; empty text on failure.
    QString AddWbTalker(const JsonValue& data);
    QString AddWbTalker(const RequestMembers& record);
    QString FkGridTsGedit(const JsonValue& data);
    QString SelWbTalker(const JsonValue& data);
    QString TBFK(const JsonValue& data);
    QString QPFK(const JsonValue& data, const QString& KhList);
    QString SelXTalker(const JsonValue& data, const QString& msg);

    // For the online-visitor class; false or nullopt when the step failed.
    // Adds the conversation visitor (a, b, c, WbFk_q, WbFk_a, Wxuserid, Iid)
    // or marks the stored one current.
    bool AddWbTalkerFk(const QString& a, const QString& b, const QString& c, const QString& WbFk_q,
                       const QString& WbFk_a, const QString& userid, const QString& Iid);
    bool Gedit(const QString& khbh, const QString& userid, const QString& Iid);
    // Marks every conversation visitor whose number is not in the list.
    bool PlGedit(const QStringList& khbh, const QString& userid, const QString& Iid);
    std::optional<qint64> WbTalkerNum(const QString& khbh, const QString& userid, const QString& Iid);
    bool WbTalkerFkTb(const QString& WbFk_q, const QString& WbFk_a, const QString& khbh, const QString& Iid,
                      const QString& userid);
    bool delTalkerFkTb(const QString& userid, const QString& Iid);
    bool DelWbTalker(const JsonValue& data);
    // The listing of TBFK; nullopt on failure.
    std::optional<QString> AllWbTalker(const JsonValue& data);

private:
    QString listVisitors(const JsonValue& data, bool forSync);
    QString syncFromServer(const JsonValue& data);

    Database& m_db;
    RemoteHooks* m_hooks;
};

} // namespace movari
