// bench_startup: proportional memory (PSS of the process and its WebEngine
// children) and start-up time of the client, against a bare WebEngine page
// measured in the same run.
//
// The parent runs the demo service and starts one child process per
// measurement (the same program with --bare-child or --client-child), so each
// measurement starts from a fresh engine:
// - bare: a QWebEngineView shows one small page of the service; ready when it
//   has loaded; memory 2 s later.
// - client: the real client (ClientApp) in a fresh program directory; ready
//   when the login window is first painted; then it signs in as demo/demo123 and
//   memory is taken 2 s after the console is ready.

#include "../common/ProcessMemory.h"

#include "app/ClientApp.h"
#include "app/ClientProcess.h"
#include "core/ServiceConfig.h"
#include "core/Startup.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdio>

#include <map>

namespace {

QElapsedTimer g_sinceStart;
constexpr int SettleMs = 2000;

bool waitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

using movari::bench::processRole;
using movari::bench::processTree;
using movari::bench::pssKiB;

void reportMemory(QTextStream& out) {
    const QList<int> tree = processTree(int(getpid()));
    qint64 total = 0;
    for (int pid : tree) {
        const qint64 pss = pssKiB(pid);
        total += pss;
        // With MOVARI_BENCH_DETAIL set, one line per process on stderr.
        if (qEnvironmentVariableIsSet("MOVARI_BENCH_DETAIL"))
            QTextStream(stderr) << "  process " << pid << " " << processRole(pid) << " " << pss / 1024 << " MiB\n";
        // With MOVARI_BENCH_DETAIL=2, each process's private dirty memory by mapping too.
        if (qEnvironmentVariableIntValue("MOVARI_BENCH_DETAIL") == 2) {
            QTextStream err(stderr);
            err << "    PSS anon/file/shmem (KiB): " << movari::bench::rollupKiB(pid, QStringLiteral("Pss_Anon")) << '/'
                << movari::bench::rollupKiB(pid, QStringLiteral("Pss_File")) << '/'
                << movari::bench::rollupKiB(pid, QStringLiteral("Pss_Shmem")) << "; private dirty by mapping (KiB):";
            const auto mappings = movari::bench::byMappingKiB(pid);
            for (qsizetype i = 0; i < std::min<qsizetype>(6, mappings.size()); ++i)
                err << ' ' << mappings[i].first << '=' << mappings[i].second;
            err << "\n    PSS by mapping (KiB):";
            const auto pss = movari::bench::byMappingKiB(pid, QStringLiteral("Pss"));
            for (qsizetype i = 0; i < std::min<qsizetype>(14, pss.size()); ++i)
                err << ' ' << pss[i].first << '=' << pss[i].second;
            err << "\n";
        }
    }
    out << "pss_kib=" << total << "\nprocesses=" << tree.size() << "\n";
}

int bareChild(const QString& url) {
    QApplication app(
        *new int(1), new char* [1] { const_cast<char*>("bench_startup") });
    QTextStream out(stdout);
    QWebEngineView view;
    view.resize(1000, 700);
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        if (ok && !loaded) {
            loaded = true;
            out << "ready_ms=" << g_sinceStart.elapsed() << "\n";
        }
    });
    view.show();
    view.load(QUrl(url));
    if (!waitFor([&] { return loaded; }, 60000))
        return 1;
    waitFor([] { return false; }, SettleMs);
    reportMemory(out);
    return 0;
}

// Times the first paint of the login window.
class PaintWatch : public QObject {
public:
    qint64 firstPaintMs = -1;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && firstPaintMs < 0)
            firstPaintMs = g_sinceStart.elapsed();
        return QObject::eventFilter(watched, event);
    }
};

int clientChild() {
    movari::prepareClientProcess(); // as the client's main does
    QApplication app(
        *new int(1), new char* [1] { const_cast<char*>("bench_startup") });
    movari::prepareClientApplication();
    QTextStream out(stdout);
    const QString dir = qEnvironmentVariable("MOVARI_HOME");
    movari::Startup::ensureSettingsFile(dir);
    movari::ClientApp client(dir, movari::ServiceConfig::load(dir));
    QWidget& window = client.window();
    PaintWatch watch;
    window.installEventFilter(&watch);
    client.start();
    if (!waitFor([&] { return watch.firstPaintMs >= 0; }, 20000))
        return 1;
    out << "ready_ms=" << watch.firstPaintMs << "\n";
    if (!waitFor([&] { return client.browsersReady(); }, 20000))
        return 1;
    window.findChild<QComboBox*>(QStringLiteral("accountBox"))->setEditText(QStringLiteral("demo"));
    window.findChild<QLineEdit*>(QStringLiteral("passwordBox"))->setText(QStringLiteral("demo123"));
    window.findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    if (!waitFor([&] { return client.signIn().state() == movari::SignIn::State::Ready; }, 60000))
        return 1;
    out << "console_ms=" << g_sinceStart.elapsed() << "\n";
    if (qEnvironmentVariableIsSet("MOVARI_BENCH_DROP_SIGNIN")) {
        // The variant the design asks for: measured once the hidden sign-in pages are gone.
        if (!waitFor([&] { return !client.signInBrowsersAlive(); }, 20000))
            return 1;
    }
    waitFor([] { return false; }, SettleMs);
    reportMemory(out);
    out.flush();
    // The measurement is taken; the process ends here without tearing the client down.
    std::fflush(stdout);
    _exit(0);
}

// ---- Parent ----------------------------------------------------------------------

movari::demo::DemoService* g_service = nullptr;
QString g_self;

std::map<QString, double> runChild(const QStringList& args, const QString& home) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!home.isEmpty())
        env.insert(QStringLiteral("MOVARI_HOME"), home);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // MOVARI_BENCH_WRAPPER runs each child under a tool (for example heaptrack).
    const QString wrapper = qEnvironmentVariable("MOVARI_BENCH_WRAPPER");
    if (wrapper.isEmpty())
        child.start(g_self, args);
    else
        child.start(wrapper, QStringList{g_self} + args);
    // The demo service lives in this process: keep its event loop running.
    waitFor([&] { return child.state() == QProcess::NotRunning; }, 120000);
    std::map<QString, double> values;
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values[line.left(eq)] = line.mid(eq + 1).toDouble();
    }
    if (child.exitCode() != 0)
        values.clear();
    return values;
}

QString writeHome(QTemporaryDir& home) {
    QFile ini(home.filePath(QStringLiteral("service.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return QString();
    const QString base = g_service->baseUrl();
    QTextStream(&ini) << "[service]\nLoginServer=" << base << "\nWebSite=" << base << "\nPictureServer=" << base
                      << "/pic{n}\nWeChatApi=" << base << "/wxapi\nWeChatFileApi=" << base << "/wxfile\n";
    return home.path();
}

std::map<QString, double> runClient(bool dropSignIn) {
    QTemporaryDir home;
    const QString dir = writeHome(home);
    if (dir.isEmpty())
        return {};
    if (dropSignIn)
        qputenv("MOVARI_BENCH_DROP_SIGNIN", "1");
    else
        qunsetenv("MOVARI_BENCH_DROP_SIGNIN");
    auto values = runChild({QStringLiteral("--client-child")}, dir);
    qunsetenv("MOVARI_BENCH_DROP_SIGNIN");
    return values;
}

struct Sums {
    double bareMiB = 0, clientMiB = 0, droppedMiB = 0, bareLoad = 0, loginShown = 0, console = 0;
    double bareProcesses = 0, clientProcesses = 0, droppedProcesses = 0;
    QList<double> ratios, droppedRatios;
    int runs = 0;
};
Sums g_sums;

// One iteration: a bare page, the client as it ships, and the client with the
// sign-in pages dropped, each in a fresh process, one right after the other so
// that the three see the same machine (PSS depends on what else shares the libraries).
void BM_ClientAgainstBarePage(benchmark::State& state) {
    Sums sums;
    for (auto _ : state) {
        const auto bare = runChild(
            {QStringLiteral("--bare-child"), g_service->baseUrl() + QStringLiteral("/ad1.jsp?id=1")}, QString());
        const auto client = runClient(false);
        const auto dropped = runClient(true);
        if (bare.empty() || client.empty() || dropped.empty()) {
            state.SkipWithError("a child process failed");
            return;
        }
        state.SetIterationTime(client.at(QStringLiteral("ready_ms")) / 1000.0);
        const double b = bare.at(QStringLiteral("pss_kib")) / 1024.0;
        const double c = client.at(QStringLiteral("pss_kib")) / 1024.0;
        const double d = dropped.at(QStringLiteral("pss_kib")) / 1024.0;
        sums.bareMiB += b;
        sums.clientMiB += c;
        sums.droppedMiB += d;
        sums.ratios << c / b;
        sums.droppedRatios << d / b;
        sums.bareLoad += bare.at(QStringLiteral("ready_ms"));
        sums.loginShown += client.at(QStringLiteral("ready_ms"));
        sums.console += client.at(QStringLiteral("console_ms"));
        sums.bareProcesses += bare.at(QStringLiteral("processes"));
        sums.clientProcesses += client.at(QStringLiteral("processes"));
        sums.droppedProcesses += dropped.at(QStringLiteral("processes"));
        ++sums.runs;
    }
    using benchmark::Counter;
    state.counters["bare_MiB"] = Counter(sums.bareMiB, Counter::kAvgIterations);
    state.counters["client_MiB"] = Counter(sums.clientMiB, Counter::kAvgIterations);
    state.counters["dropped_MiB"] = Counter(sums.droppedMiB, Counter::kAvgIterations);
    state.counters["bare_load_ms"] = Counter(sums.bareLoad, Counter::kAvgIterations);
    state.counters["console_ms"] = Counter(sums.console, Counter::kAvgIterations);
    g_sums = sums;
}

BENCHMARK(BM_ClientAgainstBarePage)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    g_sinceStart.start();
    if (argc > 2 && QByteArray(argv[1]) == "--bare-child")
        return bareChild(QString::fromLocal8Bit(argv[2]));
    if (argc > 1 && QByteArray(argv[1]) == "--client-child")
        return clientChild();

    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    movari::demo::DemoService service(movari::ServiceConfig::defaults());
    if (service.listen(0) == 0)
        return 1;
    g_service = &service;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    QTextStream out(stdout);
    const Sums& m = g_sums;
    if (m.runs) {
        const auto avg = [&m](double sum) { return QString::number(sum / m.runs, 'f', 1); };
        out << "PSS (MiB, mean of " << m.runs << "): bare page " << avg(m.bareMiB) << " (" << avg(m.bareProcesses)
            << " processes), client with console " << avg(m.clientMiB) << " (" << avg(m.clientProcesses)
            << "), client with the sign-in pages dropped " << avg(m.droppedMiB) << " (" << avg(m.droppedProcesses)
            << ")\n";
        out << "PSS ratio to the bare page (median of the runs): client " << QString::number(median(m.ratios), 'f', 3)
            << ", sign-in pages dropped " << QString::number(median(m.droppedRatios), 'f', 3) << " (target <= 1.15)\n";
        out << "Start (ms, mean): login window painted " << avg(m.loginShown) << ", bare page loaded "
            << avg(m.bareLoad) << " (target: the window not later), console ready " << avg(m.console) << "\n";
    }
    return 0;
}
