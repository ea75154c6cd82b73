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
// IpCommand is the whole "movari-cli ip" command on the same 200,000
// addresses, one per line from a file, its output written to /dev/null: the
// command's own function (tools/cli/IpLookups.cpp) called in this process, so
// reading and decoding the lines, the lookups and writing the results count.
// Its throughput is set against LookupLoop, the library's own loop over the
// same addresses in one IpLocator; both run warm (the mapping and the text
// cache shared in the process). The ratio is printed at the end; the target is
// at least 0.5. IpCommandProcess runs the built movari-cli as a child process
// on the same file, which adds the start of a process, a new mapping and the
// decoding of every text met.
// The database is fetched by scripts/fetch-ipdb into $MOVARI_IPDB_CACHE
// (default ~/.cache/movari-ipdb); without it the benchmark is skipped.

#include "IpLookups.h"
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

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int AddressCount = 200000;
constexpr unsigned GeneratorStart = 20240117; // the same addresses on every run

QString g_database;
QTemporaryDir* g_aliases = nullptr; // links to the database, one per first-pass run
std::vector<std::uint32_t> g_numbers;
std::vector<QString> g_addresses;
QString g_addressFile; // the addresses, one per line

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

bool prepareAddresses(const QString& file) {
    std::mt19937 random(GeneratorStart);
    g_numbers.reserve(AddressCount);
    g_addresses.reserve(AddressCount);
    QByteArray lines;
    for (int i = 0; i < AddressCount; ++i) {
        const std::uint32_t n = random();
        g_numbers.push_back(n);
        g_addresses.push_back(movari::IpLocator::numberToAddress(n));
        lines += g_addresses.back().toLatin1() + '\n';
    }
    QFile out(file);
    g_addressFile = file;
    return out.open(QIODevice::WriteOnly) && out.write(lines) == lines.size();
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
        benchmark::DoNotOptimize(cip.lookUp(address));
        benchmark::DoNotOptimize(cip.country().size() + cip.area().size());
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
        benchmark::DoNotOptimize(cip.lookUp(address));
        benchmark::DoNotOptimize(cip.country().size() + cip.area().size());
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

// Reference for the command: the library's lookup loop over the 200,000
// addresses, one IpLocator, both texts read (real time, as for the command).
void BM_LookupLoop(benchmark::State& state) {
    movari::IpLocator cip(g_database, QStringLiteral(" CZ88.NET"));
    for (auto _ : state) {
        for (const QString& address : g_addresses) {
            benchmark::DoNotOptimize(cip.lookUp(address));
            benchmark::DoNotOptimize(cip.country().size() + cip.area().size());
        }
    }
    state.SetItemsProcessed(state.iterations() * AddressCount);
}
BENCHMARK(BM_LookupLoop)->Name("LookupLoop")->Unit(benchmark::kMillisecond)->UseRealTime();

// The command's function, reading the address file and writing to /dev/null.
void BM_IpCommand(benchmark::State& state) {
    const QString home = QFileInfo(g_database).absolutePath();
    const QByteArray input = QFile::encodeName(g_addressFile);
    for (auto _ : state) {
        std::FILE* in = std::fopen(input.constData(), "rb");
        std::FILE* out = std::fopen("/dev/null", "wb");
        const int code = in && out ? lookUpAddresses(home, {}, in, out) : -1;
        if (in)
            std::fclose(in);
        if (out)
            std::fclose(out);
        if (code != 0) {
            state.SkipWithError("the ip command failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * AddressCount);
}
BENCHMARK(BM_IpCommand)->Name("IpCommand")->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef MOVARI_CLI
// The whole process: "movari-cli --home DIR ip" with the address file as its
// standard input and /dev/null as its standard output, waited for.
void BM_IpCommandProcess(benchmark::State& state) {
    const QByteArray program = QByteArrayLiteral(MOVARI_CLI);
    const QByteArray home = QFile::encodeName(QFileInfo(g_database).absolutePath());
    const QByteArray input = QFile::encodeName(g_addressFile);
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--home"),
                          const_cast<char*>(home.constData()), const_cast<char*>("ip"), nullptr};
    for (auto _ : state) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, input.constData(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int failed = posix_spawn(&child, program.constData(), &files, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        int status = 0;
        if (failed || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("movari-cli ip failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * AddressCount);
}
BENCHMARK(BM_IpCommandProcess)->Name("IpCommandProcess")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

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
        benchmark::DoNotOptimize(cip.lookUp(g_addresses[i++ % AddressCount]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WholeFilePerLookup)->Name("WholeFilePerLookup");

// What turning the 200,000 address texts into numbers costs on its own (the
// bare searches below start from numbers).
void BM_ParseAddress(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(movari::IpLocator::addressToNumber(g_addresses[i++ % AddressCount]));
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
// throughput, so all threads together) against the bare search, and the
// command's throughput against the lookup loop's.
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
        if (bare != m_nsPerItem.end()) {
            std::printf("\nper lookup, against BareIndexSearch (%.1f ns):\n", bare->second);
            for (const auto& [name, ns] : m_nsPerItem)
                std::printf("  %-40s %12.1f ns  %8.2fx\n", name.c_str(), ns, ns / bare->second);
        }
        const auto loop = m_nsPerItem.find("LookupLoop/real_time");
        if (loop == m_nsPerItem.end())
            return;
        std::printf("\nthroughput against LookupLoop (%.1f ns per address):\n", loop->second);
        for (const char* name : {"IpCommand/real_time", "IpCommandProcess/real_time"}) {
            const auto command = m_nsPerItem.find(name);
            if (command != m_nsPerItem.end())
                std::printf("  %-40s %12.1f ns  %8.2f\n", name, command->second, loop->second / command->second);
        }
        std::printf("  (target for IpCommand: at least 0.50)\n");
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
    QTemporaryDir aliases;
    g_aliases = &aliases;
    if (!prepareAddresses(aliases.filePath(QStringLiteral("addresses.txt")))) {
        std::fprintf(stderr, "bench_iplocation: cannot write the address file\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
