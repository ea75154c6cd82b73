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
// - WxKhinfo(db, token, openid): one follower's profile from the WeChat public
//   platform: HTTPS GET of the configured WeChat API host with
//   "/cgi-bin/user/info?access_token=" + token + "&openid=" + openid +
//   "&lang=zh_CN" (query values percent-encoded). Returns the reply text
//   unchanged, or empty text when there is no reply.
// - BkUpdateToken(db, request): fetches a new access token for the request's
//   `n`, `Wxuserid` and `Iid` from the relay server ("GetToken") and, when one
//   comes back, stores it as `FWxCode` of the account of `userid` and `n`.
//   Returns the new token, or empty text.
// - YdWx(db, request): tells the relay server ("GYdWx") that the messages of
//   the request's follower (`Wxuserid`, `Iid`, `Wxopenid`, `Wxn`) were read.
//   The reply is ignored.
// - GetTalkerInfo(db, request): the visitor-info request ("GetTalkerInfo") for
//   the request's `Wxuserid` and `Iid`. Returns the reply text (JSON with the
//   arrays TalkerList, Chatslist, datalist, Tellist), or empty text when the
//   request fails.
class RemoteHooks {
public:
    virtual ~RemoteHooks() = default;

    virtual QString WxKhinfo(Database& db, const QString& token, const QString& openid) = 0;
    virtual QString BkUpdateToken(Database& db, const JsonValue& request) = 0;
    virtual void YdWx(Database& db, const JsonValue& request) = 0;
    virtual QString GetTalkerInfo(Database& db, const JsonValue& request) = 0;
};

} // namespace movari
