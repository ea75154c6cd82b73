#pragma once

#include "standins/ScriptedReplies.h"
#include "standins/StandinHttp.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace movari::standins {

// A stand-in for the WeChat public-platform API: follower lists (at most
// 10,000 ids per page, continued with next_openid), batch profiles (at most
// 100 ids), one profile, and media upload. Accounts are known by their
// official account id; each has one valid access token at a time, issued by
// issueToken (the relay stand-in asks for one on every token request).
// Thread-safe: the server thread answers while a test or demo configures it.
class WeChatStandin {
public:
    static constexpr int PageSize = 10000;
    static constexpr int BatchLimit = 100;

    // Endpoints, as ScriptedReplies keys.
    static inline const QString UserGet = QStringLiteral("user/get");
    static inline const QString BatchGet = QStringLiteral("user/info/batchget");
    static inline const QString UserInfo = QStringLiteral("user/info");
    static inline const QString MediaUpload = QStringLiteral("media/upload");

    // Creates the account when missing and makes `token` its valid token.
    void setToken(const QString& account, const QString& token);
    // A fresh token for the account; earlier ones turn invalid (40001).
    QString issueToken(const QString& account);
    QString currentToken(const QString& account) const;
    // The account's current token reads as expired (42001) until the next issueToken.
    void expireToken(const QString& account);

    // Followers "<prefix>1" ... "<prefix>count" with generated profiles, appended.
    void addFollowers(const QString& account, int count, const QString& prefix);
    void addFollower(const QString& account, const QString& openid, const QString& nickname);
    void removeFollower(const QString& account, const QString& openid);
    QStringList followers(const QString& account) const;

    void script(const QString& endpoint, const StandinReply& reply, int times = 1);

    // Counts per endpoint of the requests answered, and the largest batch asked for.
    int count(const QString& endpoint) const;
    int largestBatch() const;
    // Bodies of the media uploads received.
    QList<QByteArray> uploads() const;

    // Answers one request; a path that is no endpoint of this stand-in gives 404.
    StandinReply handle(const RecordedRequest& request);

private:
    struct Account {
        QString token;
        bool expired = false;
        QStringList openids;
        QHash<QString, qsizetype> index; // openid -> position in openids
        QHash<QString, QString> nicknames;
    };

    // Account of a valid token; otherwise the error reply in `error`.
    Account* accountFor(const QString& token, StandinReply& error);
    QByteArray profileJson(const Account& account, const QString& openid) const;
    StandinReply userGet(const RecordedRequest& request);
    StandinReply batchGet(const RecordedRequest& request);
    StandinReply userInfo(const RecordedRequest& request);
    StandinReply mediaUpload(const RecordedRequest& request);

    mutable QMutex m_mutex;
    QHash<QString, Account> m_accounts;
    QHash<QString, QString> m_tokenOwner; // every token ever issued -> account
    ScriptedReplies m_scripted;
    QHash<QString, int> m_counts;
    int m_largestBatch = 0;
    int m_issued = 0;
    QList<QByteArray> m_uploads;
};

} // namespace movari::standins
