// The page's calls of movarivb on the real engine, timed inside the page
// (performance.now). "Sync/..." is the client's path: each call ends before
// it returns (prompt channel, movari-wait for calls that end later).
// "Async/..." is the same client object and bridge reached the way a web
// channel reaches it: each call returns a promise, and the bridge's answer
// comes back as a channel signal that the page applies. Both run in the same
// process, against the same database, one after the other.
//
// Counters: median_us is the median time of one call (GetNet, rreg: the mean
// of a chain of Chain calls), or from a request's call to its callback.

#include "console/ConsoleClientObject.h"
#include "console/ScriptBridge.h"
#include "platform/Page.h"
#include "platform/qt/PageCalls.h"
#include "platform/qt/WebEngineBrowser.h"
#include "standins/StandinServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace movari;

namespace {

// Times calls of the client object from inside QtWebEngine pages and reports per-call times that
// the page measures itself. World builds everything once, before any benchmark: a local
// StandinServer serving PageHtml; a WebEngineBrowser whose page calls movarivb directly (sync);
// and a plain QWebEnginePage wired through QWebChannel to a second ConsoleClientObject and
// ScriptBridge, whose answers return as ChannelAnswers signals (async). Both bridges share one
// home directory. run waits for a script's return value, while runAsync waits until the page calls
// answers.measured; both pass the page's number to SetIterationTime, and report adds the median as
// a counter. Chain is how many calls one GetNet or rreg sample averages over.
constexpr int Chain = 20;
// Rows equals num '500' in selectAll, so the select returns a full page of the visitors World
// added.
constexpr int Rows = 500;

// Served to both pages. request wraps an action in the JSON text that VBMache takes, with JData
// and Jcontrl nested as strings; visitor() bumps added so each add gets a distinct a from "100001"
// up.
const char* const PageHtml = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<input id="VbData"><input id="MyData"><script>
function request(act, data, callback) {
    return JSON.stringify({ Tname: 'VBWbTalker', Act: act, JData: JSON.stringify(data), WbData: '1', WbEle: '',
                            Jcontrl: JSON.stringify({ JPra: '1', JFun: callback, JQt: '' }) });
}
var selectAll = { Wxuserid: 'demo', Iid: '5', num: '500', pgsize: '1' };
var added = 0;
function visitor() {
    ++added;
    return { a: String(100000 + added), b: '1', c: 'B' + added, d: '', e: '0', f: '访客' + added,
             g: '2026-12-13 10:00:00', Wxuserid: 'demo', Iid: '5' };
}
</script></body></html>)HTML";

// Spins a local event loop until runJavaScript's callback arrives, so the caller gets the script's
// result, converted to a string, while Qt events keep flowing.
QString waitForScript(QWebEnginePage& page, const QString& script) {
    QString result;
    QEventLoop loop;
    page.runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& value) {
        result = value.toString();
        loop.quit();
    });
    loop.exec();
    return result;
}

// The page the asynchronous path answers through: the bridge's answers go
// back over the channel as a signal, which the page applies.
class ChannelAnswers final : public QObject, public Page {
    Q_OBJECT
public:
    // Scripts go to the page as a signal, and the page's setup evaluates them in global scope with
    // (0, eval).
    void runScript(const QString& script) override { Q_EMIT scriptReady(script); }
    // A plain element write is sent as an answer with no function to call.
    void setElementValue(const QString& id, const QString& value) override { Q_EMIT answerReady(id, value, {}, {}); }
    // Reads answer at once with an empty value, and property writes are dropped.
    void readElementValue(const QString&, std::function<void(QString)> done) override { done({}); }
    void readProperty(const QString&, const QString&, std::function<void(QString)> done) override { done({}); }
    void setProperty(const QString&, const QString&, const QString&) override {}
    // The element id is sent only when writeElement is set; the page then sets that element if the
    // id is non-empty and calls window[fn](arg) if fn is non-empty.
    bool deliverAnswer(const PageAnswer& a) override {
        Q_EMIT answerReady(a.writeElement ? a.elementId : QString(), a.elementValue, a.function, a.argument);
        return true;
    }
    // The page reports a measurement.
    Q_INVOKABLE void measured(double ms) {
        // Stored before the signal, so asyncMeasure reads the new value once its loop quits.
        m_ms = ms;
        Q_EMIT measuredSignal();
    }
    double m_ms = 0;
Q_SIGNALS:
    void answerReady(const QString& id, const QString& value, const QString& function, const QString& argument);
    void scriptReady(const QString& script);
    void measuredSignal();
};

// What the operations answer: the page values and the network state.
struct Areas : NoPresenceArea, NoSystemArea {
    // Always reports the network as available.
    bool networkAvailable() override { return true; }
    QString readPageValue(const QString& name) override { return QStringLiteral("value of ") + name; }
    // Both areas point to this object, so it must outlive the clients that use them; World
    // declares areas before the clients, so it is destroyed after them.
    PageAreas areas() {
        PageAreas a;
        a.presence = this;
        a.system = this;
        return a;
    }
};

// Member order matters: home and areas come first and answers comes before asyncBridge, so each is
// destroyed after whatever refers to it.
struct World {
    QTemporaryDir home;
    Areas areas;
    std::unique_ptr<standins::StandinServer> site;
    // The client's synchronous path.
    std::unique_ptr<WebEngineBrowser> browser;
    std::unique_ptr<ScriptBridge> bridge;
    std::unique_ptr<ConsoleClientObject> client;
    // The asynchronous path.
    ChannelAnswers answers;
    std::unique_ptr<ScriptBridge> asyncBridge;
    std::unique_ptr<ConsoleClientObject> asyncClient;
    std::unique_ptr<QWebEnginePage> asyncPage;
    QWebChannel channel;

    World() {
        // Every request gets PageHtml, whatever its path.
        site = std::make_unique<standins::StandinServer>([](const standins::RecordedRequest&) {
            standins::StandinReply reply;
            reply.contentType = "text/html; charset=utf-8";
            reply.body = PageHtml;
            return reply;
        });
        site->start();
        const QUrl page(site->baseUrl() + QStringLiteral("/page.html"));

        browser = std::make_unique<WebEngineBrowser>(nullptr);
        bridge = std::make_unique<ScriptBridge>(*browser, home.path());
        // The client forwards each VBMache call to the sync bridge, which answers through the
        // browser's page.
        client = std::make_unique<ConsoleClientObject>(
            [this](const QString& p, const QString& c) { bridge->VBMache(p, c); }, areas.areas());
        client->setPage(browser.get());
        browser->setClientObject(client.get());
        browser->setTrustPolicy([page](const QUrl& url) { return url.port() == page.port(); });
        browser->navigate(page);

        // The async bridge answers through ChannelAnswers instead of a browser page.
        asyncBridge = std::make_unique<ScriptBridge>(answers, home.path());
        asyncClient = std::make_unique<ConsoleClientObject>(
            [this](const QString& p, const QString& c) { asyncBridge->VBMache(p, c); }, areas.areas());
        asyncPage = std::make_unique<QWebEnginePage>(WebEngineBrowser::sharedProfile());
        // These names are the ones the setup script reads from channel.objects.
        channel.registerObject(QStringLiteral("movarivb"), asyncClient.get());
        channel.registerObject(QStringLiteral("answers"), &answers);
        asyncPage->setWebChannel(&channel);
        QWebEngineScript setup;
        // Injected at document creation, so qwebchannel.js and the answer handlers are in place
        // before the page's own script runs.
        setup.setInjectionPoint(QWebEngineScript::DocumentCreation);
        setup.setWorldId(QWebEngineScript::MainWorld);
        setup.setSourceCode(ClientBootstrapLibrary() + QStringLiteral(R"JS(
            new QWebChannel(qt.webChannelTransport, function (channel) {
                window.remote = channel.objects.movarivb;
                window.answers = channel.objects.answers;
                answers.answerReady.connect(function (id, value, fn, arg) {
                    if (id) document.getElementById(id).value = value;
                    if (fn) window[fn](arg);
                });
                answers.scriptReady.connect(function (s) { (0, eval)(s); });
            });
        )JS"));
        asyncPage->scripts().insert(setup);
        QEventLoop loop;
        QObject::connect(asyncPage.get(), &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
        asyncPage->load(page);
        loop.exec();
        // Channel setup finishes some time after load, so both pages are polled every 20 ms until
        // window.remote and window.movarivb exist.
        while (waitForScript(*asyncPage, QStringLiteral("String(!!window.remote)")) != QLatin1String("true") ||
               waitForScript(*browser->view()->page(), QStringLiteral("typeof window.movarivb")) !=
                   QLatin1String("object")) {
            QEventLoop pause;
            QTimer::singleShot(20, &pause, &QEventLoop::quit);
            pause.exec();
        }
        // The rows the selects list.
        waitForScript(*browser->view()->page(), QStringLiteral("for (var i = 0; i < %1; ++i)"
                                                                " movarivb.VBMache(request('add', visitor(), 'String'));")
                                                     .arg(Rows));
    }
    // Reads Qt's qwebchannel.js from the resource system and returns an empty string if it cannot
    // be opened.
    static QString ClientBootstrapLibrary() {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QWebEnginePage& syncPage() { return *browser->view()->page(); }
    // Runs a measurement that reports through answers.measured(ms).
    double asyncMeasure(const QString& script) {
        QEventLoop loop;
        // The connection ends when the local loop is destroyed, so repeated calls never quit an
        // old loop.
        QObject::connect(&answers, &ChannelAnswers::measuredSignal, &loop, &QEventLoop::quit);
        // No result callback; completion is signalled only through answers.measured.
        asyncPage->runJavaScript(script);
        loop.exec();
        return answers.m_ms;
    }
};

// Set by main for the benchmark functions and cleared before World is destroyed.
World* world = nullptr;

// Takes the upper middle for even counts ({1,2,3,4} gives 3) and returns 0 for no samples; the
// vector is taken by value so sorting leaves the caller's copy as it was.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Samples are in milliseconds; the counter is in microseconds.
void report(benchmark::State& state, const std::vector<double>& samplesMs) {
    state.counters["median_us"] = median(samplesMs) * 1000;
}

// Sync: one chain of calls, timed in the page.
void run(benchmark::State& state, const QString& syncScript) {
    std::vector<double> samples;
    for (auto _ : state) {
        // The script returns a number of milliseconds, which arrives as a string and is converted
        // back.
        const double ms = waitForScript(world->syncPage(), syncScript).toDouble();
        // SetIterationTime takes seconds; with UseManualTime this in-page time replaces the host's
        // wall-clock time.
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    report(state, samples);
}
void runAsync(benchmark::State& state, const QString& asyncScript) {
    std::vector<double> samples;
    for (auto _ : state) {
        const double ms = world->asyncMeasure(asyncScript);
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    report(state, samples);
}

// %1 is Chain and %2 the call; the result is the mean milliseconds per call, so Chain 20 taking 3
// ms in all gives 0.15.
const QString SyncChain = QStringLiteral("(function () { var t = performance.now();"
                                         " for (var i = 0; i < %1; ++i) movarivb.%2;"
                                         " return (performance.now() - t) / %1; })()");
// next is passed as the call's callback, so each call starts only after the previous answer; n
// reaches Chain after Chain calls, and then the mean is reported.
const QString AsyncChain = QStringLiteral("(function () { var t = performance.now(), n = 0;"
                                          " (function next() { if (n++ === %1) { answers.measured((performance.now() - t) / %1); return; }"
                                          " remote.%2; })(); })()");

void Sync_GetNet(benchmark::State& state) {
    run(state, SyncChain.arg(Chain).arg(QStringLiteral("GetNet()")));
}
void Async_GetNet(benchmark::State& state) {
    runAsync(state, AsyncChain.arg(Chain).arg(QStringLiteral("GetNet(next)")));
}
void Sync_Rreg(benchmark::State& state) {
    run(state, SyncChain.arg(Chain).arg(QStringLiteral("rreg('colour')")));
}
void Async_Rreg(benchmark::State& state) {
    runAsync(state, AsyncChain.arg(Chain).arg(QStringLiteral("rreg('colour', next)")));
}

// From the call to its callback: a select of the 500 rows.
void Sync_Select500(benchmark::State& state) {
    // The sync path answers before VBMache returns, so done has been set by selected when the
    // script computes its result.
    run(state, QStringLiteral("(function () { var t = performance.now(), done = 0;"
                              " window.selected = function () { done = performance.now(); };"
                              " movarivb.VBMache(request('sel', selectAll, 'selected'));"
                              " return done - t; })()"));
}
void Async_Select500(benchmark::State& state) {
    // The timing ends inside the callback, which the channel's answerReady signal triggers.
    runAsync(state, QStringLiteral("(function () { var t = performance.now();"
                                   " window.selected = function () { answers.measured(performance.now() - t); };"
                                   " remote.VBMache(request('sel', selectAll, 'selected'), ''); })()"));
}

// An add, then a select that must see it: the select starts when the add has ended.
void Sync_AddThenSelect(benchmark::State& state) {
    // Each iteration adds one more visitor, so the table grows by one row per iteration across the
    // run.
    run(state, QStringLiteral("(function () { var t = performance.now(), done = 0;"
                              " window.selected = function () { done = performance.now(); };"
                              " movarivb.VBMache(request('add', visitor(), 'String'));"
                              " movarivb.VBMache(request('sel', selectAll, 'selected'));"
                              " return done - t; })()"));
}
void Async_AddThenSelect(benchmark::State& state) {
    // The select starts from the add's callback, so it runs only after the add has been answered.
    runAsync(state, QStringLiteral("(function () { var t = performance.now();"
                                   " window.selected = function () { answers.measured(performance.now() - t); };"
                                   " window.addedOne = function () { remote.VBMache(request('sel', selectAll, 'selected'), ''); };"
                                   " remote.VBMache(request('add', visitor(), 'addedOne'), ''); })()"));
}

// Fixed iteration counts and manual time; each GetNet or rreg iteration is a chain of Chain calls.
BENCHMARK(Sync_GetNet)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Async_GetNet)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sync_Rreg)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Async_Rreg)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sync_Select500)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Async_Select500)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sync_AddThenSelect)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Async_AddThenSelect)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Registered first, before the application object exists.
    PageCallWaits::registerScheme();
    // Must be set before QApplication is created, as QtWebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built after benchmark flags are parsed and kept on main's stack for all benchmarks; its
    // construction (page loads and 500 adds) happens before any timing starts.
    World w;
    world = &w;
    benchmark::RunSpecifiedBenchmarks();
    world = nullptr;
    benchmark::Shutdown();
    return 0;
}

#include "bench_page_calls.moc"
