/*
 * Takes requests from the console page through VBMache, parses them as JSON and routes them by
 * Tname to a handler, which answers through BridgeReply. Store requests first run on the window's
 * thread over one kept connection whose busy timeout is zero. A request that finds the file
 * locked, or that may call a server, moves to a thread pool; there it opens its own connection
 * with the configured busy timeout. Its answer comes back through a queued call to
 * finishWorkerAnswer. m_pending counts unanswered requests, m_pageGeneration drops answers meant
 * for a replaced page, and m_waitingCalls keeps the page's deferred calls on this thread under a
 * number.
 */
#include "console/ScriptBridge.h"

#include "console/BridgeLog.h"
#include "console/BridgeReply.h"
#include "console/BridgeServices.h"
#include "console/RecordTargets.h"
#include "core/ProgramDirectory.h"
#include "core/ServiceConfig.h"
#include "platform/Page.h"
#include "store/RequestTransaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <exception>

namespace movari {

// Both answers begin with "1|": the first is sent when a write fails, the second when the store
// cannot be opened at all.
const QString ScriptBridge::StoreFailureAnswer = QStringLiteral("1|本地数据库写入失败");
const QString ScriptBridge::StoreClosedAnswer = QStringLiteral("1|本地数据库无法打开");

namespace {

// Workers for requests that wait for servers; more than one so that a slow
// server does not hold back the next request.
constexpr int WorkerThreads = 4;
// Pause between attempts of a request whose lock wait ended early.
constexpr int LockRetryPauseMs = 20;

// An absent member gives empty text.
QString parsedText(const JsonValue& value, const QString& member) {
    return value.text(member).value_or(QString());
}

// The request's JData parsed on its own; Undefined when absent or not a
// literal, so that the target's member reads fail.
JsonValue parsedData(const JsonValue& request) {
    // JData holds JSON as text inside the request, so it is parsed a second time on its own.
    const auto text = request.text(QStringLiteral("JData"));
    if (!text)
        return JsonValue();
    // Text that does not parse also gives Undefined.
    return JsonReader::parse(*text).value_or(JsonValue());
}

// The upload response with the chosen path added as its last member ImgUrl.
QString withImageUrl(QString response, const QString& path) {
    // Trailing whitespace is trimmed, then the last character is taken to be the closing brace.
    // Example: {"a":1} followed by a newline, with path C:\x.png, becomes
    // {"a":1,"ImgUrl":"C:\\x.png"}. An empty or all-blank response stays empty and gets no ImgUrl.
    while (!response.isEmpty() && response.back().isSpace())
        response.chop(1);
    if (response.isEmpty())
        return QString();
    response.chop(1); // the closing brace
    return response + QLatin1String(",\"ImgUrl\":\"") + jsonEscape(path) + QLatin1String("\"}");
}

bool isWebAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString openWith(Database& db, const QString& path, const std::function<void(Database&)>& setup, int busyMs) {
    // The busy timeout is set before the open because the open may create the tables, which waits
    // for the lock like a write. setup runs only on a successful open; empty error text means
    // success.
    db.setBusyTimeout(busyMs);
    const QString error = db.open(path);
    if (error.isEmpty() && setup)
        setup(db);
    return error;
}

} // namespace

const ScriptBridge::Route* ScriptBridge::routeFor(const QString& tname) {
    // The six record Tnames share runRecordTarget; each of the other Tnames has a handler of its
    // own.
    static const Route routes[] = {
        {QLatin1String("VBIsWx"), &ScriptBridge::answerReachability},
        {QLatin1String("VBIpTArea"), &ScriptBridge::answerIpArea},
        {QLatin1String("VBTongBu"), &ScriptBridge::runSynchronisation},
        {QLatin1String("VBWxUse"), &ScriptBridge::runRecordTarget},
        {QLatin1String("VBWxChats"), &ScriptBridge::runRecordTarget},
        {QLatin1String("VBWxMyFg"), &ScriptBridge::runRecordTarget},
        {QLatin1String("VBWxFileUp"), &ScriptBridge::uploadChosenFile},
        {QLatin1String("VBPic"), &ScriptBridge::openPicture},
        {QLatin1String("VBWbFk"), &ScriptBridge::runRecordTarget},
        {QLatin1String("VBWbTalker"), &ScriptBridge::runRecordTarget},
        {QLatin1String("VBFkChats"), &ScriptBridge::runRecordTarget},
    };
    for (const Route& route : routes) {
        if (tname == route.tname)
            return &route;
    }
    return nullptr;
}

ScriptBridge::ScriptBridge(Page& page, const QString& programDir, QObject* parent) : QObject(parent), m_page(page) {
    // An empty programDir falls back to programDirectory(). The lock waiters get one thread, so
    // retried writes run one at a time.
    const QString dir = programDir.isEmpty() ? programDirectory() : programDir;
    m_dbPath = Database::fileIn(dir);
    m_busyTimeoutMs = ServiceConfig::load(dir).storeBusyMs;
    m_workers.setMaxThreadCount(WorkerThreads);
    m_lockWaiters.setMaxThreadCount(1);
}

ScriptBridge::~ScriptBridge() {
    // Both pools are drained first because every task uses this as the context of its queued
    // answer.
    m_lockWaiters.waitForDone();
    m_workers.waitForDone();
}

void ScriptBridge::setServices(BridgeServices* services) {
    m_services = services;
}

void ScriptBridge::setConnectionSetup(std::function<void(Database&)> setup) {
    m_setup = std::move(setup);
}

void ScriptBridge::setOpenFailureHandler(std::function<void(const QString&)> handler) {
    m_openFailure = std::move(handler);
}

// Reuses the kept connection while it is open; otherwise opens a new one. A failure drops it,
// reports to the handler and returns null, so each later call tries to open it again and reports
// again.
Database* ScriptBridge::localDatabase() {
    if (m_db && m_db->isOpen())
        return m_db.get();
    m_db = std::make_unique<Database>();
    // Opening may create the tables, which waits for the lock like any write.
    const QString error = openWith(*m_db, m_dbPath, m_setup, m_busyTimeoutMs);
    if (!error.isEmpty()) {
        qCWarning(lcBridge).noquote() << "database not opened:" << error;
        m_db.reset();
        if (m_openFailure)
            m_openFailure(error);
        return nullptr;
    }
    // The window's thread never waits for a lock: a locked request goes to a worker.
    m_db->setBusyTimeout(0);
    return m_db.get();
}

// The "-" short form skips the JSON parse and the size check. Text that does not parse gets no
// answer at all. The size check comes after the parse so that even an oversized request gets its
// answer.
void ScriptBridge::VBMache(const QString& paras, const QString& context) {
    if (paras.startsWith(QLatin1Char('-'))) {
        runLastMessage(paras.mid(1));
        return;
    }
    const auto parsed = JsonReader::parse(paras);
    if (!parsed) {
        qCDebug(lcBridge) << "request does not parse; no answer";
        return; // no answer, no write, no callback
    }
    // A request this large is not stored as it comes: its answer says it was not stored.
    if (paras.size() > MaxRequestChars || context.size() > MaxRequestChars) {
        answerStoreFailure(m_page, *parsed,
                           QStringLiteral("the request holds %1 characters, more than the %2 a request may hold")
                               .arg(qMax(paras.size(), context.size()))
                               .arg(MaxRequestChars));
        return;
    }
    const auto tname = parsed->text(QStringLiteral("Tname"));
    if (!tname) {
        // A request without Tname, like an unknown Tname below, gets an empty answer.
        BridgeReply::deliver(m_page, *parsed, QString());
        return;
    }
    const Route* route = routeFor(*tname);
    if (!route) {
        qCDebug(lcBridge).noquote() << "unknown request target" << *tname;
        BridgeReply::deliver(m_page, *parsed, QString());
        return;
    }
    (this->*route->handler)(Request{*parsed, *tname, parsed->text(QStringLiteral("Act")), context});
}

// Example: "-VBWxChats,..." writes the last conversation into element VbData and then runs
// AddLastChats. Any other kind writes empty text and runs no function. A store that cannot be
// opened also writes empty text. deliverAnswer is tried first; only when the page does not take it
// are the element and the script set directly.
void ScriptBridge::runLastMessage(const QString& rest) {
    const QStringList fields = rest.split(QLatin1Char(','));
    const QString kind = fields.value(0);
    const bool known = kind == QLatin1String("VBWxChats") || kind == QLatin1String("VBFkChats");
    QString answer;
    if (known) {
        if (Database* db = localDatabase())
            answer = RecordTargets::lastMessage(*db, fields);
    }
    PageAnswer data;
    data.writeElement = true;
    data.elementId = QStringLiteral("VbData");
    data.elementValue = answer;
    if (kind == QLatin1String("VBWxChats"))
        data.function = QStringLiteral("AddLastChats");
    else if (kind == QLatin1String("VBFkChats"))
        data.function = QStringLiteral("FkLastChats");
    if (m_page.deliverAnswer(data))
        return;
    m_page.setElementValue(data.elementId, data.elementValue);
    if (!data.function.isEmpty())
        m_page.runScript(BridgeReply::asScriptCall(data.function));
}

void ScriptBridge::answerReachability(const Request& request) {
    // The services pointer is copied so the worker lambda does not read members. The check may
    // wait on the network, so it runs on a worker; usesStore is false, so a failed open answers
    // empty rather than StoreClosedAnswer. "0" means reachable, "1" not.
    BridgeServices* services = m_services;
    if (!services) {
        BridgeReply::deliver(m_page, request.object, QString());
        return;
    }
    runOnWorker(
        request.object,
        [services](Database&) { return services->isWeChatReachable() ? QStringLiteral("0") : QStringLiteral("1"); },
        false, m_page.deferCall());
}

void ScriptBridge::answerIpArea(const Request& request) {
    // Answered at once on this thread; missing services or Act give empty.
    const QString answer = m_services && request.action ? m_services->ipArea(*request.action) : QString();
    BridgeReply::deliver(m_page, request.object, answer);
}

void ScriptBridge::runSynchronisation(const Request& request) {
    BridgeServices* services = m_services;
    // Synchronisation needs both services and an Act; it runs on a worker with that worker's own
    // connection.
    if (!services || !request.action) {
        BridgeReply::deliver(m_page, request.object, QString());
        return;
    }
    runOnWorker(
        request.object,
        [services, action = *request.action, object = request.object](Database& db) {
            return services->synchronise(action, object, db);
        },
        true, m_page.deferCall());
}

void ScriptBridge::uploadChosenFile(const Request& request) {
    BridgeServices* services = m_services;
    if (!services) {
        BridgeReply::deliver(m_page, request.object, QString());
        return;
    }
    // The dialog answers later, and the page's call waits for the agent's
    // choice and the upload; the window's thread goes on meanwhile.
    ++m_pending;
    services->chooseFile([self = QPointer<ScriptBridge>(this), services, object = request.object,
                          generation = m_pageGeneration, call = m_page.deferCall()](const QString& path) {
        // The QPointer guards against the bridge being destroyed while the dialog was open.
        if (!self)
            return;
        --self->m_pending;
        if (generation != self->m_pageGeneration) {
            qCDebug(lcBridge) << "file chosen for a console page that is gone; not sent";
            Q_EMIT self->requestFinished();
            return;
        }
        // An empty path (the agent chose nothing) gets an empty answer and finishes the deferred
        // call.
        if (path.isEmpty()) {
            BridgeReply::deliver(call ? call->page() : self->m_page, object, QString());
            if (call)
                call->finish();
            Q_EMIT self->requestFinished();
            return;
        }
        self->runOnWorker(
            object,
            [services, data = parsedData(object), path](Database& db) {
                return withImageUrl(services->uploadMedia(data, path, db), path);
            },
            true, call);
    });
}

void ScriptBridge::openPicture(const Request& request) {
    // bgturl is read from JData. Only an http(s) address with a host is opened, trimmed; every
    // case answers empty.
    const QString address = parsedText(parsedData(request.object), QStringLiteral("bgturl"));
    if (m_services && !address.isEmpty() && isWebAddress(address))
        m_services->openUrl(address.trimmed());
    else if (!address.isEmpty())
        qCDebug(lcBridge) << "picture address is not an http(s) address; not opened";
    BridgeReply::deliver(m_page, request.object, QString());
}

void ScriptBridge::runRecordTarget(const Request& request) {
    if (!request.action) {
        BridgeReply::deliver(m_page, request.object, QString());
        return;
    }
    const JsonValue data = parsedData(request.object);
    RemoteHooks* hooks = m_services ? m_services->remoteHooks() : nullptr;
    // Without remote hooks callsServer is not consulted, and the request runs on this thread like
    // any other.
    if (hooks && RecordTargets::callsServer(request.tname, *request.action, data)) {
        runOnWorker(
            request.object,
            [hooks, tname = request.tname, action = *request.action, data, context = request.context](Database& db) {
                return RecordTargets::run(db, hooks, tname, action, data, context);
            },
            true, m_page.deferCall());
        return;
    }
    // While lock waiters are pending, a new request queues behind them on the single-thread pool,
    // so it cannot overtake an earlier write.
    if (m_waitingForLock > 0) {
        retryOnWorker(request, data); // behind the requests that wait for the lock
        return;
    }
    Database* db = localDatabase();
    if (!db) {
        BridgeReply::deliver(m_page, request.object, StoreClosedAnswer);
        return;
    }
    // With a zero busy timeout, a locked file ends at once with Busy; the retry then takes the
    // wait off the window's thread.
    const auto outcome = RequestTransaction::run(*db, RequestTransaction::Lock::OnFirstWrite, [&] {
        return RecordTargets::run(*db, hooks, request.tname, *request.action, data, request.context);
    });
    switch (outcome.failure) {
    case Database::FileFailure::None:
        BridgeReply::deliver(m_page, request.object, outcome.answer);
        break;
    case Database::FileFailure::Busy:
        qCDebug(lcBridge).noquote() << request.tname << *request.action
                                    << "found the database locked; waiting on a worker";
        retryOnWorker(request, data);
        break;
    case Database::FileFailure::Unwritable:
        answerStoreFailure(m_page, request.object, outcome.message);
        break;
    }
}

quint64 ScriptBridge::keepCall(std::shared_ptr<DeferredCall> call) {
    // Numbers start at 1; 0 means no call, and take(0) in finishWorkerAnswer finds nothing, so the
    // answer goes to m_page.
    if (!call)
        return 0;
    m_waitingCalls.insert(++m_lastCallId, std::move(call));
    return m_lastCallId;
}

void ScriptBridge::runOnWorker(const JsonValue& request, std::function<QString(Database&)> work, bool usesStore,
                               std::shared_ptr<DeferredCall> call) {
    // The kept connection creates a new file and its tables first: two workers
    // creating them at the same time would make one of their opens fail.
    localDatabase();
    ++m_pending;
    // The page's call stays on this thread; the worker carries its number.
    const quint64 callId = keepCall(std::move(call));
    // path, setup and busy time are copied so the worker reads no member. Exceptions answer empty,
    // the connection is closed before the answer is posted, and the answer is handled on this
    // object's thread.
    m_workers.start([this, request, work = std::move(work), path = m_dbPath, setup = m_setup, busyMs = m_busyTimeoutMs,
                     usesStore, generation = m_pageGeneration, callId] {
        WorkerAnswer answer;
        answer.usesStore = usesStore;
        Database db;
        const QString openError = openWith(db, path, setup, busyMs);
        if (openError.isEmpty()) {
            try {
                answer.answer = work(db);
            } catch (const std::exception& error) {
                qCWarning(lcBridge, "request on a worker failed: %s", error.what());
                answer.answer.clear(); // a failed target answers empty
            } catch (...) {
                qCWarning(lcBridge, "request on a worker failed with an unknown exception");
                answer.answer.clear();
            }
            answer.failure = db.fileFailure();
            answer.failureMessage = db.fileFailureMessage();
        } else {
            qCWarning(lcBridge).noquote() << "database not opened on a worker:" << openError;
            answer.opened = false;
        }
        db.close();
        QMetaObject::invokeMethod(
            this, [this, request, answer, generation, callId] { finishWorkerAnswer(request, answer, generation, callId); },
            Qt::QueuedConnection);
    });
}

// Precondition: request.action is set, as runRecordTarget checks. m_waitingForLock is raised here
// and lowered on this thread when the answer arrives.
void ScriptBridge::retryOnWorker(const Request& request, const JsonValue& data) {
    RemoteHooks* hooks = m_services ? m_services->remoteHooks() : nullptr;
    ++m_pending;
    ++m_waitingForLock;
    const quint64 callId = keepCall(m_page.deferCall());
    m_lockWaiters.start([this, object = request.object, tname = request.tname, action = *request.action, data,
                         context = request.context, hooks, path = m_dbPath, setup = m_setup, busyMs = m_busyTimeoutMs,
                         generation = m_pageGeneration, callId] {
        WorkerAnswer answer;
        Database db;
        // One deadline covers every attempt. Example with busyMs 5000: if the first lock wait ends
        // early at 1200 ms, the next attempt after the 20 ms pause waits at most about 3780 ms.
        // The loop stops on any outcome other than Busy, or once the deadline has passed.
        const QDeadlineTimer deadline(busyMs);
        const QString openError = openWith(db, path, setup, busyMs);
        if (openError.isEmpty()) {
            // The lock wait of each attempt is what is left of the busy time.
            for (;;) {
                db.setBusyTimeout(int(deadline.remainingTime()));
                const auto outcome = RequestTransaction::run(db, RequestTransaction::Lock::AtOnce, [&] {
                    return RecordTargets::run(db, hooks, tname, action, data, context);
                });
                answer = {outcome.answer, outcome.failure, outcome.message, true};
                if (outcome.failure != Database::FileFailure::Busy || deadline.hasExpired())
                    break;
                QThread::msleep(LockRetryPauseMs);
            }
        } else {
            qCWarning(lcBridge).noquote() << "database not opened on a worker:" << openError;
            answer.opened = false;
        }
        db.close();
        QMetaObject::invokeMethod(
            this,
            [this, object, answer, generation, callId] {
                --m_waitingForLock;
                finishWorkerAnswer(object, answer, generation, callId);
            },
            Qt::QueuedConnection);
    });
}

// Only the generation changes: answers already on their way still arrive, lower m_pending and are
// then dropped.
void ScriptBridge::dropPendingAnswers() {
    ++m_pageGeneration;
    if (m_pending > 0)
        qCInfo(lcBridge) << m_pending << "request(s) of the console page that is gone will not be answered";
}

// The page is the deferred call's page when there is one. The checks run in order: replaced page,
// unopened store, file failure, answer. Every path finishes the call and emits requestFinished,
// dropped answers included.
void ScriptBridge::finishWorkerAnswer(const JsonValue& request, const WorkerAnswer& answer, quint64 pageGeneration,
                                      quint64 callId) {
    --m_pending;
    const std::shared_ptr<DeferredCall> call = m_waitingCalls.take(callId);
    Page& page = call ? call->page() : m_page;
    if (pageGeneration != m_pageGeneration)
        qCDebug(lcBridge).noquote() << request.text(QStringLiteral("Tname")).value_or(QString())
                                    << "answered for a console page that is gone; dropped";
    else if (!answer.opened)
        BridgeReply::deliver(page, request, answer.usesStore ? StoreClosedAnswer : QString());
    else if (answer.failure != Database::FileFailure::None)
        answerStoreFailure(page, request, answer.failureMessage);
    else
        BridgeReply::deliver(page, request, answer.answer);
    if (call)
        call->finish();
    Q_EMIT requestFinished();
}

// Each failure is logged and answered with StoreFailureAnswer. storeWriteFailed is emitted only
// for the first one, since nothing shown clears m_storeFailureReported.
void ScriptBridge::answerStoreFailure(Page& page, const JsonValue& request, const QString& reason) {
    const QString tname = request.text(QStringLiteral("Tname")).value_or(QString());
    const QString action = request.text(QStringLiteral("Act")).value_or(QString());
    qCWarning(lcBridge).noquote() << tname << action << "not stored in" << QDir::toNativeSeparators(m_dbPath) + ':'
                                  << reason;
    BridgeReply::deliver(page, request, StoreFailureAnswer);
    if (m_storeFailureReported)
        return;
    m_storeFailureReported = true;
    Q_EMIT storeWriteFailed(QStringLiteral("本地数据库 %1 无法写入，刚才的数据没有保存：%2")
                                .arg(QDir::toNativeSeparators(m_dbPath), reason));
}

} // namespace movari
