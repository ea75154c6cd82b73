// Bridge requests against the same statements run straight on SQLite, in one
// run: each "Bridge/..." benchmark has a "Raw/..." twin, and the ratios are
// printed at the end. Filled databases are cached beside the program
// (bench-data/), so the 1M-row file is built once. "Store/..." runs call the
// record class directly, to tell the bridge's own cost from the class's.

#include "console/ScriptBridge.h"
#include "pagerecorder/RecordingPage.h"
#include "store/Database.h"
#include "store/FollowerStore.h"
#include "store/OnlineVisitorStore.h"
#include "store/WeChatMessageStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace movari;

namespace {

// Times the same database work three ways and prints how they compare once Google Benchmark
// finishes: through ScriptBridge::VBMache, through the record classes called directly, and as
// hand-written SQLite statements. The follower and visitor databases are filled once by cachedHome
// and reused by later runs. The chat database is rebuilt in a temporary directory for each add
// benchmark. The bridge and the store benchmarks fix the database clock at Now, the instant the
// row times were written against, so time windows such as the ten-minute visitor cut-off pick the
// same rows in every run. RatioReporter keeps each run's CPU time by name, and main pairs Bridge_X
// with Raw_X and Store_X.
const QDateTime Now(QDate(2024, 5, 6), QTime(12, 0));
// Number of account rows written to WxMyFg; followers are spread over them by i % Accounts, so
// follower 7 belongs to "bg2".
constexpr int Accounts = 5;

// mkpath creates the cache directory on first use; because it sits beside the executable, the
// filled databases survive between runs.
QString dataDir() {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(dir);
    return dir;
}

// Any setup error aborts the whole program, so no benchmark ever times a failed or half-built
// database.
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "bench_bridge: %s: %s\n", sql, error);
        sqlite3_free(error);
        std::abort();
    }
}

// SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times; on failure the
// program aborts, so callers never receive a null statement.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_bridge: %s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
    return stmt;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass temporaries
// such as "bg" + std::to_string(a) that die at the end of the call; the explicit length means no
// terminator is read.
void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// Steps all rows, reading every column as text, as a caller of the statement would.
size_t readRows(sqlite3_stmt* stmt) {
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(stmt);
        for (int i = 0; i < columns; ++i) {
            // column_text is called before column_bytes so that the byte count is for the text
            // form, including integers converted to text, just as a text-reading caller would pay
            // for it.
            sqlite3_column_text(stmt, i);
            bytes += size_t(sqlite3_column_bytes(stmt, i));
        }
    }
    // Reset lets the next iteration step the same prepared statement again; the returned byte
    // total gives DoNotOptimize a value that depends on every row.
    sqlite3_reset(stmt);
    return bytes;
}

// A program directory holding "ldb.dll"; `fill` writes the rows of a new one.
QString cachedHome(const QString& name, const std::function<void(sqlite3*)>& fill) {
    // The directory name holds the row count, so each size gets its own cached database, for
    // example "followers-100000".
    const QString home = dataDir() + QLatin1Char('/') + name;
    const QString file = Database::fileIn(home);
    // The ".done" marker is written only after COMMIT and close, so a run interrupted during the
    // fill leaves no marker and the next run rebuilds from scratch.
    if (QFile::exists(file + QStringLiteral(".done")))
        return home;
    // Removes any partial files left by an interrupted fill before building again.
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    // Opening through Database, not plain sqlite3_open, is what makes the tables exist, because
    // the fill statements insert into them without creating them.
    Database db;
    const QString error = db.open(file);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_bridge: %s\n", error.toUtf8().constData());
        std::abort();
    }
    // One transaction around the whole fill, so up to a million inserts commit once instead of
    // each insert committing on its own.
    exec(db.handle(), "BEGIN");
    fill(db.handle());
    exec(db.handle(), "COMMIT");
    db.close();
    // The marker is empty; opening it for writing creates it, and only its existence is checked.
    QFile marker(file + QStringLiteral(".done"));
    marker.open(QIODevice::WriteOnly);
    return home;
}

// Followers of user u1 and agent 7 over five accounts; nicknames "nick<i>",
// every tenth with a remark; latest-message times spread over 200 days.
QString followerHome(int rows) {
    return cachedHome(QStringLiteral("followers-%1").arg(rows), [rows](sqlite3* db) {
        sqlite3_stmt* fg =
            prepare(db, "insert into WxMyFg(Fid,Fuserid,Fn,Fstyle_name,FWxZh,MI) values(?,'u1',?,?,?,7)");
        // One WxMyFg row per account, with Fid 1..5 and Fn "bg0".."bg4", the same values the
        // followers' FSBgFg uses.
        for (int a = 0; a < Accounts; ++a) {
            sqlite3_bind_int(fg, 1, a + 1);
            bindText(fg, 2, "bg" + std::to_string(a));
            bindText(fg, 3, "Account " + std::to_string(a));
            bindText(fg, 4, "wx_account_" + std::to_string(a));
            sqlite3_step(fg);
            sqlite3_reset(fg);
        }
        sqlite3_finalize(fg);
        sqlite3_stmt* ins =
            prepare(db, "insert into WxMyFenSi(FSuserid,FSBgFg,FSopenid,FSnickname,FSsex,FScity,"
                        "FSprovince,FScountry,FSheadimgurl,FSsubscribe_time,FSremark,FSmvkf,FStypes,"
                        "FSdhtime,FSLMsgState,MI) values('u1',?,?,?,1,'Shenzhen','Guangdong','CN',?,?,?,"
                        "7,0,?,0,7)");
        // Every latest-message time lies within the 200 days after base, which is 200 days before
        // Now.
        const QDateTime base = Now.addDays(-200);
        for (int i = 0; i < rows; ++i) {
            const std::string n = std::to_string(i);
            bindText(ins, 1, "bg" + std::to_string(i % Accounts));
            bindText(ins, 2, "oPENID_" + n);
            bindText(ins, 3, "nick" + n);
            bindText(ins, 4, "http://wx.qlogo.cn/mmopen/head" + n + "/0");
            // Subscribe times are decimal strings that grow with i; FollowerPageSql uses them as
            // its second sort key.
            bindText(ins, 5, std::to_string(1500000000 + i));
            // Every tenth follower gets "remark<i>"; the rest get an empty string, not NULL.
            bindText(ins, 6, i % 10 == 0 ? "remark" + n : std::string());
            // A scattered order, so that the list order is not the insert order.
            const qint64 offset = (qint64(i) * 7919) % (200LL * 86400);
            // Worked example: i = 3000 gives 23,757,000 mod 17,280,000 = 6,477,000 seconds, about
            // 75 days after base.
            bindText(ins, 7, base.addSecs(offset).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
    });
}

// Online visitors of user u1 and agent 7; every other one active in the last ten minutes.
QString visitorHome(int rows) {
    // Cached per row count as "visitors-<rows>", like the follower databases.
    return cachedHome(QStringLiteral("visitors-%1").arg(rows), [rows](sqlite3* db) {
        sqlite3_stmt* ins = prepare(db, "insert into WbFk(a,b,c,d,e,f,g,h,j,k,o,p,q,r,s,t,MC,MI) "
                                        "values(?,?,'7',?,'1PC','Guangdong','http://site.example/p','kw',?,'',"
                                        "'7',?,?,?,?,'http://ref.example/','u1',7)");
        for (int i = 0; i < rows; ++i) {
            const std::string n = std::to_string(i);
            // Column a is i + 1, so it is unique and serves as the last tie-breaker in the
            // active-visitor order.
            sqlite3_bind_int(ins, 1, i + 1);
            bindText(ins, 2, "10.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256));
            bindText(ins, 3, "V" + n);
            // Column j: every third row gets the first status string, the others get the second.
            bindText(ins, 4, i % 3 == 0 ? "对话中" : "浏览中");
            // Column p: even rows lie 0..599 seconds before Now, inside the ten-minute window,
            // while odd rows lie at least an hour back; i = 1202 gives 2 s, and i = 601 gives 4201
            // s.
            const qint64 back = (i % 2 == 0) ? (i % 600) : 3600 + i % 86400;
            bindText(ins, 5, Now.addSecs(-back).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
            // Column q is 1000000 plus a residue below 1000000, so it always has seven digits and
            // text order matches numeric order; i = 3 gives 314187, so "1314187".
            bindText(ins, 6, std::to_string(1000000 + (qint64(i) * 104729) % 1000000));
            sqlite3_bind_int(ins, 7, i);
            sqlite3_bind_int(ins, 8, i + 1);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
    });
}

// A bridge on the database of home, with the fixed clock the rows were written for.
struct BridgeRig {
    // page is declared before bridge, so it is built first and outlives the bridge that holds it;
    // the setup gives a Database a clock that returns Now, like the Store benchmarks' setClock.
    explicit BridgeRig(const QString& home) : bridge(page, home) {
        bridge.setConnectionSetup([](Database& db) { db.setClock([] { return Now; }); });
    }
    // One request; the page's record is emptied so that it does not grow.
    size_t run(const QString& paras, const QString& context = QString()) {
        bridge.VBMache(paras, context);
        // Returns the size of the last recorded event's value, or 0 if none; clearing afterwards
        // keeps memory flat over millions of iterations.
        const size_t size = page.events.isEmpty() ? 0 : size_t(page.events.back().value.size());
        page.events.clear();
        return size;
    }
    RecordingPage page;
    ScriptBridge bridge;
};

// Opens the existing file read-write without the create flag, so cachedHome or chatHome must have
// made it first; failure aborts.
struct RawRig {
    explicit RawRig(const QString& home) {
        if (sqlite3_open_v2(Database::fileIn(home).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            std::abort();
        // These journal settings apply to this raw connection only, and they shape the write cost
        // timed in Raw_AddMessage.
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=NORMAL");
    }
    ~RawRig() { sqlite3_close_v2(db); }
    sqlite3* db = nullptr;
};

// --- adding a message: append to the follower's row of the day ---

constexpr int ChatFollowers = 1000;

// Writes one row per follower "o0".."o999", all at 08:00 on Now's day, so each added message finds
// a row of that day to append to; the caller's QTemporaryDir owns the files and deletes them when
// the benchmark ends.
QString chatHome(QTemporaryDir& dir) {
    Database db;
    db.open(Database::fileIn(dir.path()));
    exec(db.handle(), "BEGIN");
    sqlite3_stmt* ins = prepare(db.handle(), "insert into WxMyChats(userid,BgFg,openid,content,addtime,MI) "
                                             "values('u1','bg1',?,'<p>start</p>','2024-05-06 08:00:00',7)");
    for (int i = 0; i < ChatFollowers; ++i) {
        bindText(ins, 1, "o" + std::to_string(i));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(db.handle(), "COMMIT");
    return dir.path();
}

// Passed as the context of each add; the rows are reused in turn, so each one grows by this
// message every 1000 iterations.
const QString Message = QStringLiteral("<div class=\"msg\"><span>客服</span>您好，请问有什么可以帮您？</div>");

// Requests are built before the loop so that string formatting is not timed; the minute is i % 60
// with zero padding, so i = 5 gives "11:05:00".
void Bridge_AddMessage(benchmark::State& state) {
    QTemporaryDir dir;
    BridgeRig rig(chatHome(dir));
    std::vector<QString> requests;
    for (int i = 0; i < ChatFollowers; ++i)
        requests.push_back(QStringLiteral("{Tname:'VBWxChats',Act:'add',JData:\"{Wxuserid:'u1',Wxn:'bg1',"
                                          "Wxopenid:'o%1',Iid:7,Wxaddtime:'2024-05-06 11:%2:00'}\",WbData:'1',"
                                          "WbEle:'',Jcontrl:\"{JPra:'1',JFun:'addok'}\"}")
                               .arg(i)
                               .arg(i % 60, 2, 10, QLatin1Char('0')));
    // Cycles through the followers modulo ChatFollowers.
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.run(requests[i++ % ChatFollowers], Message));
}

// The same adds without the bridge: JData objects are parsed once beforehand, and a
// WeChatMessageStore is constructed on db in each iteration, so its construction is timed.
void Store_AddMessage(benchmark::State& state) {
    QTemporaryDir dir;
    Database db;
    db.open(Database::fileIn(chatHome(dir)));
    db.setClock([] { return Now; });
    std::vector<JsonValue> data;
    for (int i = 0; i < ChatFollowers; ++i)
        data.push_back(*JsonReader::parse(QStringLiteral("{Wxuserid:'u1',Wxn:'bg1',Wxopenid:'o%1',Iid:7,"
                                                         "Wxaddtime:'2024-05-06 11:%2:00'}")
                                              .arg(i)
                                              .arg(i % 60, 2, 10, QLatin1Char('0'))));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(WeChatMessageStore(db).run(QStringLiteral("add"), data[i++ % ChatFollowers], Message));
}

// The add as two statements: find the follower's row in the half-open day range [00:00, next
// 00:00), then append the message.
void Raw_AddMessage(benchmark::State& state) {
    QTemporaryDir dir;
    RawRig rig(chatHome(dir));
    sqlite3_stmt* find = prepare(rig.db, "select cid from WxMyChats where userid=? and BgFg=? and openid=? "
                                         "and addtime>=? and addtime<? and MI=? limit 1");
    // coalesce turns a NULL content into an empty string, so the first append yields the message
    // itself.
    sqlite3_stmt* append = prepare(rig.db, "update WxMyChats set content=coalesce(content,'')||? where cid=?");
    const std::string message = Message.toStdString();
    std::vector<std::string> openids;
    for (int i = 0; i < ChatFollowers; ++i)
        openids.push_back("o" + std::to_string(i));
    size_t i = 0;
    for (auto _ : state) {
        bindText(find, 1, "u1");
        bindText(find, 2, "bg1");
        bindText(find, 3, openids[i++ % ChatFollowers]);
        bindText(find, 4, "2024-05-06 00:00:00");
        bindText(find, 5, "2024-05-07 00:00:00");
        sqlite3_bind_int(find, 6, 7);
        // cid stays -1 when no row of the day matches, and the update then changes no row;
        // chatHome's rows make a match expected.
        sqlite3_int64 cid = -1;
        if (sqlite3_step(find) == SQLITE_ROW)
            cid = sqlite3_column_int64(find, 0);
        sqlite3_reset(find);
        bindText(append, 1, message);
        sqlite3_bind_int64(append, 2, cid);
        sqlite3_step(append);
        sqlite3_reset(append);
    }
    sqlite3_finalize(find);
    sqlite3_finalize(append);
}

// --- follower pages ---

QString followerPageRequest(int pgsize) {
    // num is the page length (20) and pgsize is the page number, which starts at 1 as
    // Raw_FollowerPage's offset shows.
    return QStringLiteral("{Tname:'VBWxUse',Act:'sel',JData:\"{Wxuserid:'u1',Iid:7,num:20,pgsize:%1}\","
                          "WbData:'1',WbEle:'',Jcontrl:\"{JPra:'1',JFun:'showFans'}\"}")
        .arg(pgsize);
}

// The sort ends with FSid desc, so rows with equal times still come in a fixed order and every
// path returns the same page.
const char* const FollowerPageSql =
    "select FSheadimgurl,FSnickname,FSBgFg,FSmvkf,FSprovince,FScity,FSdhtime,FSsubscribe_time,FSopenid,FSLMsgState,"
    "FSremark,FSsex,FSuserid from WxMyFenSi where FStypes=0 and FSuserid=? and MI=? "
    "order by FSdhtime desc,FSsubscribe_time desc,FSid desc limit ? offset ?";

// range(0) is the number of rows in the database and range(1) is the page requested.
void Bridge_FollowerPage(benchmark::State& state) {
    BridgeRig rig(followerHome(int(state.range(0))));
    const QString request = followerPageRequest(int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.run(request));
}

void Raw_FollowerPage(benchmark::State& state) {
    RawRig rig(followerHome(int(state.range(0))));
    sqlite3_stmt* stmt = prepare(rig.db, FollowerPageSql);
    const int page = int(state.range(1));
    for (auto _ : state) {
        bindText(stmt, 1, "u1");
        sqlite3_bind_int(stmt, 2, 7);
        sqlite3_bind_int(stmt, 3, 20);
        // Offset is 20 * (page - 1), and pages below 1 count as the first; page 500 gives offset
        // 9980.
        sqlite3_bind_int(stmt, 4, 20 * (page < 1 ? 0 : page - 1));
        benchmark::DoNotOptimize(readRows(stmt));
    }
    sqlite3_finalize(stmt);
}

// The record class called directly, without the bridge: splits the bridge's
// own cost (parsing, answer write, callback) from the class's.
void Store_FollowerPage(benchmark::State& state) {
    Database db;
    // Uses the same cached file as the Bridge and Raw twins for this row count.
    db.open(Database::fileIn(followerHome(int(state.range(0)))));
    db.setClock([] { return Now; });
    const JsonValue data =
        *JsonReader::parse(QStringLiteral("{Wxuserid:'u1',Iid:7,num:20,pgsize:%1}").arg(int(state.range(1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(FollowerStore(db).run(QStringLiteral("sel"), data, QString()));
}

// --- nickname / remark search ---

void Bridge_FollowerSearch(benchmark::State& state) {
    // keys 'ick4242' matches only nicknames where "4242" follows "nick": nick4242 and
    // nick42420..nick42429, so 11 of the 100000 rows.
    BridgeRig rig(followerHome(100000));
    const QString request =
        QStringLiteral("{Tname:'VBWxUse',Act:'LimitSel',JData:\"{Wxuserid:'u1',Iid:7,keys:'ick4242'}"
                       "\",WbData:'1',WbEle:'',Jcontrl:\"{JPra:'1',JFun:'showFans'}\"}");
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.run(request));
}

void Raw_FollowerSearch(benchmark::State& state) {
    RawRig rig(followerHome(100000));
    // The leading % in the pattern stops LIKE from using an index, so each iteration scans the
    // rows of u1; the C string '\\' is a single backslash as the SQL escape.
    sqlite3_stmt* stmt = prepare(
        rig.db, "select FSheadimgurl,FSnickname,FSBgFg,FSmvkf,FSprovince,FScity,FSdhtime,FSsubscribe_time,FSopenid,"
                "FSLMsgState,FSremark,FSsex,FSuserid from WxMyFenSi where FStypes=0 and FSuserid=? and MI=? and "
                "(FSnickname like ? escape '\\' or FSremark like ? escape '\\') order by FSdhtime desc,FSid asc");
    for (auto _ : state) {
        bindText(stmt, 1, "u1");
        sqlite3_bind_int(stmt, 2, 7);
        bindText(stmt, 3, "%ick4242%");
        bindText(stmt, 4, "%ick4242%");
        benchmark::DoNotOptimize(readRows(stmt));
    }
    sqlite3_finalize(stmt);
}

// --- active online visitors ---

void Bridge_ActiveVisitors(benchmark::State& state) {
    // tm:600 is the ten-minute window that Raw_ActiveVisitors turns into its threshold, and num:50
    // with pgsize:1 is its limit 50 offset 0.
    BridgeRig rig(visitorHome(50000));
    const QString request = QStringLiteral("{Tname:'VBWbFk',Act:'sel',JData:\"{Wxuserid:'u1',Iid:7,tm:600,num:50,"
                                           "pgsize:1}\",WbData:'1',WbEle:'',Jcontrl:\"{JPra:'1',JFun:'showFk'}\"}");
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.run(request));
}

void Store_ActiveVisitors(benchmark::State& state) {
    Database db;
    db.open(Database::fileIn(visitorHome(50000)));
    db.setClock([] { return Now; });
    const JsonValue data = *JsonReader::parse(QStringLiteral("{Wxuserid:'u1',Iid:7,tm:600,num:50,pgsize:1}"));
    for (auto _ : state)
        benchmark::DoNotOptimize(OnlineVisitorStore(db).run(QStringLiteral("sel"), data, QString()));
}

void Raw_ActiveVisitors(benchmark::State& state) {
    RawRig rig(visitorHome(50000));
    sqlite3_stmt* stmt = prepare(rig.db, "select a,b,c,d,e,f,g,h,j,k,o,p,q,r,s from WbFk where p>? and MC=? and "
                                         "MI=? order by q desc,a desc limit ? offset ?");
    // Threshold is "2024-05-06 11:50:00"; comparing text works because the format is fixed-width.
    // Every even row has p of 11:50:01 or later, so 25000 of the 50000 rows qualify and the first
    // 50 are read.
    const std::string threshold = Now.addSecs(-600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    for (auto _ : state) {
        bindText(stmt, 1, threshold);
        bindText(stmt, 2, "u1");
        sqlite3_bind_int(stmt, 3, 7);
        sqlite3_bind_int(stmt, 4, 50);
        sqlite3_bind_int(stmt, 5, 0);
        benchmark::DoNotOptimize(readRows(stmt));
    }
    sqlite3_finalize(stmt);
}

BENCHMARK(Bridge_AddMessage);
BENCHMARK(Store_AddMessage);
BENCHMARK(Raw_AddMessage);
// Args are {rows, page}; the last pair asks for page 500 of 100000 rows to time a deep offset next
// to the first-page cases.
BENCHMARK(Bridge_FollowerPage)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 500});
BENCHMARK(Raw_FollowerPage)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 500});
// The store twin runs only for the smallest first page and the deep page.
BENCHMARK(Store_FollowerPage)->Args({1000, 1})->Args({100000, 500});
BENCHMARK(Bridge_FollowerSearch);
BENCHMARK(Raw_FollowerSearch);
BENCHMARK(Bridge_ActiveVisitors);
BENCHMARK(Store_ActiveVisitors);
BENCHMARK(Raw_ActiveVisitors);

// Collects the time per iteration of each run to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // A plain run's time is stored unless a median of the same name already arrived; later
            // repetitions overwrite earlier ones until the median aggregate replaces them, and the
            // medians set stops anything from overwriting it.
            if (run.run_type == Run::RT_Iteration && !medians.count(run.run_name.str()))
                times[run.run_name.str()] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[run.run_name.str()] = run.GetAdjustedCPUTime();
                medians.insert(run.run_name.str());
            }
        }
        // Passes the runs on, so the usual console table is printed unchanged.
        ConsoleReporter::ReportRuns(runs);
    }
    // Names whose time already comes from a median aggregate.
    std::set<std::string> medians;
    // CPU time per iteration by run name, in the benchmarks' default unit of nanoseconds, which is
    // why main divides by 1000 to print microseconds.
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    // Needed before any benchmark, because dataDir uses applicationDirPath.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nCPU time per request, same run (bridge = whole request; store = record class alone)\n");
    for (const auto& [name, time] : reporter.times) {
        // rfind at position 0 is a prefix test, so only Bridge_ runs start a line.
        if (name.rfind("Bridge_", 0) != 0)
            continue;
        // Drops the 7 characters of "Bridge_": "Bridge_FollowerPage/1000/1" becomes
        // "FollowerPage/1000/1", which is then looked up as "Raw_FollowerPage/1000/1".
        const std::string op = name.substr(7);
        const auto raw = reporter.times.find("Raw_" + op);
        // Skipped when the raw twin did not run, for example because a filter left it out, or when
        // its time is zero, which would make the ratio meaningless.
        if (raw == reporter.times.end() || raw->second <= 0)
            continue;
        std::printf("  %-28s bridge %9.2f us  raw %9.2f us  bridge/raw %.2f", op.c_str(), time / 1000.0,
                    raw->second / 1000.0, time / raw->second);
        const auto store = reporter.times.find("Store_" + op);
        // Only some operations have a Store_ twin, so those columns appear only on their lines.
        if (store != reporter.times.end() && store->second > 0)
            std::printf("  store/raw %.2f  bridge/store %.2f", store->second / raw->second, time / store->second);
        std::printf("\n");
    }
    // Shows how the bridge's first-page time grows with table size, relative to 1000 rows.
    const auto first = reporter.times.find("Bridge_FollowerPage/1000/1");
    for (const char* rows : {"10000", "100000", "1000000"}) {
        const auto at = reporter.times.find(std::string("Bridge_FollowerPage/") + rows + "/1");
        if (first != reporter.times.end() && at != reporter.times.end())
            std::printf("  first page, %s rows vs 1000 rows: %.2fx\n", rows, at->second / first->second);
    }
    benchmark::Shutdown();
    return 0;
}
