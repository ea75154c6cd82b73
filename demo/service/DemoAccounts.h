#pragma once

#include <QString>

#include <optional>

namespace movari::demo {

// How the demo login server answers an account: a normal sign-in or one of
// the failures the client must handle.
enum class Scenario {
    Normal,         // both stages accept
    Refused,        // first stage "islogin" 0 (reported as a network problem)
    MissingFile,    // first stage page holds the local file error text
    Unreachable,    // first stage redirects to a closed port: a failed navigation
    Anomaly,        // second stage "islogin" 0
    AlreadyOnline,  // second stage "islogin" 2
    UnknownCode,    // first stage "islogin" 3
    SlowFirstStage, // first stage answers after 60 s
};

struct DemoAccount {
    QString account;  // what the agent types (account ID, mobile number or e-mail address)
    QString password; // plain; the service compares the encoded form
    QString uname;    // display name
    QString userid;   // service user id (partition key of the local store)
    int iid = 0;      // agent id
    Scenario scenario = Scenario::Normal;
};

// The demo accounts. Every password is "demo123" but demo3's, "pä密ss word".
class DemoAccounts {
public:
    static std::optional<DemoAccount> find(const QString& account);
    static QString scenarioName(Scenario scenario);
};

} // namespace movari::demo
