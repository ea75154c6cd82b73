#pragma once

#include <QString>

namespace movari {

class Database;
class JsonValue;

// The server calls that the record classes make while they work. The remote
// services implement them; the record classes take an optional pointer and,
// without one, behave as if the server had given no reply.
//
// Every method may run on a worker thread; `db` is the open connection of that
// thread (the one the calling record class works on), to be used for the
// lookups and token writes the call needs. None of them may throw.
//
// - followerProfile(db, token, request): one follower's profile (request's
//   `openid`) from the WeChat public platform: HTTPS GET of the configured
//   WeChat API host with "/cgi-bin/user/info?access_token=" + token +
//   "&openid=" + openid + "&lang=zh_CN" (query values percent-encoded). When
//   the platform refuses the token as expired or invalid, a new token is
//   fetched from the relay server for the request's `n`, `Wxuserid` and `Iid`,
//   stored as `FWxCode` of the account of `userid` and `n`, and the profile is
//   asked for once more. Returns the last reply text unchanged (empty when
//   there is no reply) and what happened to the token.
// - markRead(db, request): tells the relay server ("GYdWx") that the messages of
//   the request's follower (`Wxuserid`, `Iid`, `Wxopenid`, `Wxn`) were read.
//   The reply is ignored.
// - visitorInfo(db, request): the visitor-info request ("GetTalkerInfo") for
//   the request's `Wxuserid` and `Iid`. Returns the reply text (JSON with the
//   arrays TalkerList, Chatslist, datalist, Tellist), or empty text when the
//   request fails.
class RemoteHooks {
public:
    struct ProfileReply {
        enum class Token {
            Accepted,      // the first reply is the answer
            RenewalFailed, // the token was refused and no new one came: reply is the refusal
            Renewed,       // reply is the answer to the second request, made with the new token
        };
        QString reply;
        Token token = Token::Accepted;
    };

    virtual ~RemoteHooks() = default;

    virtual ProfileReply followerProfile(Database& db, const QString& token, const JsonValue& request) = 0;
    virtual void markRead(Database& db, const JsonValue& request) = 0;
    virtual QString visitorInfo(Database& db, const JsonValue& request) = 0;
};

} // namespace movari
