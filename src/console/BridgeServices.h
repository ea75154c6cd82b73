#pragma once

#include <QString>

#include <functional>

namespace movari {

class Database;
class JsonValue;
class RemoteHooks;

// What the script bridge needs from the servers and the desktop. The remote,
// IP-location and desktop subsystems implement it; the bridge works without
// one and then answers these targets with empty text.
//
// Threads: the calls marked "worker" run on a worker thread of the bridge,
// possibly several at once (requests overlap), each with that worker's own
// open Database. The others run on the bridge's (user-interface) thread.
// None of them may throw.
class BridgeServices {
public:
    virtual ~BridgeServices() = default;

    // "VBIsWx", worker: asks the WeChat public platform's follower list
    // ("/cgi-bin/user/get?access_token=" with no token); true when the reply
    // text is not empty.
    virtual bool isWeChatReachable() = 0;

    // "VBTongBu", worker: the WeChat synchronisation for the action word and
    // the whole request object. Returns its result text.
    virtual QString synchronise(const QString& action, const JsonValue& request, Database& db) = 0;

    // "VBWxFileUp", bridge thread: lets the agent choose a file (no filter)
    // without waiting; chosen is called once on the bridge thread with the
    // file's full path, or empty text when cancelled.
    virtual void chooseFile(std::function<void(const QString& path)> chosen) = 0;

    // "VBWxFileUp", worker: uploads the chosen file as media of the account
    // named by jdata. Returns the upload response text, or empty text.
    virtual QString uploadMedia(const JsonValue& requestData, const QString& path, Database& db) = 0;

    // "VBIpTArea", bridge thread: the area of an IP address, country followed
    // directly by the local part; empty text when unknown. A local file lookup.
    virtual QString ipArea(const QString& address) = 0;

    // "VBPic", bridge thread: opens an http(s) address in the system's
    // browser or viewer, window maximised where the desktop allows.
    virtual void openUrl(const QString& url) = 0;

    // The server calls of the record classes (follower refresh, token
    // renewal, read receipts, visitor info), worker threads; none by default.
    virtual RemoteHooks* remoteHooks() { return nullptr; }
};

} // namespace movari
