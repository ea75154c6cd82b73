// The list results are written as UTF-8 straight from the column bytes: what
// the escaping, the account names and the subscription dates give there.

#include "StoreFixture.h"

#include "core/TextEscape.h"
#include "store/FollowerStore.h"
#include "store/OnlineVisitorStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <vector>

using namespace movari;

namespace {

struct EscapeCase {
    QByteArray stored;  // bytes in the column
    QByteArray escaped; // as it appears between the quotes of the result
};

std::vector<EscapeCase> escapeCases() {
    // Longer than the room the list starts with, with every kind of escape.
    const QByteArray longText = QByteArray("ab\"c\\\n\x01\u2028é…").repeated(1000);
    const QByteArray longEscaped = QByteArray("ab\\\"c\\\\\\n\\u0001\\u2028é…").repeated(1000);
    return {
        {"", ""},
        {"plain text longer than eight", "plain text longer than eight"},
        {"abcdefg\"", "abcdefg\\\""},                   // quote at the end of the first 8-byte word
        {"abcdefgh\"ijklmnop", "abcdefgh\\\"ijklmnop"}, // at the start of the second
        {"\\\\x", "\\\\\\\\x"},
        {"tab\tnl\ncr\rbs\bff\f", "tab\\tnl\\ncr\\rbs\\bff\\f"},
        {QByteArray("nul\0mid\x01\x1f\x7f", 10), "nul\\u0000mid\\u0001\\u001f\x7f"},
        {"对话中 等待😀 é", "对话中 等待😀 é"},
        {"line\u2028para\u2029end", "line\\u2028para\\u2029end"},
        {"…—‘’ keep", "…—‘’ keep"}, // E2 80 xx that are not line ends
        {"12345678\u2028", "12345678\\u2028"},
        {"</script> '' ,:{}[]", "</script> '' ,:{}[]"},
        {longText, longEscaped},
    };
}

// Parses a list result as strict JSON.
QJsonArray strictList(const QString& result, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson((QLatin1Char('[') + result + QLatin1Char(']')).toUtf8(), &parseError);
    *error = parseError.error == QJsonParseError::NoError ? QString() : parseError.errorString();
    return document.array();
}

} // namespace

class ListTextTest : public StoreTest {
protected:
    // An active online visitor whose column b holds the given bytes as text.
    void addVisitorWithB(int a, QByteArrayView b) {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.handle(),
                                     "insert into WbFk(a,b,c,d,p,q,MC,MI) values(?,?,'7','k','2016-05-06 11:59:00',?,"
                                     "'u1',7)",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int(insert, 1, a);
        sqlite3_bind_text(insert, 2, b.data(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, 1000 - a); // listed in order of a
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    QString listOnline() {
        return OnlineVisitorStore(db).run(
            "sel", json("{Wxuserid:'u1',Iid:'7',tm:'600',types:'8',num:'100',pgsize:'1'}"), QString());
    }
    void addFollower(const QString& openid, const QString& n, const QString& members = QString()) {
        ASSERT_EQ(FollowerStore(db).addFollower(
                      json("{userid:'u1',n:'" + n + "',openid:'" + openid + "',Iid:'7'" + members + "}")),
                  "1");
    }
};

TEST_F(ListTextTest, ValuesAreEscapedOnceAndComeBackExactly) {
    const std::vector<EscapeCase> cases = escapeCases();
    int a = 1;
    for (const EscapeCase& c : cases)
        addVisitorWithB(a++, c.stored);
    const QString result = listOnline();
    QString error;
    const QJsonArray visitors = strictList(result, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(visitors.size(), qsizetype(cases.size()));
    const QByteArray bytes = result.toUtf8();
    for (qsizetype i = 0; i < visitors.size(); ++i) {
        const EscapeCase& c = cases[size_t(i)];
        SCOPED_TRACE(c.stored.left(40).toStdString());
        EXPECT_TRUE(bytes.contains(QByteArray("\"b\":\"" + c.escaped + "\",\"c\":\"7\"")));
        EXPECT_EQ(visitors.at(i).toObject().value("b").toString(), QString::fromUtf8(c.stored));
        EXPECT_EQ(visitors.at(i).toObject().value("q").toString(), QString::number(1000 - (i + 1)));
    }
}

TEST_F(ListTextTest, InvalidUtf8BecomesReplacementCharactersWithoutBreakingTheList) {
    const QByteArray cases[] = {
        "A\xff",         // never valid
        "B\xe4\xb8",     // a character cut short before the closing quote
        "C\x80\x80",     // continuation bytes alone
        "D\xe2",         // the lead byte of U+2028 alone
        "E\xe2\x80",     // and with one more byte
        "F\xed\xa0\x80", // an encoded surrogate half
        "\xc3(\"",       // a cut character followed by a quote
    };
    int a = 1;
    for (const QByteArray& stored : cases)
        addVisitorWithB(a++, stored);
    const QString result = listOnline();
    QString error;
    const QJsonArray visitors = strictList(result, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << " in " << result.toStdString();
    ASSERT_EQ(visitors.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < visitors.size(); ++i) {
        const QJsonObject visitor = visitors.at(i).toObject();
        const QString b = visitor.value("b").toString();
        SCOPED_TRACE(b.toStdString());
        EXPECT_TRUE(b.startsWith(QString::fromLatin1(cases[i].left(1))) || i == 6);
        EXPECT_TRUE(b.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(visitor.value("c").toString(), "7"); // the pair after it is intact
    }
    EXPECT_EQ(visitors.at(6).toObject().value("b").toString(), QString(QChar::ReplacementCharacter) + "(\"");
}

TEST_F(ListTextTest, FollowersOfSeveralAccountsGetTheirOwnAccountNames) {
    exec("insert into WxMyFg(Fuserid,Fn,FWxZh,MI) values('u1','gh1','Shop \"A\"',99)");
    exec("insert into WxMyFg(Fuserid,Fn,FWxZh,MI) values('u1','gh3','商店',7)");
    exec("insert into WxMyFg(Fuserid,Fn,FWxZh,MI) values('u2','gh2','not this user',7)");
    const char* accounts[] = {"gh1", "gh2", "gh2", "gh1", "gh3", "gh1"};
    for (int i = 0; i < 6; ++i) {
        addFollower(QStringLiteral("o%1").arg(i), accounts[i]);
        exec(QStringLiteral("update WxMyFenSi set FSdhtime='2016-04-0%1 10:00:00' where FSopenid='o%2'")
                 .arg(9 - i)
                 .arg(i));
    }
    for (const char* act : {"sel", "LimitSel"}) {
        SCOPED_TRACE(act);
        // One object for two lists: the names are read afresh for each.
        FollowerStore use(db);
        for (const QString& shop : {QStringLiteral("Shop \"A\""), QStringLiteral("renamed")}) {
            exec("update WxMyFg set FWxZh='" + QString(shop).replace("'", "''") + "' where Fn='gh1'");
            const QStringList expected = {shop, "", "", shop, "商店", shop};
            const JsonValue all = list(use.run(act, json("{Wxuserid:'u1',Iid:'7',num:'10',pgsize:'1'}"), ""));
            ASSERT_EQ(all.length(), 6);
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(all.at(i).text("n").value_or(""), accounts[i]);
                EXPECT_EQ(all.at(i).text("fgname").value_or("<absent>"), expected[i]);
            }
        }
    }
}

TEST_F(ListTextTest, SubscriptionDatesInChinaTimeForAnyNumberForm) {
    struct Case {
        const char* stored;
        const char* date;
    };
    const Case cases[] = {
        {"0", "1970-1-1"},
        {"-28800", "1970-1-1"},                // 1970-01-01 00:00:00 in China
        {"-28801", "1969-12-31"},              // one second earlier
        {"1462550399", "2016-5-6"},            // 23:59:59 in China
        {" 1462550399 ", "2016-5-6"},          // blanks around
        {"1462550399.6", "2016-5-7"},          // rounded to the nearest second
        {"+1462550400", "2016-5-7"},           // with a sign
        {"1e9", "2001-9-9"},                   // 2001-09-09 01:46:40 UTC
        {"-62135596800", "1-1-1"},             // 0001-01-01 00:00:00 UTC
        {"-62135625601", "-1-12-31"},          // the day before: no year 0
        {"253402271999", "9999-12-31"},        // 9999-12-31 23:59:59 in China
        {"253402272000", "10000-1-1"},         // a second later
        {"000000000001462550400", "2016-5-7"}, // more digits than the short way takes
        {"12x", "2016-5-6"},
        {"9223372036854774000",
         "0-0-0"}, // past QDate's range, without overflowing on the way                   // not a number: today
    };
    int i = 0;
    for (const Case& c : cases) {
        addFollower(QStringLiteral("o%1").arg(i), "gh1", QStringLiteral(",subscribe_time:'%1'").arg(c.stored));
        exec(QStringLiteral("update WxMyFenSi set FSdhtime='%1' where FSopenid='o%2'").arg(900 - i).arg(i));
        ++i;
    }
    const JsonValue all = list(FollowerStore(db).run("LimitSel", json("{Wxuserid:'u1',Iid:'7'}"), ""));
    ASSERT_EQ(all.length(), qsizetype(std::size(cases)));
    for (qsizetype k = 0; k < all.length(); ++k)
        EXPECT_EQ(all.at(k).text("lktime").value_or(""), QString::fromLatin1(cases[k].date)) << cases[k].stored;
}

TEST(JsonStringEscapeTest, TheMeasuredSizeIsExactlyWhatIsWritten) {
    // Lists reserve the measured size for long values: a size too small would
    // write past the buffer.
    std::vector<EscapeCase> cases = escapeCases();
    cases.push_back({"\xe2\x80", "\xe2\x80"});
    cases.push_back({"\xe2\x80\xa8\xe2", "\\u2028\xe2"});
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.stored.left(40).toStdString());
        const qsizetype size = JsonStringEscape::escapedSize(c.stored);
        EXPECT_EQ(size, c.escaped.size());
        QByteArray out(size + 16, '#');
        const char* end = JsonStringEscape::write(out.data(), c.stored);
        EXPECT_EQ(end - out.constData(), size);
        EXPECT_EQ(out.left(size), c.escaped);
    }
}
