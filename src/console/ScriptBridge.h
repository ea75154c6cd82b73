#pragma once

#include "core/JsonReader.h"
#include "store/Database.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace movari {

class BridgeServices;
class Page;

// The console's data requests (VBMache): parses a request, runs its target
// (a record class of the local store, a server or desktop service), writes
// the answer into the page and calls the page function the request names.
//
// Local targets run at once on the calling thread, on a connection the
// bridge keeps open. Targets that may wait for a server run on a worker of
// the bridge with the worker's own connection; their answer is written and
// their callback run on the bridge's thread when it arrives, so requests may
// overlap and finish in any order.
class ScriptBridge : public QObject {
    Q_OBJECT

public:
    // programDir holds "ldb.dll"; empty means programDirectory().
    explicit ScriptBridge(Page& page, const QString& programDir = QString(), QObject* parent = nullptr);
    // Waits for the requests still running on workers; their answers are dropped.
    ~ScriptBridge() override;

    // Servers and desktop; without them those targets answer empty text.
    // The services must outlive the bridge.
    void setServices(BridgeServices* services);
    // Runs on every connection the bridge opens, on the thread that uses it
    // (tests set a fixed clock here).
    void setConnectionSetup(std::function<void(Database&)> setup);
    // Called with the engine's message when the database cannot be opened.
    void setOpenFailureHandler(std::function<void(const QString&)> handler);

    // One request of the page: the short last-message form ("-kind,...") or an
    // object literal. context is the value of the page's MyData element at the
    // time of the call.
    void VBMache(const QString& paras, const QString& context = QString());

    // Requests running on workers whose answers have not been delivered yet.
    int pendingRequests() const { return m_pending; }

Q_SIGNALS:
    // A worker's answer has been written and its callback run.
    void requestFinished();

private:
    void runLastMessage(const QString& rest);
    void dispatch(const QString& tname, const JsonValue& request, const QString& context);
    // Runs work on a worker with its own connection and delivers its answer.
    void runOnWorker(const JsonValue& request, std::function<QString(Database&)> work);
    void finishOnWorkerAnswer(const JsonValue& request, const QString& answer);
    // The kept connection, opened when needed; nullptr when it cannot be opened.
    Database* localDatabase();
    static QString openConnection(Database& db, const QString& path, const std::function<void(Database&)>& setup);

    Page& m_page;
    QString m_dbPath;
    BridgeServices* m_services = nullptr;
    std::function<void(Database&)> m_setup;
    std::function<void(const QString&)> m_openFailure;
    std::unique_ptr<Database> m_db;
    QThreadPool m_workers;
    int m_pending = 0;
};

} // namespace movari
