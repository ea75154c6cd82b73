/*
 * Maps each record Tname to a function that builds a new store on the given database and runs that
 * store's dispatcher. Lookup is a linear scan of a fixed table of six entries. Both run and
 * lastMessage catch every exception, log it and answer empty text, so callers see one form of
 * failure. callsServer is a separate hard-coded list of the actions that may reach a server;
 * ScriptBridge uses it to send those requests to a worker instead of the window's thread.
 */
#include "console/RecordTargets.h"

#include "console/BridgeLog.h"
#include "store/FollowerStore.h"
#include "store/OfficialAccountStore.h"
#include "store/OnlineVisitorStore.h"
#include "store/VisitorChatStore.h"
#include "store/VisitorStore.h"
#include "store/WeChatMessageStore.h"

#include <exception>

namespace movari {

namespace {

using RunRecordClass = QString (*)(Database&, RemoteHooks*, const QString& action, const JsonValue& data,
                                   const QString& context);

// tname is compared as an exact, case-sensitive match; run is a captureless lambda turned into a
// plain function pointer.
struct RecordTarget {
    QLatin1String tname;
    RunRecordClass run;
};

// The bridge's Tname of each record class.
const RecordTarget recordTargets[] = {
    {QLatin1String("VBWxUse"),
     [](Database& db, RemoteHooks* hooks, const QString& action, const JsonValue& data, const QString& context) {
         // Each entry builds a new store on every call, so no store state carries over from one
         // request to the next.
         return FollowerStore(db, hooks).run(action, data, context);
     }},
    {QLatin1String("VBWxChats"),
     [](Database& db, RemoteHooks* hooks, const QString& action, const JsonValue& data, const QString& context) {
         return WeChatMessageStore(db, hooks).run(action, data, context);
     }},
    {QLatin1String("VBWxMyFg"), [](Database& db, RemoteHooks* hooks, const QString& action, const JsonValue& data,
                                   const QString&) { return OfficialAccountStore(db, hooks).run(action, data); }},
    {QLatin1String("VBWbFk"),
     [](Database& db, RemoteHooks* hooks, const QString& action, const JsonValue& data, const QString& context) {
         return OnlineVisitorStore(db, hooks).run(action, data, context);
     }},
    {QLatin1String("VBWbTalker"),
     [](Database& db, RemoteHooks* hooks, const QString& action, const JsonValue& data, const QString& context) {
         return VisitorStore(db, hooks).run(action, data, context);
     }},
    {QLatin1String("VBFkChats"),
     [](Database& db, RemoteHooks* hooks, const QString& action, const JsonValue& data, const QString& context) {
         return VisitorChatStore(db, hooks).run(action, data, context);
     }},
};

// The first entry whose name matches wins; an unknown or empty name gives nullptr.
const RecordTarget* findTarget(const QString& tname) {
    for (const RecordTarget& target : recordTargets) {
        if (tname == target.tname)
            return &target;
    }
    return nullptr;
}

} // namespace

bool RecordTargets::isRecordTarget(const QString& tname) {
    return findTarget(tname) != nullptr;
}

// For VBWxChats, "add" counts only when data's isload text is exactly "1"; an absent isload gives
// an empty optional, which compares unequal. VBWxMyFg and VBFkChats never count, whatever the
// action.
bool RecordTargets::callsServer(const QString& tname, const QString& action, const JsonValue& data) {
    if (tname == QLatin1String("VBWxUse"))
        return action == QLatin1String("Gedit");
    if (tname == QLatin1String("VBWxChats"))
        return action == QLatin1String("add") && data.text(QStringLiteral("isload")) == QLatin1String("1");
    if (tname == QLatin1String("VBWbTalker") || tname == QLatin1String("VBWbFk"))
        return action == QLatin1String("TBFK");
    return false;
}

QString RecordTargets::run(Database& db, RemoteHooks* hooks, const QString& tname, const QString& action,
                           const JsonValue& data, const QString& context) {
    const RecordTarget* target = findTarget(tname);
    // An unknown Tname answers empty without logging, the same as a failed class.
    if (!target)
        return QString();
    // The classes handle their own failures; anything that still escapes is a
    // failed target, which answers empty.
    try {
        return target->run(db, hooks, action, data, context);
    } catch (const std::exception& error) {
        qCWarning(lcBridge, "%s %s failed: %s", qUtf8Printable(tname), qUtf8Printable(action), error.what());
    } catch (...) {
        qCWarning(lcBridge, "%s %s failed with an unknown exception", qUtf8Printable(tname), qUtf8Printable(action));
    }
    return QString();
}

// The stores here are built without remote hooks. Example: fields "VBWxChats","a","b","c","d","e"
// call lastConversation(b, d, e, c), and for VBFkChats the same fields give (e, b, c). Field 1 is
// read by neither, and five or fewer fields answer empty.
QString RecordTargets::lastMessage(Database& db, const QStringList& fields) {
    const QString kind = fields.value(0);
    try {
        if (kind == QLatin1String("VBWxChats") && fields.size() > 5)
            return WeChatMessageStore(db).lastConversation(fields[2], fields[4], fields[5], fields[3]);
        if (kind == QLatin1String("VBFkChats") && fields.size() > 5)
            return VisitorChatStore(db).lastConversation(fields[5], fields[2], fields[3]);
    } catch (const std::exception& error) {
        qCWarning(lcBridge, "last message of %s failed: %s", qUtf8Printable(kind), error.what());
    } catch (...) {
        qCWarning(lcBridge, "last message of %s failed with an unknown exception", qUtf8Printable(kind));
    }
    return QString();
}

} // namespace movari
