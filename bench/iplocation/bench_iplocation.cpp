// IP lookups per second over 200,000 random addresses (always the same ones) in the real QQWry
// database. CipLookup runs the 200,000 addresses round and round, so after the
// first round every text comes from the shared text cache: that is the steady
// state of a running client. CipLookupFirstPass is the first round alone, on a
// mapping and cache of its own (texts decoded on first use). Both are set
// against references measured in the same run:
//   - reading the whole file for every lookup (what a lookup costs when nothing
//     is kept between requests);
//   - a bare binary search over the mapped index that finds the record and
//     decodes nothing (the floor for any lookup);
//   - that search plus the walk to both texts, still without decoding.
// The database is fetched by scripts/fetch-ipdb into $MOVARI_IPDB_CACHE
// (default ~/.cache/movari-ipdb); without it the benchmark is skipped.

#include "iplocation/IpArea.h"
#include "iplocation/IpLocator.h"
#include "iplocation/MappedFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr int AddressCount = 200000;
constexpr unsigned GeneratorStart = 20240117; // the same addresses on every run

QString g_database;
QTemporaryDir* g_aliases = nullptr; // links to the database, one per first-pass run
std::vector<std::uint32_t> g_numbers;
std::vector<QString> g_addresses;

QString cacheDirectory() {
    const QString configured = qEnvironmentVariable("MOVARI_IPDB_CACHE");
    if (!configured.isEmpty())
        return configured;
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    return (xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : xdg) + QStringLiteral("/movari-ipdb");
}

bool prepareDatabase() {
    const QString dir = cacheDirectory();
    g_database = dir + QStringLiteral("/mvp.dat");
    if (!QFile::exists(g_database)) {
        const QByteArray command =
            QByteArray("'" MOVARI_SOURCE_DIR "/scripts/fetch-ipdb' '") + QFile::encodeName(dir) + "' >&2";
        if (std::system(command.constData()) != 0)
            return false;
    }
    return QFile::exists(g_database);
}

void prepareAddresses() {
    std::mt19937 random(GeneratorStart);
    g_numbers.reserve(AddressCount);
    g_addresses.reserve(AddressCount);
    for (int i = 0; i < AddressCount; ++i) {
        const std::uint32_t n = random();
        g_numbers.push_back(n);
        g_addresses.push_back(movari::IpLocator::IntToIP(n));
    }
}

std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// IpLocator over the shared mapping: address text in, both finished texts out (their
// sizes read; what the caller does with the characters is the caller's cost).
void BM_CipLookup(benchmark::State& state) {
    movari::IpLocator cip(g_database, QStringLiteral(" CZ88.NET"));
    std::size_t i = 0;
    for (auto _ : state) {
        const QString& address = g_addresses[i++ % AddressCount];
        benchmark::DoNotOptimize(cip.QQWry(address));
        benchmark::DoNotOptimize(cip.Country().size() + cip.LocalStr().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CipLookup)->Name("CipLookup");

// The same lookups, once each, starting from nothing: the file mapped anew
// (through a link of its own, so that no earlier mapping or cache is shared),
// every text decoded and stored the first time it is met.
void BM_CipFirstPass(benchmark::State& state) {
    static int run = 0;
    const QString alias = g_aliases->filePath(QStringLiteral("mvp-%1.dat").arg(++run));
    if (!QFile::link(g_database, alias)) {
        state.SkipWithError("cannot link the database");
        return;
    }
    movari::IpLocator cip(alias, QStringLiteral(" CZ88.NET"));
    std::size_t i = 0;
    for (auto _ : state) {
        const QString& address = g_addresses[i++ % AddressCount];
        benchmark::DoNotOptimize(cip.QQWry(address));
        benchmark::DoNotOptimize(cip.Country().size() + cip.LocalStr().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CipFirstPass)->Name("CipLookupFirstPass")->Iterations(AddressCount);

// The bridge's entry: a fresh IpLocator per request, with the program directory's
// placeholder setting (kept between calls, service.ini looked at once a second).
void BM_IpArea(benchmark::State& state) {
    qputenv("MOVARI_HOME", QFile::encodeName(QFileInfo(g_database).absolutePath()));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(movari::ipArea(g_addresses[i++ % AddressCount]).size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IpArea)->Name("IpAreaFromProgramDirectory");

// Reference: the whole file read for every lookup, then the same lookup.
void BM_WholeFilePerLookup(benchmark::State& state) {
    movari::IpLocator cip(g_database, QStringLiteral(" CZ88.NET"));
    std::size_t i = 0;
    for (auto _ : state) {
        QFile file(g_database);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the database");
            return;
        }
        const QByteArray whole = file.readAll();
        benchmark::DoNotOptimize(whole.constData());
        benchmark::DoNotOptimize(cip.QQWry(g_addresses[i++ % AddressCount]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WholeFilePerLookup)->Name("WholeFilePerLookup");

// What turning the 200,000 address texts into numbers costs on its own (the
// bare searches below start from numbers).
void BM_ParseAddress(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(movari::IpLocator::Iptoint(g_addresses[i++ % AddressCount]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAddress)->Name("ParseAddressText");

// Reference: bisection over the mapped index only (numbers in, record offset out).
void BM_BareIndexSearch(benchmark::State& state) {
    const auto file = movari::MappedFile::open(g_database);
    const std::uint8_t* d = file->data();
    const std::int64_t first = readU32(d);
    const std::int64_t count = (std::int64_t(readU32(d + 4)) - first) / 7;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint32_t ip = g_numbers[i++ % AddressCount];
        std::int64_t lo = 0;
        std::int64_t hi = count;
        while (lo < hi - 1) {
            const std::int64_t mid = (lo + hi) / 2;
            const std::uint32_t start = readU32(d + first + 7 * mid);
            if (ip == start) {
                lo = mid;
                break;
            }
            if (ip > start)
                lo = mid;
            else
                hi = mid;
        }
        const std::uint8_t* record = d + first + 7 * lo + 4;
        benchmark::DoNotOptimize(std::uint32_t(record[0]) | std::uint32_t(record[1]) << 8 |
                                 std::uint32_t(record[2]) << 16);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareIndexSearch)->Name("BareIndexSearch");

// Reference: the same bisection, then the walk from the record to both texts
// (redirects followed, each text's length found) without decoding anything.
// The gap between this and BareIndexSearch is memory the data area costs.
void BM_BareRecordWalk(benchmark::State& state) {
    const auto file = movari::MappedFile::open(g_database);
    const std::uint8_t* d = file->data();
    const std::int64_t first = readU32(d);
    const std::int64_t count = (std::int64_t(readU32(d + 4)) - first) / 7;
    const auto u24 = [d](std::int64_t at) {
        return std::int64_t(d[at]) | std::int64_t(d[at + 1]) << 8 | std::int64_t(d[at + 2]) << 16;
    };
    const auto follow = [&](std::int64_t at) {
        while (d[at] == 1 || d[at] == 2)
            at = u24(at + 1);
        return at;
    };
    const auto textEnd = [d](std::int64_t at) {
        return at + std::int64_t(std::strlen(reinterpret_cast<const char*>(d + at))) + 1;
    };
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint32_t ip = g_numbers[i++ % AddressCount];
        std::int64_t lo = 0;
        std::int64_t hi = count;
        while (lo < hi - 1) {
            const std::int64_t mid = (lo + hi) / 2;
            const std::uint32_t start = readU32(d + first + 7 * mid);
            if (ip == start) {
                lo = mid;
                break;
            }
            if (ip > start)
                lo = mid;
            else
                hi = mid;
        }
        const std::int64_t record = u24(first + 7 * lo + 4);
        benchmark::DoNotOptimize(readU32(d + record));
        std::int64_t country = record + 4;
        std::int64_t local = 0;
        if (d[country] == 1) {
            country = u24(country + 1);
            if (d[country] == 2) {
                local = country + 4;
                country = u24(country + 1);
            } else {
                local = textEnd(country);
            }
        } else if (d[country] == 2) {
            country = u24(country + 1);
            local = record + 8;
        } else {
            local = textEnd(country);
        }
        benchmark::DoNotOptimize(textEnd(follow(country)) + textEnd(follow(local)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareRecordWalk)->Name("BareRecordWalk");

// Prints the runs as usual and, at the end, the time per lookup (from the
// throughput, so all threads together) against the bare search.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            const bool usable =
                run.run_type == Run::RT_Iteration ? run.repetitions <= 1 : run.aggregate_name == "median";
            if (usable && !run.error_occurred && rate != run.counters.end() && rate->second.value > 0)
                m_nsPerItem[run.run_name.str()] = 1e9 / rate->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto bare = m_nsPerItem.find("BareIndexSearch");
        if (bare == m_nsPerItem.end())
            return;
        std::printf("\nper lookup, against BareIndexSearch (%.1f ns):\n", bare->second);
        for (const auto& [name, ns] : m_nsPerItem)
            std::printf("  %-40s %12.1f ns  %8.2fx\n", name.c_str(), ns, ns / bare->second);
    }

private:
    std::map<std::string, double> m_nsPerItem;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!prepareDatabase()) {
        std::fprintf(stderr, "bench_iplocation: no IP database (run scripts/fetch-ipdb %s); skipped\n",
                     qPrintable(cacheDirectory()));
        return 0;
    }
    prepareAddresses();
    QTemporaryDir aliases;
    g_aliases = &aliases;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
