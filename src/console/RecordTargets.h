#pragma once

#include "core/JsonReader.h"

#include <QString>
#include <QStringList>

namespace movari {

class Database;
class RemoteHooks;

// The record classes of the local store as bridge targets: which Tname names
// which class, which requests may wait for a server, and the last-message
// reads of the short request form.
class RecordTargets {
public:
    // True for the Tname of a record class ("VBWxUse", "VBWxChats", "VBWxMyFg",
    // "VBWbFk", "VBWbTalker", "VBFkChats").
    static bool isRecordTarget(const QString& tname);

    // True when the action may call a server through the remote hooks: the
    // follower refresh, a stored message with its read receipt, the visitor
    // synchronisations. Such requests run on a worker.
    static bool callsServer(const QString& tname, const QString& action, const JsonValue& data);

    // Runs the dispatcher (run) of a new instance of the named class. Empty text for an
    // unknown Tname or when the class fails.
    static QString run(Database& db, RemoteHooks* hooks, const QString& tname, const QString& action,
                       const JsonValue& data, const QString& context);

    // The short form's answer: fields are the request after "-" split at ",".
    // Empty text for another kind or too few fields.
    static QString lastMessage(Database& db, const QStringList& fields);
};

} // namespace movari
