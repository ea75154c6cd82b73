// bench_soak: the client's memory over a simulated working day, against its
// own memory after the first hour (the first cycle) of the same run.
//
// The parent runs the demo service and starts the day in a child process (the
// same program with --day-child), so the measurement starts from a fresh
// engine. The child signs the real client (ClientApp) in as demo/demo123 in a
// fresh program directory, waits until the hidden sign-in pages are gone, and
// then repeats one cycle:
// - the console window is hidden and brought back;
// - the page switches mode to the workbench and back to concise
//   (movarivb.change_ms(location.href, '2'), then '1'), which loads the
//   console page again each time;
// - the page sends its share of the day's bridge requests through
//   movarivb.VBMache, in batches, half visitor adds and half visitor page
//   reads (the requests the reference console sends when a visitor arrives),
//   and each batch's callbacks are counted in the page before the next goes.
// The memory of the client and its WebEngine processes is taken after the
// first cycle, at every fifth of the day and at its end, each time after a
// short settle: the private memory (USS, private clean and dirty, from
// smaps_rollup), which other programs cannot sway, its private dirty part,
// and PSS beside them. The store's size, the page's element count and its
// script heap are taken with it, to tell what grows.
//
// - the page raises its share of the day's alerts of every kind (visitor
//   balloon, new message with its conversation row, WeChat message, call,
//   tip reminder, pushed notice, confirmation), then clears them.
//
// MOVARI_SOAK_CYCLES, MOVARI_SOAK_REQUESTS and MOVARI_SOAK_ALERTS change the
// length of the day (default 250 cycles, 10,000 requests, 1,000 alerts of each
// kind); MOVARI_SOAK_STEPS names the steps a cycle runs (default
// "hide,mode,requests,alerts"), to find which one makes memory
// grow; MOVARI_SOAK_GC=1 collects the page's garbage before each sample.

#include "../common/ProcessMemory.h"

#include "app/ClientApp.h"
#include "app/ConsoleStage.h"
#include "console/view/ConsoleRecoveryDesk.h"
#include "app/ClientProcess.h"
#include "core/ServiceConfig.h"
#include "core/Startup.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace {

constexpr int DefaultCycles = 250;
constexpr int DefaultRequests = 10000;
constexpr int BatchSize = 50;
constexpr int DefaultAlerts = 1000;
// A sample waits until the cycle's work is over, the end of its last mode
// switch included (the overlay goes 1.5 s after the switch, and the client
// trims its heap then).
constexpr int SettleMs = 2500;
constexpr int SampleParts = 5;

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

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

void pause(int ms) {
    waitFor([] { return false; }, ms);
}

// ---- Child: one working day -------------------------------------------------------

// The script's text result, or nothing when it did not answer in time.
std::optional<QString> evaluate(movari::WebEngineBrowser& browser, const QString& script, int ms = 30000) {
    bool done = false;
    QString result;
    browser.evaluate(script, [&](const QString& value) {
        result = value;
        done = true;
    });
    if (!waitFor([&] { return done; }, ms))
        return std::nullopt;
    return result;
}

bool fail(const char* step, int cycle) {
    QTextStream(stderr) << "bench_soak: " << step << " did not finish (cycle " << cycle << ")\n";
    return false;
}

// The console page is loaded and offers the client object. A page that still
// carries the mark is the one from before a navigation.
bool waitForConsolePage(movari::WebEngineBrowser& browser) {
    return waitFor(
        [&] {
            const auto ready =
                evaluate(browser,
                         QStringLiteral("(window.__soakMark === undefined && document.readyState === "
                                        "'complete' && window.movarivb && typeof movarivb.VBMache === "
                                        "'function' && document.getElementById('MyData')) ? 'ready' : ''"),
                         2000);
            return ready && *ready == QLatin1String("ready");
        },
        60000);
}

bool switchMode(movari::WebEngineBrowser& browser, const QString& mode) {
    browser.runScript(QStringLiteral("window.__soakMark = 1; movarivb.change_ms(location.href, '%1');").arg(mode));
    return waitForConsolePage(browser);
}

// Requests first .. first + count - 1 of the day, sent at once; the page counts
// the callbacks. Even numbers add a visitor, odd ones read a page of visitors.
// The sender is defined once per document and each batch is a short call: the
// engine keeps the source of every script it runs, and a long script per batch
// would be the bench's own growth, not the client's.
QString batchScript(int first, int count) {
    return QStringLiteral("(window.__soakBatch || (window.__soakBatch = %1))(%2, %3)")
        .arg(QStringLiteral(R"JS(
function (first, count) {
    var s = window.session || { userid: 'demo', iid: 0 };
    var cities = ['广州', '深圳', '上海', '北京', '杭州', '成都'];
    function two(n) { return (n < 10 ? '0' : '') + n; }
    var d = new Date();
    var stamp = d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + ' ' +
        two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds());
    window.__soakDone = 0;
    for (var i = 0; i < count; ++i) {
        var seq = first + i;
        var callback = '__soakAnswer' + seq;
        window[callback] = (function (name) {
            return function () { delete window[name]; ++window.__soakDone; };
        })(callback);
        var act, data;
        if (seq % 2 === 0) {
            act = 'add';
            data = { a: String(70000000 + seq), b: '1', c: 'V' + seq, d: '', e: '0',
                     f: cities[seq % cities.length] + '访客', g: stamp, Wxuserid: s.userid, Iid: String(s.iid) };
        } else {
            act = 'sel';
            data = { Wxuserid: s.userid, Iid: String(s.iid), num: '10', pgsize: String(1 + (seq >> 1) % 5) };
        }
        document.getElementById('MyData').value = '';
        movarivb.VBMache(JSON.stringify({ Tname: 'VBWbTalker', Act: act, JData: JSON.stringify(data), WbData: '1',
                                          WbEle: '', Jcontrl: JSON.stringify({ JPra: '1', JFun: callback, JQt: '' }) }));
    }
    return String(count);
})JS"),
             QString::number(first), QString::number(count));
}

// Raises count alerts of every kind from the page, numbered from first, and
// clears them; answers the number raised.
QString alertScript(int first, int count) {
    return QStringLiteral(R"JS(
(function (first, count) {
    var kinds = ['1', '2', '3'];
    for (var i = 0; i < count; ++i) {
        var seq = first + i;
        var name = '访客' + (seq % 5);
        movarivb.showqipao('1', String(seq), '10.0.' + (seq % 250) + '.1', location.origin + '/p' + seq);
        movarivb.xiaoxi_tishi('V' + seq, name, '广州', kinds[seq % 3],
                              '<span style="color:#333">消息 ' + seq + ' 的内容比较长一些</span>', '0');
        movarivb.shanshuo(1, 0);
        movarivb.showtishi1(1, '有1条新消息！');
        movarivb.shanshuo(3, 0);
        movarivb.showtishi1(1, '收到微信粉丝消息');
        movarivb.shanshuo(2, 0);
        movarivb.showtishi1(1, '有1个新电话！');
        movarivb.showtishi1(2, '');
        movarivb.tuisong(String(seq), '1');
        movarivb.querenkuang('确认 ' + seq, '');
        movarivb.fankui(name, '1');
    }
    movarivb.qing_kong();
    movarivb.chongfu2();
    return String(count);
})(%1, %2)
)JS")
        .arg(first)
        .arg(count);
}

bool raiseAlerts(movari::ClientApp& client, int first, int count) {
    if (count <= 0)
        return true;
    const auto raised = evaluate(*client.consoleBrowser(), alertScript(first, count));
    if (!raised || raised->toInt() != count)
        return false;
    // The calls reach the client through the channel; the last ones clear what the first raised.
    const bool cleared = waitFor([&] { return !client.alertDesk().center().flashing() && !client.alertDesk().tip().isOpen(); }, 10000);
    client.alertDesk().panel().clear();
    return cleared;
}

bool sendRequests(movari::WebEngineBrowser& browser, int first, int count) {
    for (int sent = 0; sent < count; sent += BatchSize) {
        const int batch = std::min(BatchSize, count - sent);
        const auto started = evaluate(browser, batchScript(first + sent, batch));
        if (!started || started->toInt() != batch)
            return false;
        const QString expected = QString::number(batch);
        const bool answered = waitFor(
            [&] {
                const auto done = evaluate(browser, QStringLiteral("String(window.__soakDone)"), 5000);
                return done && *done == expected;
            },
            60000);
        if (!answered)
            return false;
    }
    return true;
}

void reportSample(QTextStream& out, movari::WebEngineBrowser& browser, const QString& dir, int cycle, int requests) {
    if (qEnvironmentVariableIsSet("MOVARI_SOAK_GC"))
        evaluate(browser, QStringLiteral("window.gc && gc(); ''"));
    pause(SettleMs);
    const movari::bench::TreeMemory memory = movari::bench::treeMemory(int(getpid()));
    qint64 storeBytes = 0;
    for (const char* suffix : {"", "-wal", "-journal"})
        storeBytes += QFileInfo(dir + QStringLiteral("/ldb.dll") + QLatin1String(suffix)).size();
    const QString page = evaluate(browser, QStringLiteral("document.getElementsByTagName('*').length + ',' + "
                                                          "(performance.memory ? performance.memory.usedJSHeapSize "
                                                          ": -1)"))
                             .value_or(QStringLiteral("-1,-1"));
    const auto kind = [&](const char* name) {
        const auto it = memory.byKindKiB.find(QLatin1String(name));
        return it == memory.byKindKiB.end() ? 0 : it->second;
    };
    const qint64 main = kind("main");
    const qint64 renderer = kind("renderer");
    out << "sample=" << cycle << ',' << requests << ',' << memory.totalKiB << ',' << main << ',' << renderer << ','
        << memory.totalKiB - main - renderer << ',' << memory.privateDirtyKiB << ',' << memory.processes << ','
        << storeBytes << ',' << page << ',' << memory.privateKiB << "\n";
    out.flush();
    // With MOVARI_BENCH_DETAIL set, one line per process on stderr.
    if (qEnvironmentVariableIsSet("MOVARI_BENCH_DETAIL"))
        for (int pid : movari::bench::processTree(int(getpid())))
            QTextStream(stderr) << "  cycle " << cycle << " process " << pid << " " << movari::bench::processRole(pid)
                                << " " << movari::bench::pssKiB(pid) << " KiB, private clean "
                                << movari::bench::rollupKiB(pid, QStringLiteral("Private_Clean"))
                                << " KiB, private dirty "
                                << movari::bench::rollupKiB(pid, QStringLiteral("Private_Dirty")) << " KiB\n";
    // With MOVARI_BENCH_DETAIL=2, the main process's private dirty memory by mapping.
    if (qEnvironmentVariableIntValue("MOVARI_BENCH_DETAIL") == 2) {
        QTextStream err(stderr);
        err << "  cycle " << cycle << " main by mapping:";
        const auto mappings = movari::bench::byMappingKiB(int(getpid()));
        for (qsizetype i = 0; i < std::min<qsizetype>(6, mappings.size()); ++i)
            err << ' ' << mappings[i].first << '=' << mappings[i].second;
        err << " KiB\n";
    }
}

bool runDay(movari::ClientApp& client, const QString& dir, QTextStream& out) {
    const int cycles = envInt("MOVARI_SOAK_CYCLES", DefaultCycles);
    const int requests = envInt("MOVARI_SOAK_REQUESTS", DefaultRequests);
    const int alerts = envInt("MOVARI_SOAK_ALERTS", DefaultAlerts);
    const QStringList steps = qEnvironmentVariable("MOVARI_SOAK_STEPS", QStringLiteral("hide,mode,requests,alerts"))
                                  .split(QLatin1Char(','));
    int alertsRaised = 0;
    qint64 alertMs = 0;
    movari::WebEngineBrowser& browser = *client.consoleBrowser();
    movari::ConsoleWindow& window = client.window();
    if (!waitForConsolePage(browser))
        return fail("console page", 0);

    // Samples after the first cycle and at every fifth of the day.
    QList<int> sampleAfter{1};
    for (int part = 1; part <= SampleParts; ++part)
        sampleAfter << std::max(1, cycles * part / SampleParts);

    qint64 hideShowMs = 0, modeMs = 0, requestMs = 0;
    int sent = 0;
    QElapsedTimer clock;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        clock.start();
        if (steps.contains(QLatin1String("hide"))) {
            window.hide();
            if (!waitFor([&] { return !window.isVisible(); }, 5000))
                return fail("hide", cycle);
            pause(50);
            window.bringToFront();
            if (!waitFor([&] { return window.isVisible(); }, 5000))
                return fail("show", cycle);
        }
        hideShowMs += clock.restart();

        if (steps.contains(QLatin1String("mode"))) {
            if (!switchMode(browser, QStringLiteral("2")))
                return fail("mode switch to 2", cycle);
            if (!switchMode(browser, QStringLiteral("1")))
                return fail("mode switch to 1", cycle);
        }
        modeMs += clock.restart();

        // The day's requests spread evenly over the cycles.
        const int due = steps.contains(QLatin1String("requests")) ? int(qint64(requests) * cycle / cycles) - sent : 0;
        if (!sendRequests(browser, sent, due))
            return fail("requests", cycle);
        sent += due;
        requestMs += clock.restart();

        const int alertsDue =
            steps.contains(QLatin1String("alerts")) ? int(qint64(alerts) * cycle / cycles) - alertsRaised : 0;
        if (!raiseAlerts(client, alertsRaised, alertsDue))
            return fail("alerts", cycle);
        alertsRaised += alertsDue;
        alertMs += clock.restart();

        if (sampleAfter.contains(cycle))
            reportSample(out, browser, dir, cycle, sent);
    }
    out << "cycles=" << cycles << "\nrequests=" << sent << "\nhide_show_ms=" << hideShowMs << "\nmode_ms=" << modeMs
        << "\nrequest_ms=" << requestMs << "\nalerts_per_kind=" << alertsRaised << "\nalert_ms=" << alertMs << "\n";
    return true;
}

// After the day: the console's renderer is killed MOVARI_SOAK_KILLS times
// (default 20); each time the client loads the console again and the next kill
// waits for it. PSS before the first kill and after the last tells whether a
// reload leaves anything behind.
bool runRendererKills(movari::ClientApp& client, QTextStream& out) {
    bool set = false;
    const int chosen = qEnvironmentVariableIntValue("MOVARI_SOAK_KILLS", &set);
    const int kills = set ? chosen : 20;
    if (kills <= 0)
        return true;
    movari::WebEngineBrowser& browser = *client.consoleBrowser();
    // The client gives up after a few ends in five minutes; here every end is reloaded.
    client.console()->recovery().rule().setReloadLimit(kills + 1);
    pause(SettleMs);
    out << "before_kills_kib=" << movari::bench::treeMemory(int(getpid())).totalKiB << "\n";
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kills; ++i) {
        const qint64 pid = browser.renderProcessPid();
        if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
            return fail("renderer kill", i);
        if (!waitFor([&] { return browser.renderProcessPid() > 0 && browser.renderProcessPid() != pid; }, 30000) ||
            !waitForConsolePage(browser)) {
            QTextStream(stderr) << "bench_soak: after kill " << i << " of renderer " << pid << ": renderer "
                                << browser.renderProcessPid() << ", loading " << browser.isBusy() << ", address "
                                << browser.url().toString() << ", page state "
                                << evaluate(browser, QStringLiteral("document.readyState + ' ' + typeof movarivb"),
                                            2000)
                                       .value_or(QStringLiteral("(no answer)"))
                                << "\n";
            return fail("console reload after a renderer kill", i);
        }
    }
    out << "kill_reload_ms=" << double(clock.elapsed()) / kills << "\n";
    pause(SettleMs);
    out << "after_kills_kib=" << movari::bench::treeMemory(int(getpid())).totalKiB << "\nkills=" << kills << "\n";
    return true;
}

int dayChild() {
    movari::prepareClientProcess(); // as the client's main does
    // The page's script heap is read exactly (without this the engine rounds it
    // to coarse steps). With MOVARI_SOAK_GC set, the page's garbage is collected
    // before each sample, to tell garbage not yet collected from memory still held.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --enable-precise-memory-info";
    if (qEnvironmentVariableIsSet("MOVARI_SOAK_GC"))
        flags += " --js-flags=--expose-gc";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QApplication app(
        *new int(1), new char* [1] { const_cast<char*>("bench_soak") });
    movari::prepareClientApplication();
    QTextStream out(stdout);
    const QString dir = qEnvironmentVariable("MOVARI_HOME");
    movari::Startup::ensureSettingsFile(dir);
    movari::ClientApp client(dir, movari::ServiceConfig::load(dir));
    client.start();
    if (!waitFor([&] { return client.browsersReady(); }, 20000))
        return 1;
    QWidget& window = client.window();
    window.findChild<QComboBox*>(QStringLiteral("accountBox"))->setEditText(QStringLiteral("demo"));
    window.findChild<QLineEdit*>(QStringLiteral("passwordBox"))->setText(QStringLiteral("demo123"));
    window.findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    if (!waitFor([&] { return client.signIn().state() == movari::SignIn::State::Ready; }, 60000))
        return 1;
    // The day starts once the client has settled into its working shape.
    if (!waitFor([&] { return !client.signInBrowsersAlive(); }, 30000))
        return 1;
    if (!runDay(client, dir, out))
        return 1;
    if (!runRendererKills(client, out))
        return 1;
    out.flush();
    // The measurement is taken; the process ends here without tearing the client down.
    std::fflush(stdout);
    _exit(0);
}

// ---- Parent ----------------------------------------------------------------------

struct Sample {
    int cycle = 0;
    int requests = 0;
    double totalKiB = 0, mainKiB = 0, rendererKiB = 0, otherKiB = 0, privateDirtyKiB = 0, privateKiB = 0;
    int processes = 0;
    double storeBytes = 0, domNodes = 0, jsHeapBytes = 0;
};

struct Day {
    std::map<QString, double> values;
    QList<Sample> samples;
    double dayMs = 0;
};

movari::demo::DemoService* g_service = nullptr;
QString g_self;
std::optional<Day> g_day;

std::optional<Day> runDayChild() {
    QTemporaryDir home;
    QFile ini(home.filePath(QStringLiteral("service.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return std::nullopt;
    QTextStream(&ini) << "[service]\nLoginServer=" << g_service->baseUrl() << "\nWebSite=" << g_service->baseUrl()
                      << "\n";
    ini.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOVARI_HOME"), home.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    // MOVARI_SOAK_WRAPPER runs the day under a tool (for example heaptrack).
    const QString wrapper = qEnvironmentVariable("MOVARI_SOAK_WRAPPER");
    if (wrapper.isEmpty())
        child.start(g_self, {QStringLiteral("--day-child")});
    else
        child.start(wrapper, {g_self, QStringLiteral("--day-child")});
    // The demo service lives in this process: keep its event loop running.
    waitFor([&] { return child.state() == QProcess::NotRunning; }, 30 * 60 * 1000);
    Day day;
    day.dayMs = double(clock.elapsed());
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key != QLatin1String("sample")) {
            day.values[key] = value.toDouble();
            continue;
        }
        const QStringList f = value.split(QLatin1Char(','));
        if (f.size() != 12)
            return std::nullopt;
        Sample sample;
        sample.cycle = f[0].toInt();
        sample.requests = f[1].toInt();
        sample.totalKiB = f[2].toDouble();
        sample.mainKiB = f[3].toDouble();
        sample.rendererKiB = f[4].toDouble();
        sample.otherKiB = f[5].toDouble();
        sample.privateDirtyKiB = f[6].toDouble();
        sample.processes = f[7].toInt();
        sample.storeBytes = f[8].toDouble();
        sample.domNodes = f[9].toDouble();
        sample.jsHeapBytes = f[10].toDouble();
        sample.privateKiB = f[11].toDouble();
        day.samples << sample;
    }
    if (day.samples.size() < 2 || !day.values.count(QStringLiteral("cycles")))
        return std::nullopt;
    return day;
}

double growthPer1000(const Sample& a, const Sample& b, double Sample::*field) {
    return b.requests > a.requests ? (b.*field - a.*field) / (b.requests - a.requests) * 1000.0 : 0.0;
}

void BM_WorkingDay(benchmark::State& state) {
    for (auto _ : state) {
        g_day = runDayChild();
        if (!g_day) {
            state.SkipWithError("the day's child process failed");
            return;
        }
        state.SetIterationTime(g_day->dayMs / 1000.0);
    }
    const Day& day = *g_day;
    const Sample& first = day.samples.front();
    const Sample& end = day.samples.back();
    const double cycles = day.values.at(QStringLiteral("cycles"));
    using benchmark::Counter;
    state.counters["uss_first_MiB"] = first.privateKiB / 1024.0;
    state.counters["uss_end_MiB"] = end.privateKiB / 1024.0;
    state.counters["uss_end_per_first"] = end.privateKiB / first.privateKiB;
    state.counters["dirty_end_per_first"] = end.privateDirtyKiB / first.privateDirtyKiB;
    state.counters["pss_end_per_first"] = end.totalKiB / first.totalKiB;
    state.counters["KiB_per_1k_req"] = growthPer1000(first, end, &Sample::totalKiB);
    if (day.values.count(QStringLiteral("kills"))) {
        state.counters["kills"] = day.values.at(QStringLiteral("kills"));
        state.counters["after_kills_per_before"] =
            day.values.at(QStringLiteral("after_kills_kib")) / day.values.at(QStringLiteral("before_kills_kib"));
    }
    state.counters["cycle_ms"] =
        (day.values.at(QStringLiteral("hide_show_ms")) + day.values.at(QStringLiteral("mode_ms")) +
         day.values.at(QStringLiteral("request_ms")) +
         (day.values.count(QStringLiteral("alert_ms")) ? day.values.at(QStringLiteral("alert_ms")) : 0.0)) /
        cycles;
}

BENCHMARK(BM_WorkingDay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void printDay(const Day& day) {
    QTextStream out(stdout);
    const auto mib = [](double kib) { return QString::number(kib / 1024.0, 'f', 1); };
    out << "\ncycle  requests  USS MiB  private dirty MiB  PSS MiB  (client  renderer  other)  processes  store KiB  "
           "page elements  JS heap KiB\n";
    for (const Sample& s : day.samples)
        out << QString::number(s.cycle).rightJustified(5) << QString::number(s.requests).rightJustified(10)
            << mib(s.privateKiB).rightJustified(9) << mib(s.privateDirtyKiB).rightJustified(19)
            << mib(s.totalKiB).rightJustified(9) << mib(s.mainKiB).rightJustified(10)
            << mib(s.rendererKiB).rightJustified(10) << mib(s.otherKiB).rightJustified(8)
            << QString::number(s.processes).rightJustified(11)
            << QString::number(s.storeBytes / 1024.0, 'f', 0).rightJustified(11)
            << QString::number(s.domNodes, 'f', 0).rightJustified(15)
            << QString::number(s.jsHeapBytes / 1024.0, 'f', 0).rightJustified(13) << "\n";

    const Sample& first = day.samples.front();
    const Sample& end = day.samples.back();
    const double cycles = day.values.at(QStringLiteral("cycles"));
    const double hideShow = day.values.at(QStringLiteral("hide_show_ms"));
    const double mode = day.values.at(QStringLiteral("mode_ms"));
    const double requests = day.values.at(QStringLiteral("request_ms"));
    const auto ratio = [](double a, double b) { return QString::number(a / b, 'f', 3); };
    out << "\nPrivate memory (USS) after the first cycle " << mib(first.privateKiB) << " MiB, at the end "
        << mib(end.privateKiB) << " MiB, end/first " << ratio(end.privateKiB, first.privateKiB)
        << " (target <= 1.05); private dirty " << mib(first.privateDirtyKiB) << " -> " << mib(end.privateDirtyKiB)
        << " MiB, end/first " << ratio(end.privateDirtyKiB, first.privateDirtyKiB) << "; PSS " << mib(first.totalKiB)
        << " -> " << mib(end.totalKiB) << " MiB, end/first " << ratio(end.totalKiB, first.totalKiB) << "\n";
    out << "Growth per 1,000 requests after the first cycle: "
        << QString::number(growthPer1000(first, end, &Sample::privateKiB), 'f', 0) << " KiB private; PSS "
        << QString::number(growthPer1000(first, end, &Sample::totalKiB), 'f', 0) << " KiB (client "
        << QString::number(growthPer1000(first, end, &Sample::mainKiB), 'f', 0) << ", renderer "
        << QString::number(growthPer1000(first, end, &Sample::rendererKiB), 'f', 0) << ", other "
        << QString::number(growthPer1000(first, end, &Sample::otherKiB), 'f', 0) << "; private dirty "
        << QString::number(growthPer1000(first, end, &Sample::privateDirtyKiB), 'f', 0) << "; store file "
        << QString::number(growthPer1000(first, end, &Sample::storeBytes) / 1024.0, 'f', 0) << ")\n";
    if (day.values.count(QStringLiteral("alerts_per_kind")))
        out << "Alerts raised and cleared: " << day.values.at(QStringLiteral("alerts_per_kind"))
            << " of each of seven kinds, " << QString::number(day.values.at(QStringLiteral("alert_ms")) / cycles, 'f', 0)
            << " ms per cycle\n";
    if (day.samples.size() > 2) {
        // Without the first fifth: the engine's caches fill during the first page loads.
        const Sample& warm = day.samples[1];
        out << "From cycle " << warm.cycle << " on: USS " << mib(warm.privateKiB) << " -> " << mib(end.privateKiB)
            << " MiB, end/then " << ratio(end.privateKiB, warm.privateKiB) << "; PSS " << mib(warm.totalKiB) << " -> "
            << mib(end.totalKiB) << " MiB, end/then " << QString::number(end.totalKiB / warm.totalKiB, 'f', 3) << ", "
            << QString::number(growthPer1000(warm, end, &Sample::totalKiB), 'f', 0)
            << " KiB per 1,000 requests; private dirty " << mib(warm.privateDirtyKiB) << " -> "
            << mib(end.privateDirtyKiB) << " MiB, end/then "
            << QString::number(end.privateDirtyKiB / warm.privateDirtyKiB, 'f', 3) << "\n";
    }
    out << "Per cycle (ms, mean of " << cycles
        << "): " << QString::number((hideShow + mode + requests) / cycles, 'f', 0) << " (hide and show "
        << QString::number(hideShow / cycles, 'f', 0) << ", two mode switches "
        << QString::number(mode / cycles, 'f', 0) << ", " << QString::number(end.requests / cycles, 'f', 0)
        << " requests " << QString::number(requests / cycles, 'f', 0) << "); requests "
        << (end.requests ? QString::number(requests / end.requests * 1000.0, 'f', 0) : QStringLiteral("-"))
        << " ms per 1,000; whole run " << QString::number(day.dayMs / 1000.0, 'f', 0) << " s\n";
    if (day.values.count(QStringLiteral("kills")))
        out << "\nRenderer kills after the day: " << day.values.at(QStringLiteral("kills")) << ", PSS "
            << mib(day.values.at(QStringLiteral("before_kills_kib"))) << " -> "
            << mib(day.values.at(QStringLiteral("after_kills_kib"))) << " MiB (ratio "
            << QString::number(day.values.at(QStringLiteral("after_kills_kib")) /
                                   day.values.at(QStringLiteral("before_kills_kib")),
                               'f', 3)
            << "), " << QString::number(day.values.at(QStringLiteral("kill_reload_ms")), 'f', 0)
            << " ms per kill and reload\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--day-child")
        return dayChild();

    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    movari::demo::DemoService service(movari::ServiceConfig::defaults());
    if (service.listen(0) == 0)
        return 1;
    g_service = &service;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_day)
        printDay(*g_day);
    return 0;
}
