/*
 * Gives each store test a fresh program database in a temporary home. It adds helpers that build
 * relaxed JSON requests and read tables back as pipe-joined text. FakeRemote records each remote
 * call as a string in calls and answers from fields the test sets.
 */
#include "StoreFixture.h"

#include <utility>

#include "store/Statement.h"

using namespace movari;

void StoreTest::SetUp() {
    TempHome::SetUp();
    const QString error = db.openProgramDatabase(dir());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The lambda reads clock on every call, so a test can move the time after setup.
    db.setClock([this] { return clock; });
}

void StoreTest::TearDown() {
    db.close();
    TempHome::TearDown();
}

JsonValue StoreTest::json(const QString& text) {
    QString error;
    const auto parsed = JsonReader::parse(text, &error);
    EXPECT_TRUE(parsed.has_value()) << "does not parse: " << text.toStdString() << " " << error.toStdString();
    // A parse failure is reported as a test failure, and an empty JsonValue is returned so the
    // test goes on.
    return parsed.value_or(JsonValue());
}

JsonValue StoreTest::list(const QString& result) {
    return json(QLatin1Char('[') + result + QLatin1Char(']'));
}

QStringList StoreTest::rows(const QString& sql) {
    QStringList out;
    Statement statement(db, sql.toStdString());
    while (statement.next()) {
        QStringList columns;
        for (int i = 0; i < statement.columnCount(); ++i)
            columns << statement.text(i);
        // Columns are joined with '|'; a NULL column comes out as an empty field.
        out << columns.join(QLatin1Char('|'));
    }
    return out;
}

QString StoreTest::value(const QString& sql) {
    const QStringList all = rows(sql);
    return all.isEmpty() ? QStringLiteral("<none>") : all.first();
}

void StoreTest::exec(const QString& sql) {
    Statement(db, sql.toStdString()).run();
}

RemoteHooks::ProfileReply FakeRemote::followerProfile(Database&, const QString& token, const JsonValue& request) {
    calls << QStringLiteral("followerProfile %1 %2").arg(token, request.text(QStringLiteral("openid")).value_or(""));
    // profileReply is handed out once and reset to empty, so a later call gets an empty reply
    // unless the test sets it again.
    return {std::exchange(profileReply, QString()), tokenOutcome};
}

void FakeRemote::markRead(Database&, const JsonValue& request) {
    calls << QStringLiteral("YdWx ") + request.text(QStringLiteral("Wxopenid")).value_or(QString());
}

QString FakeRemote::visitorInfo(Database&, const JsonValue&) {
    calls << QStringLiteral("GetTalkerInfo");
    return talkerInfo;
}
