#pragma once

#include "core/JsonReader.h"
#include "store/Database.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace movari {

class BridgeServices;
class DeferredCall;
class Page;

// The console's data requests (VBMache): parses a request, runs its target
// (a record class of the local store, a server or desktop service), writes
// the answer into the page and calls the page function the request names.
//
// Local targets run at once on the calling thread, on a connection the
// bridge keeps open, as one transaction that does not wait for locks. Targets
// that may wait for a server run on a worker of the bridge with the worker's
// own connection; their answer is written and their callback run on the
// bridge's thread when it arrives. When the request is a synchronous call of
// the page (Page::deferCall), the page's call waits for that answer, so the
// page sees its requests end in the order it made them; requests of other
// callers may overlap and finish in any order.
//
// A local request that finds the database locked by another connection is
// run again on a worker, which waits up to the busy time for the lock; later
// local requests queue behind it so that they keep their order. A request
// that could not be stored (the lock never came, the file is read-only or
// full) answers StoreFailureAnswer instead of its usual answer, and
// storeWriteFailed is emitted once per bridge.
class ScriptBridge : public QObject {
    Q_OBJECT

public:
    // The answer of a request whose statements the database refused.
    static const QString StoreFailureAnswer;
    // The answer of a request when the database cannot be opened.
    static const QString StoreClosedAnswer;
    // The largest request, and the largest context, taken (1 MiB of text each);
    // a larger one is not run and answers StoreFailureAnswer.
    static constexpr qsizetype MaxRequestChars = 1024 * 1024;

    // programDir holds "ldb.dll" and "service.ini" (StoreBusyMs); empty means
    // programDirectory().
    explicit ScriptBridge(Page& page, const QString& programDir = QString(), QObject* parent = nullptr);
    // Waits for the requests still running on workers; their answers are dropped.
    ~ScriptBridge() override;

    // Servers and desktop; without them those targets answer empty text.
    // The services must outlive the bridge.
    void setServices(BridgeServices* services);
    // Runs on every connection the bridge opens, on the thread that uses it
    // (tests set a fixed clock here).
    void setConnectionSetup(std::function<void(Database&)> setup);
    // Called with the file's name and the engine's message when the database
    // cannot be opened.
    void setOpenFailureHandler(std::function<void(const QString&)> handler);
    // How long a write waits for another connection's lock; service.ini's
    // StoreBusyMs until set.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }
    int busyTimeout() const { return m_busyTimeoutMs; }

    // One request of the page: the short last-message form ("-kind,...") or an
    // object literal. context is the value of the page's MyData element at the
    // time of the call.
    void VBMache(const QString& paras, const QString& context = QString());

    // Requests not answered yet: on workers or waiting for the file dialog.
    int pendingRequests() const { return m_pending; }

    // The page the requests came from is gone (its renderer ended): answers
    // of requests still running are not written anywhere, and their callbacks
    // do not run, so that they cannot reach the page loaded in its place.
    // What a request stored before that stays stored.
    void dropPendingAnswers();

Q_SIGNALS:
    // A worker's answer (or the file dialog's cancel) has been written and its callback run.
    void requestFinished();
    // The local store refused a write; emitted for the first such request
    // only, with a message for the agent.
    void storeWriteFailed(const QString& message);

private:
    struct Request {
        JsonValue object;
        QString tname;
        std::optional<QString> action;
        QString context;
    };
    // What a worker hands back: the answer, or why the file failed.
    struct WorkerAnswer {
        QString answer;
        Database::FileFailure failure = Database::FileFailure::None;
        QString failureMessage;
        bool opened = true;
        bool usesStore = true;
    };
    using Handler = void (ScriptBridge::*)(const Request&);
    struct Route {
        QLatin1String tname;
        Handler handler;
    };
    // The request targets and the handler of each.
    static const Route* routeFor(const QString& tname);

    void runLastMessage(const QString& rest);
    void answerReachability(const Request& request);
    void answerIpArea(const Request& request);
    void runSynchronisation(const Request& request);
    void uploadChosenFile(const Request& request);
    void openPicture(const Request& request);
    void runRecordTarget(const Request& request);

    // Runs work on a worker with its own connection and delivers its answer.
    // When the connection cannot be opened, work does not run and the answer is
    // StoreClosedAnswer for work that uses the store, empty text otherwise.
    // call: the page's call that waits for the answer, or nullptr.
    void runOnWorker(const JsonValue& request, std::function<QString(Database&)> work, bool usesStore,
                     std::shared_ptr<DeferredCall> call);
    // Runs a local record request again on the queue of requests that wait for the lock.
    void retryOnWorker(const Request& request, const JsonValue& data);
    void finishWorkerAnswer(const JsonValue& request, const WorkerAnswer& answer, quint64 pageGeneration,
                            quint64 callId);
    void answerStoreFailure(Page& page, const JsonValue& request, const QString& reason);
    // Keeps the page's call of a request that answers later; 0 when there is none.
    quint64 keepCall(std::shared_ptr<DeferredCall> call);
    // The kept connection, opened when needed; nullptr when it cannot be opened.
    Database* localDatabase();

    Page& m_page;
    QString m_dbPath;
    BridgeServices* m_services = nullptr;
    std::function<void(Database&)> m_setup;
    std::function<void(const QString&)> m_openFailure;
    int m_busyTimeoutMs;
    std::unique_ptr<Database> m_db;
    QThreadPool m_workers;
    // One thread: local requests that wait for the lock run in their order.
    QThreadPool m_lockWaiters;
    int m_pending = 0;
    // Counts the pages the requests came from; an answer goes only to the page its request came from.
    quint64 m_pageGeneration = 0;
    int m_waitingForLock = 0;
    // The page's calls that wait for a worker's answer, by request; only the
    // bridge's thread touches them.
    QHash<quint64, std::shared_ptr<DeferredCall>> m_waitingCalls;
    quint64 m_lastCallId = 0;
    bool m_storeFailureReported = false;
};

} // namespace movari
