// Record-class operations against the same statements run straight on SQLite
// (prepared once, values bound), over tables of growing size. Each "Store/..."
// benchmark has a "Raw/..." twin with the same argument; compare their times.

#include "core/JsonReader.h"
#include "store/Database.h"
#include "store/FollowerStore.h"
#include "store/OnlineVisitorStore.h"
#include "store/VisitorChatStore.h"
#include "store/WeChatMessageStore.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace movari;

namespace {

// A fixed noon instant used as the database clock, so store queries measured from "now" see the
// same rows the raw twins bind by hand. Eleven-fifty, bound in rawOnlinePage, is this instant
// minus 600 seconds.
const QDateTime Now(QDate(2016, 5, 6), QTime(12, 0));

// sqlite3_step returns DONE after an insert and ROW for a result row, so both count as success.
// Any other code prints the connection's last error and aborts the run, so a broken fixture never
// yields timings.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "bench_store: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A database of `rows` followers, message days, online visitors and visitor
// days for user u1 and agent 7 (and as many for agent 8), built once per size.
struct Fixture {
    // Declared before db, so it is constructed first, since open needs its path, and destroyed
    // after db.
    QTemporaryDir dir;
    Database db;
    // The same connection as db.handle(). Raw twins query exactly the data and connection the
    // store classes use.
    sqlite3* raw = nullptr;

    explicit Fixture(int rows) {
        // open signals failure with a non-empty string. Nothing can be measured without the file,
        // so the run stops.
        if (!db.open(dir.filePath("ldb.dll")).isEmpty())
            std::abort();
        db.setClock([] { return Now; });
        sqlite3* h = db.handle();
        // One transaction around every insert. Otherwise each step commits on its own, and
        // building a million rows per agent would take very long.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* s = nullptr;
        // ?1 is the row number and ?2 the agent. FSdhtime advances one minute per row, so every
        // follower has a distinct time and the newest-first page order is fixed. For example, row
        // 5 gets openid o5 and nickname "nick 5".
        sqlite3_prepare_v2(h,
                           "insert into WxMyFenSi(FSuserid,FSBgFg,FSopenid,FSnickname,FSsubscribe_time,FSdhtime,MI) "
                           "values('u1','gh1','o'||?1,'nick '||?1,'1462500000',"
                           "datetime('2016-01-01', '+'||?1||' minutes'),?2)",
                           -1, &s, nullptr);
        // Agent 8 receives an identical copy. Every query must then filter on MI=7 and pass over
        // the other half.
        for (int agent : {7, 8})
            for (int i = 0; i < rows; ++i) {
                sqlite3_bind_int(s, 1, i);
                sqlite3_bind_int(s, 2, agent);
                check(sqlite3_step(s), h);
                // reset lets the statement run again. The bindings stay until the next bind
                // replaces them.
                sqlite3_reset(s);
            }
        sqlite3_finalize(s);
        // openid cycles o0 to o999, and the day steps back once per 1000 rows; row 2500 is o500,
        // two days back. At every size o5 has exactly one row per agent on the reference day (row
        // 5), the row WxChatsAdd appends to.
        sqlite3_prepare_v2(h,
                           "insert into WxMyChats(userid,BgFg,openid,content,addtime,MI) values('u1','gh1',"
                           "'o'||(?1 % 1000),'<p>message</p>',datetime('2016-05-06', '-'||(?1/1000)||' days'),?2)",
                           -1, &s, nullptr);
        for (int agent : {7, 8})
            for (int i = 0; i < rows; ++i) {
                sqlite3_bind_int(s, 1, i);
                sqlite3_bind_int(s, 2, agent);
                check(sqlite3_step(s), h);
                sqlite3_reset(s);
            }
        sqlite3_finalize(s);
        // a and q both hold the row number, d is the visitor key k<n>, and p steps back one second
        // per row, wrapping every 3600 rows. Rows with i%3600 below 600 are therefore within the
        // last ten minutes: 600 per agent at 1000 rows.
        sqlite3_prepare_v2(h,
                           "insert into WbFk(a,b,c,d,e,f,g,h,j,k,o,p,q,r,s,t,MC,MI) values(?1,'1.2.3.4','7',"
                           "'k'||?1,'1pc','area','http://page','kw','等待','','7',"
                           "datetime('2016-05-06 12:00:00', '-'||(?1 % 3600)||' seconds'),?1,1,1,'',"
                           "'u1',?2)",
                           -1, &s, nullptr);
        for (int agent : {7, 8})
            for (int i = 0; i < rows; ++i) {
                sqlite3_bind_int(s, 1, i);
                sqlite3_bind_int(s, 2, agent);
                check(sqlite3_step(s), h);
                sqlite3_reset(s);
            }
        sqlite3_finalize(s);
        // FCc cycles k0 to k999, and FCh steps back one day per 1000 rows. For k5 the newest entry
        // is always row 5, on the reference day.
        sqlite3_prepare_v2(h,
                           "insert into WbFkChats(FCa,FCc,FCg,FCh,MC,MI) values(?1,'k'||(?1 % 1000),"
                           "'<p>visit</p>',datetime('2016-05-06', '-'||(?1/1000)||' days'),'u1',?2)",
                           -1, &s, nullptr);
        for (int agent : {7, 8})
            for (int i = 0; i < rows; ++i) {
                sqlite3_bind_int(s, 1, i);
                sqlite3_bind_int(s, 2, agent);
                check(sqlite3_step(s), h);
                sqlite3_reset(s);
            }
        sqlite3_finalize(s);
        // The single account row (gh1 of u1, agent 7) whose FWxZh the follower pages look up.
        check(sqlite3_exec(h,
                           "insert into WxMyFg(Fid,Fuserid,Fn,Fstyle_name,FWxZh,MI) values(1,'u1','gh1','Shop',"
                           "'shop_wx',7)",
                           nullptr, nullptr, nullptr),
              h);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        // ANALYZE runs after the data is in, so the planner chooses indexes from statistics on the
        // full tables.
        check(sqlite3_exec(h, "ANALYZE", nullptr, nullptr, nullptr), h);
        raw = h;
    }
};

// Builds each size once, on first use, and keeps it until exit. The Store and Raw twins of a size
// share one file, and the million-row build is paid once. Writes made by one benchmark are seen by
// the next benchmark of that size.
Fixture& fixture(int rows) {
    static std::map<int, std::unique_ptr<Fixture>> all;
    auto& slot = all[rows];
    if (!slot)
        slot = std::make_unique<Fixture>(rows);
    return *slot;
}

// Turns a request literal into the JsonValue the store classes take. value() unwraps the reader's
// result.
JsonValue parse(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text)).value();
}

// Reads every column of every row as text, as the record classes do
// (Statement::utf8: the text, then its size).
int drain(sqlite3_stmt* s) {
    // Each non-null column adds one on top of its byte length, so empty strings still count. The
    // sum only gives DoNotOptimize a value that depends on every read.
    int bytes = 0;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int i = 0; i < columns; ++i)
            bytes += (sqlite3_column_text(s, i) ? 1 : 0) + sqlite3_column_bytes(s, i);
    // Leaves the statement ready to be run again by the caller; its bindings are kept.
    sqlite3_reset(s);
    return bytes;
}

// --- a message appended to the follower's day row, as the console sends it (no isload)

void Store_WxChatsAdd(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    // Each iteration appends "x" to o5's row for agent 7 on the reference day, so that content
    // grows one byte per iteration.
    const JsonValue data = parse("{Wxuserid:'u1',Wxn:'gh1',Wxopenid:'o5',Iid:'7',Wxaddtime:'2016-05-06 10:21:60'}");
    WeChatMessageStore chats(f.db);
    for (auto _ : state)
        benchmark::DoNotOptimize(chats.run("add", data, QStringLiteral("x")));
    // Restores every message's content, because the appended bytes would otherwise carry into the
    // Raw twin on the same fixture.
    sqlite3_exec(f.raw, "update WxMyChats set content='<p>message</p>'", nullptr, nullptr, nullptr);
}

void Raw_WxChatsAdd(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    sqlite3_stmt *find = nullptr, *append = nullptr;
    // A half-open day range, from midnight up to but excluding the next midnight. A row at the
    // next midnight belongs to the following day.
    sqlite3_prepare_v3(f.raw,
                       "select cid from WxMyChats where userid=?1 and BgFg=?2 and openid=?3 and addtime>=?4 "
                       "and addtime<?5 and MI=?6 limit 1",
                       -1, SQLITE_PREPARE_PERSISTENT, &find, nullptr);
    // coalesce keeps a NULL content from turning the result into NULL, since NULL||text is NULL in
    // SQLite.
    sqlite3_prepare_v3(f.raw, "update WxMyChats set content=coalesce(content,'')||?1 where cid=?2", -1,
                       SQLITE_PREPARE_PERSISTENT, &append, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(find, 1, "u1", -1, SQLITE_STATIC);
        sqlite3_bind_text(find, 2, "gh1", -1, SQLITE_STATIC);
        sqlite3_bind_text(find, 3, "o5", -1, SQLITE_STATIC);
        sqlite3_bind_text(find, 4, "2016-05-06 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(find, 5, "2016-05-07 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_int(find, 6, 7);
        // The fixture guarantees the match (row 5 of agent 7), so cid is read without testing the
        // step's result.
        sqlite3_step(find);
        const sqlite3_int64 cid = sqlite3_column_int64(find, 0);
        sqlite3_reset(find);
        sqlite3_bind_text(append, 1, "x", -1, SQLITE_STATIC);
        sqlite3_bind_int64(append, 2, cid);
        sqlite3_step(append);
        sqlite3_reset(append);
    }
    sqlite3_finalize(find);
    sqlite3_finalize(append);
    // Same restore as the store twin, so later benchmarks start from the original content.
    sqlite3_exec(f.raw, "update WxMyChats set content='<p>message</p>'", nullptr, nullptr, nullptr);
}

// --- a page of 20 followers ----------------------------------------------------
// The store reads the account name once per list for each account it meets
// (one account here); the raw twin runs the same lookup as often.

[[gnu::noinline]] QString storeFollowerPage(FollowerStore& use, const QString& act, const JsonValue& data) {
    return use.run(act, data, QString());
}

// Runs the account-name statement only when FSBgFg (column 2) or FSuserid (column 12) differ from
// the previous row. With one account in the fixture, it runs once per page.
[[gnu::noinline]] int rawFollowerPage(sqlite3_stmt* page, sqlite3_stmt* name, int offset) {
    int bytes = 0;
    // These copies are needed because the column text pointers become invalid on the next step.
    std::string lastFn, lastUserid;
    bool looked = false;
    sqlite3_bind_text(page, 1, "u1", -1, SQLITE_STATIC);
    sqlite3_bind_int(page, 2, 7);
    sqlite3_bind_int(page, 3, 20);
    sqlite3_bind_int(page, 4, offset);
    while (sqlite3_step(page) == SQLITE_ROW) {
        // 13 is the page query's column count; each column is counted as drain does.
        for (int i = 0; i < 13; ++i)
            bytes += (sqlite3_column_text(page, i) ? 1 : 0) + sqlite3_column_bytes(page, i);
        const auto* fn = reinterpret_cast<const char*>(sqlite3_column_text(page, 2));
        const auto* userid = reinterpret_cast<const char*>(sqlite3_column_text(page, 12));
        if (!looked || lastFn != fn || lastUserid != userid) {
            // TRANSIENT makes SQLite copy the text, which would otherwise be invalidated when page
            // steps.
            sqlite3_bind_text(name, 1, fn, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(name, 2, userid, -1, SQLITE_TRANSIENT);
            bytes += drain(name);
            lastFn = fn;
            lastUserid = userid;
            looked = true;
        }
    }
    sqlite3_reset(page);
    return bytes;
}

void storeFollowers(benchmark::State& state, const char* request) {
    Fixture& f = fixture(int(state.range(0)));
    const JsonValue data = parse(request);
    const QString act = QStringLiteral("sel");
    FollowerStore use(f.db);
    for (auto _ : state)
        benchmark::DoNotOptimize(storeFollowerPage(use, act, data));
}

void rawFollowers(benchmark::State& state, int offset) {
    Fixture& f = fixture(int(state.range(0)));
    sqlite3_stmt *page = nullptr, *name = nullptr;
    // FSid desc breaks ties in time, so consecutive pages neither overlap nor skip rows.
    sqlite3_prepare_v3(f.raw,
                       "select FSheadimgurl,FSnickname,FSBgFg,FSmvkf,FSprovince,FScity,FSdhtime,FSsubscribe_time,"
                       "FSopenid,FSLMsgState,FSremark,FSsex,FSuserid from WxMyFenSi where FStypes=0 and FSuserid=? "
                       "and MI=? order by FSdhtime desc,FSsubscribe_time desc,FSid desc limit ? offset ?",
                       -1, SQLITE_PREPARE_PERSISTENT, &page, nullptr);
    sqlite3_prepare_v3(f.raw, "select FWxZh from WxMyFg where Fn=? and Fuserid=? limit 1", -1,
                       SQLITE_PREPARE_PERSISTENT, &name, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawFollowerPage(page, name, offset));
    sqlite3_finalize(page);
    sqlite3_finalize(name);
}

// Page 5 of 20.
void Store_WxUseSel(benchmark::State& state) {
    // pgsize is the page number and num the page size: (5−1)×20 = 80, the offset Raw_WxUseSel
    // binds.
    storeFollowers(state, "{Wxuserid:'u1',Iid:'7',num:'20',pgsize:'5'}");
}

void Raw_WxUseSel(benchmark::State& state) {
    rawFollowers(state, 80);
}

// Page 500 of 20: the same statement skips 9,980 rows first.
void Store_WxUseSel500(benchmark::State& state) {
    storeFollowers(state, "{Wxuserid:'u1',Iid:'7',num:'20',pgsize:'500'}");
}

void Raw_WxUseSel500(benchmark::State& state) {
    rawFollowers(state, 9980);
}

// --- online visitors active in the last 10 minutes, first page of 20 ----------------

[[gnu::noinline]] QString storeOnlinePage(OnlineVisitorStore& online, const QString& act, const JsonValue& data) {
    return online.run(act, data, QString());
}

[[gnu::noinline]] int rawOnlinePage(sqlite3_stmt* s) {
    // The store's tm of 600 seconds before noon gives this bound. p must be strictly later, which
    // keeps rows with i%3600 below 600. The limit 20 and offset 0 correspond to num 20 and pgsize
    // 1.
    sqlite3_bind_text(s, 1, "2016-05-06 11:50:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, "u1", -1, SQLITE_STATIC);
    sqlite3_bind_int(s, 3, 7);
    sqlite3_bind_int(s, 4, 20);
    sqlite3_bind_int(s, 5, 0);
    return drain(s);
}

void Store_WbFkSel(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    const JsonValue data = parse("{Wxuserid:'u1',Iid:'7',tm:'600',types:'8',num:'20',pgsize:'1'}");
    const QString act = QStringLiteral("sel");
    OnlineVisitorStore online(f.db);
    for (auto _ : state)
        benchmark::DoNotOptimize(storeOnlinePage(online, act, data));
}

void Raw_WbFkSel(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(f.raw,
                       "select a,b,c,d,e,f,g,h,j,k,o,p,q,r,s from WbFk where p>? and MC=? and MI=? "
                       "order by q desc,a desc limit ? offset ?",
                       -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawOnlinePage(s));
    sqlite3_finalize(s);
}

// --- the last conversation of a visitor (the bridge's short form) -----------------

void Store_FkLastChats(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    VisitorChatStore chats(f.db);
    const QString visitor = QStringLiteral("k5"), user = QStringLiteral("u1"), agent = QStringLiteral("7");
    for (auto _ : state)
        benchmark::DoNotOptimize(chats.lastConversation(visitor, user, agent));
}

void Raw_FkLastChats(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    sqlite3_stmt* s = nullptr;
    // Sorts by day, then row number, so the newest row of the latest day wins. For k5 this is row
    // 5.
    sqlite3_prepare_v3(f.raw,
                       "select FCg from WbFkChats where FCc=?1 and MC=?2 and MI=?3 order by FCh desc,FCa desc "
                       "limit 1",
                       -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, "k5", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "u1", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 3, 7);
        benchmark::DoNotOptimize(drain(s));
    }
    sqlite3_finalize(s);
}

// --- a connection opened for one lookup and closed, as a worker does per request ---

void Store_OpenLookup(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    // Each iteration opens a second connection on the fixture's file while the fixture's own
    // connection stays open.
    const QString path = f.db.path();
    const QString visitor = QStringLiteral("k5"), user = QStringLiteral("u1"), agent = QStringLiteral("7");
    for (auto _ : state) {
        Database db;
        db.open(path);
        benchmark::DoNotOptimize(VisitorChatStore(db).lastConversation(visitor, user, agent));
    }
}

void Raw_OpenLookup(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    const QByteArray path = f.db.path().toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        // Opens read-write without creating the file and without the per-connection mutex. The
        // busy timeout makes a locked file wait up to 5 seconds instead of failing at once.
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* s = nullptr;
        // Prepared without the persistent flag, since the statement lives for this one lookup.
        sqlite3_prepare_v2(db,
                           "select FCg from WbFkChats where FCc=?1 and MC=?2 and MI=?3 order by FCh desc,FCa desc "
                           "limit 1",
                           -1, &s, nullptr);
        sqlite3_bind_text(s, 1, "k5", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "u1", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 3, 7);
        benchmark::DoNotOptimize(drain(s));
        sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }
}

} // namespace

// The argument is the row count per agent passed to fixture().
#define STORE_PAIR(name)                                                                                               \
    BENCHMARK(Store_##name)->Arg(1000)->Arg(100000);                                                                   \
    BENCHMARK(Raw_##name)->Arg(1000)->Arg(100000)
// Lists also at a million rows: the cost of a page should not grow with the table.
#define LIST_PAIR(name)                                                                                                \
    BENCHMARK(Store_##name)->Arg(1000)->Arg(100000)->Arg(1000000);                                                     \
    BENCHMARK(Raw_##name)->Arg(1000)->Arg(100000)->Arg(1000000)

STORE_PAIR(WxChatsAdd);
LIST_PAIR(WxUseSel);
// Offset 9980 needs at least 10,000 rows per agent, so this pair does not run at 1000 rows, where
// the page would be empty.
BENCHMARK(Store_WxUseSel500)->Arg(100000)->Arg(1000000);
BENCHMARK(Raw_WxUseSel500)->Arg(100000)->Arg(1000000);
LIST_PAIR(WbFkSel);
STORE_PAIR(FkLastChats);
STORE_PAIR(OpenLookup);

BENCHMARK_MAIN();
