#pragma once

#include "../support/TempHome.h"

#include "core/JsonReader.h"
#include "store/Database.h"
#include "store/RemoteHooks.h"

#include <QDateTime>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// A fresh database file "ldb.dll" in a temporary program directory, with a
// fixed clock (2016-05-06 12:00:00 local time).
class StoreTest : public TempHome {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses an object literal; fails the test when it does not parse.
    static movari::JsonValue json(const QString& text);
    // Parses a record-class list result (objects joined by commas).
    static movari::JsonValue list(const QString& result);

    // Rows of a query straight on the file, columns joined by "|".
    QStringList rows(const QString& sql);
    QString value(const QString& sql);
    void exec(const QString& sql);

    movari::Database db;
    QDateTime clock{QDate(2016, 5, 6), QTime(12, 0, 0)};
};

// Server calls answered from a script, each call recorded.
class FakeRemote : public movari::RemoteHooks {
public:
    ProfileReply followerProfile(movari::Database& db, const QString& token, const movari::JsonValue& request) override;
    void markRead(movari::Database& db, const movari::JsonValue& request) override;
    QString visitorInfo(movari::Database& db, const movari::JsonValue& request) override;

    QString profileReply; // the answer to followerProfile
    ProfileReply::Token tokenOutcome = ProfileReply::Token::Accepted;
    QString talkerInfo;
    QStringList calls; // "followerProfile token openid", "YdWx openid", "GetTalkerInfo"
};
