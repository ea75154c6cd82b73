/*
 * Tests of the store's database layer, run on the file the StoreTest fixture opens, using its db
 * connection and its path, dir, exec, rows and value helpers. They check several things. Opening
 * creates or upgrades the schema and sets the WAL journal. Failed opens return the engine's
 * message. Read-only files and folders still answer reads, while writes only record a file
 * failure. Statements survive a close. Two threads with their own connections both write.
 * RequestTransaction rolls back only when the file itself fails. Standalone tests cover the date
 * and time text parser and the page window arithmetic.
 */
#include "StoreFixture.h"

#include "store/DateTimeText.h"
#include "store/PageWindow.h"
#include "store/RequestTransaction.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/StoreError.h"

#include "store/WeChatMessageStore.h"

#include <QFile>
#include <QSet>

#include <thread>

#include <unistd.h>

using namespace movari;

namespace {

QSet<QString> columnsOf(StoreTest* test, QStringList (StoreTest::*rows)(const QString&), const QString& table) {
    QSet<QString> names;
    for (const QString& row : (test->*rows)(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names.insert(row.section(QLatin1Char('|'), 1, 1));
    return names;
}

} // namespace

class DatabaseTest : public StoreTest {
protected:
    // A set of names, so the checks below do not depend on column order.
    QSet<QString> columns(const QString& table) { return columnsOf(this, &DatabaseTest::rows, table); }
};

TEST_F(DatabaseTest, OpenCreatesTheFileWithEveryTableAndColumn) {
    // The fixture's open has already run, so the program file must exist before any statement
    // here.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("\\ldb.dll"))));
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"WxMyFg",
         {"Fid", "Fuserid", "Fn", "Fstyle_name", "FWxCode", "FWxAppId", "FWxAppSecret", "FMVServer", "FWxZh", "MI"}},
        {"WxMyFenSi",
         {"FSid", "FSuserid", "FSBgFg", "FSopenid", "FSnickname", "FSsex", "FScity", "FSprovince", "FScountry",
          "FSheadimgurl", "FSsubscribe_time", "FSunionid", "FSremark", "FSgroupid", "FSmvkf", "FStypes", "FSdhtime",
          "FSLMsgState", "MI"}},
        {"WxMyChats", {"cid", "userid", "BgFg", "openid", "content", "addtime", "MI"}},
        {"WbTalker", {"a", "b", "c", "d", "e", "f", "g", "j", "WbFk_q", "WbFk_a", "MC", "MI"}},
        {"WbFk", {"a", "b", "c", "d", "e", "f", "g", "h", "j", "k", "o", "p", "q", "r", "s", "t", "MC", "MI"}},
        {"WbFkChats", {"FCa", "FCb", "FCc", "FCd", "FCe", "FCf", "FCg", "FCh", "MC", "MI"}},
        {"WbTel", {"a", "b", "c", "d", "e", "MC", "MI"}},
    };
    // Only presence is checked: extra columns do not fail the test, and each missing one is
    // reported as table.column.
    for (const auto& [table, names] : expected) {
        const QSet<QString> present = columns(table);
        for (const QString& name : names)
            EXPECT_TRUE(present.contains(name)) << table.toStdString() << "." << name.toStdString();
    }
    // The open must leave the connection in write-ahead logging mode.
    EXPECT_EQ(value("PRAGMA journal_mode"), "wal");
}

TEST_F(DatabaseTest, DefaultsAndAutonumbersAreFilledByTheEngine) {
    // Only FSuserid and MI are given, so FSid, FStypes and FSLMsgState must come from the schema:
    // two inserts give ids 1 and 2 with zeros in the other two columns.
    exec("insert into WxMyFenSi(FSuserid,MI) values('u',1)");
    exec("insert into WxMyFenSi(FSuserid,MI) values('u',1)");
    exec("insert into WbTalker(a,MC,MI) values(1,'u',1)");
    EXPECT_EQ(rows("select FSid,FStypes,FSLMsgState from WxMyFenSi order by FSid"), (QStringList{"1|0|0", "2|0|0"}));
    EXPECT_EQ(value("select j,WbFk_a from WbTalker"), "0|0");
}

TEST_F(DatabaseTest, ReopeningAnOlderFileAddsMissingColumnsAndKeepsRows) {
    db.close();
    {
        // A separate connection in its own scope, closed before db reopens the file; it rebuilds
        // WbTalker without j and WbFk_a to stand for an older layout.
        Database old;
        ASSERT_TRUE(old.open(path("old.db")).isEmpty());
        old.execute("DROP TABLE WbTalker");
        old.execute("CREATE TABLE WbTalker(a INTEGER, c TEXT, MC TEXT, MI INTEGER)");
        old.execute("INSERT INTO WbTalker(a,c,MC,MI) VALUES(5,'k5','u',1)");
        old.execute("PRAGMA user_version=0"); // as in a file made before the stamp
    }
    // Reopening a file stamped 0 must add the missing columns with their defaults and keep the
    // existing row, so the row reads "5|k5|0|0".
    ASSERT_TRUE(db.open(path("old.db")).isEmpty());
    EXPECT_TRUE(columns("WbTalker").contains("WbFk_a"));
    EXPECT_EQ(value("select a,c,j,WbFk_a from WbTalker"), "5|k5|0|0");
}

TEST_F(DatabaseTest, AFileOfTheFirstVersionGetsTheOnlineListIndexThatItsStatementsUse) {
    db.close();
    {
        Database old;
        ASSERT_TRUE(old.open(path("v1.db")).isEmpty());
        // Replaces WbFk_active with the older WbFk_list index and stamps version 1; the exact
        // index list checked after reopening shows WbFk_list gone, WbFk_active back, and the stamp
        // raised to Schema::Version.
        old.execute("DROP INDEX WbFk_active");
        old.execute("CREATE INDEX WbFk_list ON WbFk(MC, MI, q, a)");
        old.execute("PRAGMA user_version=1");
    }
    ASSERT_TRUE(db.open(path("v1.db")).isEmpty());
    EXPECT_EQ(rows("select name from sqlite_master where type='index' and tbl_name='WbFk' order by name"),
              (QStringList{"WbFk_active", "WbFk_id", "WbFk_number"}));
    EXPECT_EQ(value("PRAGMA user_version"), QString::number(Schema::Version));
    // Every filter of the list reads its order from the index: no sorting step.
    for (const char* filter : {"", " and j=? and c=?", " and j=? and c<>?", " and j<>?"}) {
        // Query plan of the online-list query for each optional filter; exactly one plan line must
        // use WbFk_active and none a temporary B-tree, which SQLite adds when it must sort for the
        // ORDER BY itself.
        const QStringList plan =
            rows(QStringLiteral("EXPLAIN QUERY PLAN select a,b,c,d,e,f,g,h,j,k,o,p,q,r,s from WbFk "
                                "where p>? and MC=? and MI=?%1 order by q desc,a desc limit ? "
                                "offset ?")
                     .arg(QLatin1String(filter)));
        EXPECT_EQ(plan.filter("USING INDEX WbFk_active").size(), 1) << filter << plan.join("; ").toStdString();
        EXPECT_TRUE(plan.filter("TEMP B-TREE").isEmpty()) << filter;
    }
}

TEST_F(DatabaseTest, OpenFailureGivesTheEngineMessage) {
    db.close();
    // Overwrites the program file with plain text, so opening it fails inside the engine rather
    // than before it.
    writeBytes("\\ldb.dll", QByteArray("this is not a database file, only text that fills the header......"));
    const QString error = db.openProgramDatabase(dir());
    EXPECT_TRUE(error.contains(QStringLiteral("ldb.dll"))) << error.toStdString(); // names the file
    EXPECT_TRUE(error.contains(QStringLiteral("not a database"))) << error.toStdString();
    // A failed open leaves the connection closed.
    EXPECT_FALSE(db.isOpen());

    Database inMissingDir;
    // A path whose folders do not exist also fails with a non-empty message.
    EXPECT_FALSE(inMissingDir.open(path("no/such/dir/ldb.dll")).isEmpty());
}

// A file opened read-only answers reads; a write fails as on a read-only file.
TEST_F(DatabaseTest, ReadOnlyOpenReadsAndEveryWriteFailsAsUnwritable) {
    // Stored while the file is writable, so the read-only open has one row to read.
    WeChatMessageStore(db).run("add", json("{Wxuserid:'u1',Wxn:'g',Wxopenid:'o',Iid:7,Wxaddtime:'2016-05-06'}"),
                               "<p>kept</p>");
    db.close();

    ASSERT_TRUE(db.open(Database::fileIn(dir()), Database::Access::ReadOnly).isEmpty());
    EXPECT_TRUE(db.readOnly());
    EXPECT_EQ(value("select content from WxMyChats"), "<p>kept</p>");
    // The same add through the read-only connection does not throw out of run; it records
    // Unwritable on the connection, and the count below stays at 1.
    WeChatMessageStore(db).run("add", json("{Wxuserid:'u1',Wxn:'g',Wxopenid:'o',Iid:7,Wxaddtime:'2016-05-06'}"),
                               "<p>new</p>");
    EXPECT_EQ(db.fileFailure(), Database::FileFailure::Unwritable);
    EXPECT_EQ(value("select count(*) from WxMyChats"), "1");

    // Nothing to read: a missing file is not created.
    Database missing;
    EXPECT_FALSE(missing.open(path("\\absent.dll"), Database::Access::ReadOnly).isEmpty());
    // A failed read-only open leaves no file behind.
    EXPECT_FALSE(exists("\\absent.dll"));
}

// A folder that cannot be written: the store opens read-only by itself.
TEST_F(DatabaseTest, AReadOnlyFolderStillAnswersReads) {
    // A root process can write regardless of the folder's permission bits, so the case cannot be
    // shown here.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes a read-only folder; CliBridgeTest runs this case as another user";
    exec(QStringLiteral("insert into WbTel(a,MC,MI) values(1,'u',7)"));
    db.close();
    // Owner read and execute only: existing files can be read but no new file can be made in the
    // folder.
    ASSERT_TRUE(QFile::setPermissions(dir(), QFile::ReadOwner | QFile::ExeOwner));
    const QString error = db.openProgramDatabase(dir());
    // Results are captured, and the folder's write permission is restored, before any check runs,
    // so a failed expectation never leaves the folder unwritable.
    const QStringList read = error.isEmpty() ? rows(QStringLiteral("select a from WbTel")) : QStringList();
    const bool readOnly = db.readOnly();
    db.close();
    QFile::setPermissions(dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(read, QStringList{QStringLiteral("1")});
}

TEST_F(DatabaseTest, StatementsOutliveACloseAndTheCacheWorksAfterReopening) {
    {
        // The statement is still alive when db closes; leaving the block must destroy it without
        // touching the closed connection.
        Statement count(db, "select count(*) from WbTel");
        ASSERT_TRUE(count.next());
        db.close(); // the statement goes after the connection
    }
    ASSERT_TRUE(db.openProgramDatabase(dir()).isEmpty());
    for (int i = 0; i < 3; ++i) {
        // The same statement text is prepared on each pass against the reopened connection, and
        // every insert must land: "0,1,2".
        Statement insert(db, "insert into WbTel(a,MC,MI) values(?,?,?)");
        insert.bind(qint64(i)).bind(QStringLiteral("u")).bind(qint64(7)).run();
    }
    EXPECT_EQ(value("select group_concat(a) from WbTel"), "0,1,2");
    // Preparing SQL that names a missing table throws StoreError from the constructor.
    EXPECT_THROW(Statement(db, "select nothing from nowhere"), StoreError);
}

TEST_F(DatabaseTest, ConnectionsOnSeveralThreadsWriteTheSameFile) {
    // Each worker has its own connection; writers wait for each other instead of failing.
    constexpr int Messages = 150;
    // Each thread opens its own Database on the same folder; if that fails it returns early, its
    // counter stays short and the total check fails.
    auto worker = [this](const QString& openid, int* stored) {
        Database own;
        if (!own.openProgramDatabase(dir()).isEmpty())
            return;
        const auto request = JsonReader::parse("{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'" + openid +
                                               "',Iid:'7',Wxaddtime:'2016-05-06 10:00:00',isload:'0'}");
        WeChatMessageStore chats(own);
        for (int i = 0; i < Messages; ++i) {
            chats.run("add", *request, QStringLiteral("."));
            // Counted only after run returns, so the total shows that no add was lost or thrown
            // out by the other writer.
            ++*stored;
        }
    };
    int storedA = 0, storedB = 0;
    std::thread a(worker, QStringLiteral("oa"), &storedA);
    std::thread b(worker, QStringLiteral("ob"), &storedB);
    a.join();
    b.join();
    EXPECT_EQ(storedA + storedB, 2 * Messages);
    // One row per openid is expected, with content length equal to Messages, so each add of "."
    // extends that row's content by one character instead of adding a row.
    EXPECT_EQ(rows("select openid||':'||length(content) from WxMyChats order by openid"),
              (QStringList{QStringLiteral("oa:%1").arg(Messages), QStringLiteral("ob:%1").arg(Messages)}));
}

TEST(DateTimeTextTest, ReadsTheFormsTheConsoleSends) {
    // Second 60 and minute 60 become 59, single-digit parts are zero-padded, slashes and a T
    // separator are accepted, a date alone gets midnight, and surrounding spaces are trimmed.
    const std::vector<std::pair<QString, QString>> cases = {
        {"2016-5-6 10:21:60", "2016-05-06 10:21:59"},   {"2016/05/06 10:21:59", "2016-05-06 10:21:59"},
        {"2016-05-06", "2016-05-06 00:00:00"},          {" 2016-5-6 9:5 ", "2016-05-06 09:05:00"},
        {"2016-05-06T23:59:59", "2016-05-06 23:59:59"}, {"2016-12-31 10:60:00", "2016-12-31 10:59:00"},
    };
    for (const auto& [input, stored] : cases)
        EXPECT_EQ(DateTimeText::normalize(input).value_or("<none>"), stored) << input.toStdString();
    // parse gives no value for empty text, month 13, February 30, hour 24, second 61, trailing
    // text, or day-first order.
    for (const QString bad : {"", "abc", "2016-13-01", "2016-02-30", "2016-05-06 24:00:00", "2016-05-06 10:21:61",
                              "2016-05-06' or '1'='1", "06/05/2016"})
        EXPECT_FALSE(DateTimeText::parse(bad).has_value()) << bad.toStdString();
}

TEST(PageWindowTest, PagesCountFromOne) {
    struct Case {
        qint64 num, pgsize, limit, offset;
    };
    // num is the row count per page and pgsize the page number counted from one: page 3 of 10
    // gives offset (3-1)*10 = 20; page 0 and negative pages act as page 1, and num 0 gives an
    // empty window.
    for (const Case c : {Case{10, 0, 10, 0}, Case{10, 1, 10, 0}, Case{10, 2, 10, 10}, Case{10, 3, 10, 20},
                         Case{0, 5, 0, 0}, Case{10, -4, 10, 0}}) {
        const PageWindow w = PageWindow::of(c.num, c.pgsize);
        EXPECT_EQ(w.limit, c.limit);
        EXPECT_EQ(w.offset, c.offset) << c.num << " " << c.pgsize;
    }
    // A negative row count throws instead of producing a window.
    EXPECT_THROW(PageWindow::of(-1, 1), StoreError);
    // With the largest page number, (max-1)*1000 would overflow qint64, so the offset is clamped
    // to the qint64 maximum.
    EXPECT_EQ(PageWindow::of(1000, std::numeric_limits<qint64>::max()).offset, std::numeric_limits<qint64>::max());
}

// A request that meets a failure of the file leaves none of its writes; one
// that fails on its own values keeps what ran before, as without a transaction.
TEST_F(DatabaseTest, RequestTransactionRollsBackOnlyWhenTheFileFails) {
    const auto insert = [this](const char* openid, const QString& content) {
        Statement add(db, "insert into WxMyChats(userid,BgFg,openid,content,addtime,MI) values('u1','g',?,?,'',7)");
        add.bind(QString::fromLatin1(openid)).bind(content).run();
    };
    // Caps max_page_count at the current page count, so any write that needs a new page fails as a
    // file failure; the 100000-character row needs many pages.
    const auto pages = value("select page_count from pragma_page_count");
    db.execute(QStringLiteral("PRAGMA max_page_count=%1").arg(pages).toUtf8().constData());

    // Each insert is wrapped in skipOnFailure and the body still returns "0", yet the transaction
    // reports Unwritable and rolls back both inserts, leaving zero rows.
    const auto full = RequestTransaction::run(db, RequestTransaction::Lock::OnFirstWrite, [&] {
        skipOnFailure([&] { insert("small", QStringLiteral("x")); });
        skipOnFailure([&] { insert("big", QString(100000, QLatin1Char('x'))); });
        return QStringLiteral("0");
    });
    EXPECT_EQ(full.failure, Database::FileFailure::Unwritable);
    EXPECT_FALSE(full.message.isEmpty());
    EXPECT_EQ(value("select count(*) from WxMyChats"), "0");

    // The StoreError raised by a bad value goes through attemptStep with an empty fallback; it is
    // no file failure, so the earlier insert commits and "small" stays.
    const auto badValue = RequestTransaction::run(db, RequestTransaction::Lock::OnFirstWrite, [&] {
        return attemptStep(
            [&] {
                insert("small", QStringLiteral("x"));
                throw StoreError(QStringLiteral("absent member"));
                return QStringLiteral("0");
            },
            QString());
    });
    EXPECT_EQ(badValue.failure, Database::FileFailure::None);
    EXPECT_EQ(value("select openid from WxMyChats"), "small");
}

// Another connection's write lock is noted as Busy once the busy time has passed.
TEST_F(DatabaseTest, WriteLockOfAnotherConnectionIsNotedAsBusy) {
    Database other;
    ASSERT_TRUE(other.openProgramDatabase(dir()).isEmpty());
    // BEGIN IMMEDIATE takes the write lock on the other connection and holds it until the ROLLBACK
    // below.
    other.execute("BEGIN IMMEDIATE");
    // A 50 ms wait keeps the test short, and clearing the failure first means the Busy seen
    // afterwards comes from this add alone.
    db.setBusyTimeout(50);
    db.clearFileFailure();
    WeChatMessageStore(db).run("add", json("{Wxuserid:'u1',Wxn:'g',Wxopenid:'o',Iid:7,Wxaddtime:'2016-05-06'}"),
                               "<p>x</p>");
    EXPECT_EQ(db.fileFailure(), Database::FileFailure::Busy);
    EXPECT_TRUE(db.fileFailureMessage().contains(QStringLiteral("locked"))) << db.fileFailureMessage().toStdString();
    // With the lock released, the count shows the blocked add left no row.
    other.execute("ROLLBACK");
    EXPECT_EQ(value("select count(*) from WxMyChats"), "0");
}
