// Follower synchronisation ("TBNOpenid") of one official account against the
// public-platform and relay stand-ins on 127.0.0.1, for 1k, 10k and 100k new
// followers, and the same account synchronised again when every follower is
// stored. Reference: the same number of follower rows inserted straight into
// SQLite in one transaction.

#include "core/JsonReader.h"
#include "core/ServiceConfig.h"
#include "remote/HttpClient.h"
#include "remote/OfficialAccountSync.h"
#include "standins/Standins.h"
#include "store/Database.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

using namespace movari;

namespace {

const QString SyncRequest =
    QStringLiteral("{Tname:'VBTongBu',Act:'TBNOpenid',JData:\"{Wxuserid:'u1',Iid:'7',Wxn:'gh_1'}\"}");

// Members are built in declaration order and destroyed in reverse, so the database is closed
// before the temporary directory holding its file is removed.
struct World {
    explicit World(int followers) : standins(ServiceConfig::defaults().relayKey, ServiceConfig::defaults().tokenCode) {
        config = ServiceConfig::defaults();
        standins.start();
        config.weChatApi = standins.baseUrl();
        config.weChatFileApi = standins.baseUrl();
        standins.weChat().setToken(QStringLiteral("gh_1"), QStringLiteral("T1"));
        standins.weChat().addFollowers(QStringLiteral("gh_1"), followers, QStringLiteral("oBench"));
        db.open(dir.filePath(QStringLiteral("ldb.dll")));
        Statement insert(db, "insert into WxMyFg(Fid,Fuserid,Fn,Fstyle_name,FWxCode,FWxAppId,FWxAppSecret,FMVServer,"
                             "FWxZh,MI) values(5,'u1','gh_1','bench','T1','','',?,'zh',7)");
        insert.bind(standins.baseUrl()).run();
    }
    QTemporaryDir dir;
    ServiceConfig config;
    standins::Standins standins;
    Database db;
};

// All these counters come from the last timed iteration only, since the loops overwrite counters
// and requests on each pass.
void report(benchmark::State& state, const OfficialAccountSync::Counters& c, int requests) {
    state.counters["followers"] = double(state.range(0));
    state.counters["requests"] = requests;
    state.counters["list_pages"] = c.listPages;
    state.counters["profile_batches"] = c.profileBatches;
    // The time per follower: followers times iterations divided by elapsed time, then inverted.
    // Example: 1000 followers, 5 iterations in 2.5 s gives 2000 per second, shown as 0.5 ms.
    state.counters["us_per_follower"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FollowerSyncNew(benchmark::State& state) {
    const int n = int(state.range(0));
    World world(n);
    const JsonValue request = JsonReader::parse(SyncRequest).value();
    OfficialAccountSync::Counters counters;
    int requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.db.execute("delete from WxMyFenSi");
        world.standins.server().clearRequests();
        state.ResumeTiming();
        // A fresh client and synchronisation object per iteration; building them is part of the
        // timed work.
        HttpClient http;
        OfficialAccountSync sync(world.db, world.config, http);
        const QString result = sync.run(QStringLiteral("TBNOpenid"), request);
        if (result != QLatin1String("0"))
            state.SkipWithError("synchronisation failed");
        counters = sync.counters();
        requests = world.standins.server().requestCount();
    }
    // Rows with FStypes=0 must number exactly n after the last iteration, or the run is marked
    // failed.
    Statement count(world.db, "select count(*) from WxMyFenSi where FStypes=0");
    if (count.scalar() != n)
        state.SkipWithError("not every follower stored");
    report(state, counters, requests);
}

void BM_FollowerSyncAllStored(benchmark::State& state) {
    const int n = int(state.range(0));
    World world(n);
    const JsonValue request = JsonReader::parse(SyncRequest).value();
    {
        HttpClient http;
        OfficialAccountSync(world.db, world.config, http).run(QStringLiteral("TBNOpenid"), request);
    }
    OfficialAccountSync::Counters counters;
    int requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.standins.server().clearRequests();
        state.ResumeTiming();
        HttpClient http;
        OfficialAccountSync sync(world.db, world.config, http);
        if (sync.run(QStringLiteral("TBNOpenid"), request) != QLatin1String("0"))
            state.SkipWithError("synchronisation failed");
        counters = sync.counters();
        requests = world.standins.server().requestCount();
    }
    report(state, counters, requests);
}

// Reference: the follower rows written straight into SQLite, one transaction.
void BM_ReferenceInsertRows(benchmark::State& state) {
    const int n = int(state.range(0));
    QTemporaryDir dir;
    Database db;
    db.open(dir.filePath(QStringLiteral("ldb.dll")));
    for (auto _ : state) {
        state.PauseTiming();
        db.execute("delete from WxMyFenSi");
        state.ResumeTiming();
        // BEGIN and COMMIT are inside the timed region, so the commit's cost counts.
        db.execute("BEGIN");
        for (int i = 1; i <= n; ++i) {
            // The statement is prepared anew for each row, inside the transaction.
            Statement insert(db, "insert into WxMyFenSi(FSuserid,FSBgFg,FSopenid,FSnickname,FSsex,FSmvkf,MI) "
                                 "values('u1','gh_1',?,?,1,7,7)");
            insert.bind(QStringLiteral("oBench%1").arg(i)).bind(QStringLiteral("粉丝%1").arg(i)).run();
        }
        db.execute("COMMIT");
    }
    state.counters["followers"] = n;
}

} // namespace

BENCHMARK(BM_FollowerSyncNew)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FollowerSyncNew)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FollowerSyncNew)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FollowerSyncAllStored)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FollowerSyncAllStored)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// CPU time here, since the rows go straight to SQLite with no server to wait for.
BENCHMARK(BM_ReferenceInsertRows)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The Qt application object exists before benchmark flags are parsed and for every benchmark
    // after.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Arguments neither Qt nor the benchmark library took end the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
