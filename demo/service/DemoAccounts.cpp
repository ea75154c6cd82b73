/*
 * Holds a fixed table of demo sign-in accounts and answers lookups on it. find scans the table for
 * an exact account match and returns a copy. scenarioName turns a Scenario into a short word; for
 * every failure scenario this word is the account name of that scenario's entry. Three entries
 * (account ID, mobile number and e-mail) share one display name, user id and agent 1001. The
 * refused, nofile, unreachable, odd and slow entries carry an empty display name and user id and
 * agent 0.
 */
#include "DemoAccounts.h"

#include <QList>

namespace movari::demo {

namespace {

const QString Password = QStringLiteral("demo123");

QList<DemoAccount> accounts() {
    // Built once on first call (function-local static). Returning it copies only a shared
    // reference, since QList is implicitly shared.
    static const QList<DemoAccount> list = {
        {QStringLiteral("demo"), Password, QStringLiteral("演示客服"), QStringLiteral("demo"), 1001, Scenario::Normal},
        {QStringLiteral("13800000000"), Password, QStringLiteral("演示客服"), QStringLiteral("demo"), 1001,
         Scenario::Normal},
        {QStringLiteral("demo@movari.local"), Password, QStringLiteral("演示客服"), QStringLiteral("demo"), 1001,
         Scenario::Normal},
        {QStringLiteral("demo2"), Password, QStringLiteral("客服小李"), QStringLiteral("demo"), 1002, Scenario::Normal},
        // A password with letters outside ASCII and a space.
        {QStringLiteral("demo3"), QStringLiteral("pä密ss word"), QStringLiteral("客服小王"), QStringLiteral("demo"),
         1005, Scenario::Normal},
        {QStringLiteral("refused"), Password, QString(), QString(), 0, Scenario::Refused},
        {QStringLiteral("nofile"), Password, QString(), QString(), 0, Scenario::MissingFile},
        {QStringLiteral("unreachable"), Password, QString(), QString(), 0, Scenario::Unreachable},
        {QStringLiteral("anomaly"), Password, QStringLiteral("异常账号"), QStringLiteral("demo"), 1003,
         Scenario::Anomaly},
        {QStringLiteral("busy"), Password, QStringLiteral("在线账号"), QStringLiteral("demo"), 1004,
         Scenario::AlreadyOnline},
        {QStringLiteral("odd"), Password, QString(), QString(), 0, Scenario::UnknownCode},
        {QStringLiteral("slow"), Password, QString(), QString(), 0, Scenario::SlowFirstStage},
    };
    return list;
}

} // namespace

// A linear, case-sensitive comparison in which the first matching entry wins. An unknown account
// gives nullopt.
std::optional<DemoAccount> DemoAccounts::find(const QString& account) {
    for (const DemoAccount& a : accounts())
        if (a.account == account)
            return a;
    return std::nullopt;
}

QString DemoAccounts::scenarioName(Scenario scenario) {
    switch (scenario) {
    case Scenario::Normal:
        return QStringLiteral("normal");
    case Scenario::Refused:
        return QStringLiteral("refused");
    case Scenario::MissingFile:
        return QStringLiteral("nofile");
    case Scenario::Unreachable:
        return QStringLiteral("unreachable");
    case Scenario::Anomaly:
        return QStringLiteral("anomaly");
    case Scenario::AlreadyOnline:
        return QStringLiteral("busy");
    case Scenario::UnknownCode:
        return QStringLiteral("odd");
    case Scenario::SlowFirstStage:
        return QStringLiteral("slow");
    }
    // Reached only for a value outside the named enumerators, such as a cast integer; every
    // enumerator returns inside the switch.
    return QString();
}

} // namespace movari::demo
