#include "console/RecordTargets.h"

#include "store/FollowerStore.h"
#include "store/OfficialAccountStore.h"
#include "store/OnlineVisitorStore.h"
#include "store/VisitorChatStore.h"
#include "store/VisitorStore.h"
#include "store/WeChatMessageStore.h"

namespace movari {

bool RecordTargets::isRecordTarget(const QString& tname) {
    static const QStringList names = {QStringLiteral("VBWxUse"),    QStringLiteral("VBWxChats"),
                                      QStringLiteral("VBWxMyFg"),   QStringLiteral("VBWbFk"),
                                      QStringLiteral("VBWbTalker"), QStringLiteral("VBFkChats")};
    return names.contains(tname);
}

bool RecordTargets::callsServer(const QString& tname, const QString& act, const JsonValue& data) {
    if (tname == QLatin1String("VBWxUse"))
        return act == QLatin1String("Gedit");
    if (tname == QLatin1String("VBWxChats"))
        return act == QLatin1String("add") && data.text(QStringLiteral("isload")) == QLatin1String("1");
    if (tname == QLatin1String("VBWbTalker") || tname == QLatin1String("VBWbFk"))
        return act == QLatin1String("TBFK");
    return false;
}

QString RecordTargets::run(Database& db, RemoteHooks* hooks, const QString& tname, const QString& act,
                           const JsonValue& data, const QString& context) {
    try {
        if (tname == QLatin1String("VBWxUse"))
            return FollowerStore(db, hooks).Actions(act, data, context);
        if (tname == QLatin1String("VBWxChats"))
            return WeChatMessageStore(db, hooks).Actions(act, data, context);
        if (tname == QLatin1String("VBWxMyFg"))
            return OfficialAccountStore(db, hooks).Actions(act, data);
        if (tname == QLatin1String("VBWbFk"))
            return OnlineVisitorStore(db, hooks).Actions(act, data, context);
        if (tname == QLatin1String("VBWbTalker"))
            return VisitorStore(db, hooks).Actions(act, data, context);
        if (tname == QLatin1String("VBFkChats"))
            return VisitorChatStore(db, hooks).Actions(act, data, context);
    } catch (...) {
        // The classes handle their own failures; anything that still escapes
        // is a failed target, which answers empty.
    }
    return QString();
}

QString RecordTargets::lastMessage(Database& db, const QStringList& fields) {
    const QString kind = fields.value(0);
    try {
        if (kind == QLatin1String("VBWxChats") && fields.size() > 5)
            return WeChatMessageStore(db).lastchats(fields[2], fields[4], fields[5], fields[3]);
        if (kind == QLatin1String("VBFkChats") && fields.size() > 5)
            return VisitorChatStore(db).lastchats(fields[5], fields[2], fields[3]);
    } catch (...) {
    }
    return QString();
}

} // namespace movari
