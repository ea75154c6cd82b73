#pragma once

#include "core/JsonReader.h"

#include <QString>

namespace movari {

class Database;
class RemoteHooks;

// WeChat official accounts of a service user (table WxMyFg): stored and pruned
// by the account synchronisation, tokens read by the follower refresh and the
// media upload, and the "VBWxMyFg" requests of the console. An operation ends
// at its first failing step and then gives empty text.
class OfficialAccountStore {
public:
    // The accounts need no server; the pointer is taken for a uniform construction.
    explicit OfficialAccountStore(Database& db, RemoteHooks* hooks = nullptr);

    QString run(const QString& action, const JsonValue& data);
    // The bridge's common form; this class takes no context.
    QString run(const QString& action, const JsonValue& data, const QString& context);

    // Inserts the account record (Wxid, Wxuserid, Wxn, Wxstyle_name, WxCode,
    // WxServer, WxZh, MI) or updates the stored one; false when a step failed.
    bool storeAccount(const JsonValue& data);
    // Removes the accounts of (userId, agentId) whose Fid is not in the
    // comma-separated keptIds, with their followers and messages. "0", or
    // empty text on failure (an empty list deletes nothing and fails).
    QString pruneAccounts(const QString& keptIds, const QString& userId, const QString& agentId);
    // Account objects of (Wxuserid, n, Iid) / (userid, n, Iid).
    QString listAccounts(const JsonValue& data);
    QString listUserAccounts(const JsonValue& data);
    // The stored access token of the account, or empty text.
    QString officialAccountToken(const QString& userId, const QString& accountKey, const QString& agentId);

private:
    QString selectAccounts(const QString& userId, const QString& accountKey, const QString& agentId);

    Database& m_db;
};

} // namespace movari
