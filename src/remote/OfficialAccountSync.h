#pragma once

#include "core/JsonReader.h"
#include "core/ServiceConfig.h"

#include <QString>
#include <QStringList>

namespace movari {

class Database;
class HttpClient;

// WeChat synchronisation, one step per console request ("VBTongBu"): the
// official-account list from the relay ("TongBu"), the accounts ready for
// follower synchronisation ("TBuWxUse"), the followers of one account from the
// public platform followed by the unread messages from the relay
// ("TBNOpenid"), and the unread list handed to the console ("GetWdWxChats").
class OfficialAccountSync {
public:
    OfficialAccountSync(Database& db, const ServiceConfig& config, HttpClient& http);

    // `request` is the whole bridge request; its member JData (object-literal
    // text) holds the step's values.
    QString run(const QString& action, const JsonValue& request);

    QString syncAccounts(const JsonValue& data);
    QString accountsToSync(const JsonValue& data);
    QString syncFollowers(const JsonValue& data);
    QString unreadMessageList(const JsonValue& data);
    // Unread followers and their messages of one account.
    void syncUnread(const QString& userId, const QString& accountKey, const QString& agentId);

    void renewToken(const QString& accountKey, const QString& userId, const QString& agentId);
    QString renewRequestToken(const JsonValue& request);

    // Requests made by the last syncFollowers, for measurements.
    struct Counters {
        int listPages = 0;
        int profileBatches = 0;
        int newFollowers = 0;
    };
    const Counters& counters() const { return m_counters; }

private:
    enum class Listing { Complete, Skipped, Failed };
    // Reads every page of the follower list into `ids`. Failed sets `error`
    // to the platform's code; Skipped is 48001 or an incomplete listing.
    Listing readFollowerList(const QString& token, QStringList& ids, QString& error);

    Database& m_db;
    ServiceConfig m_config;
    HttpClient& m_http;
    Counters m_counters;
};

} // namespace movari
