#include "console/ScriptBridge.h"

#include "console/BridgeReply.h"
#include "console/BridgeServices.h"
#include "console/RecordTargets.h"
#include "core/ProgramDirectory.h"
#include "platform/Page.h"

#include <QMetaObject>
#include <QUrl>

namespace movari {

namespace {

// Workers for requests that wait for servers; more than one so that a slow
// server does not hold back the next request.
constexpr int WorkerThreads = 4;

QString parsedText(const JsonValue& value, const QString& member) {
    return value.text(member).value_or(QString());
}

// The request's JData parsed on its own; Undefined when absent or not a
// literal, so that the target's member reads fail.
JsonValue parsedData(const JsonValue& request) {
    const auto text = request.text(QStringLiteral("JData"));
    if (!text)
        return JsonValue();
    return JsonReader::parse(*text).value_or(JsonValue());
}

// The upload response with the chosen path added as its last member ImgUrl.
QString withImageUrl(QString response, const QString& path) {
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

} // namespace

ScriptBridge::ScriptBridge(Page& page, const QString& programDir, QObject* parent)
    : QObject(parent), m_page(page),
      m_dbPath(Database::fileIn(programDir.isEmpty() ? programDirectory() : programDir)) {
    m_workers.setMaxThreadCount(WorkerThreads);
}

ScriptBridge::~ScriptBridge() {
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

QString ScriptBridge::openConnection(Database& db, const QString& path, const std::function<void(Database&)>& setup) {
    const QString error = db.open(path);
    if (error.isEmpty() && setup)
        setup(db);
    return error;
}

Database* ScriptBridge::localDatabase() {
    if (m_db && m_db->isOpen())
        return m_db.get();
    m_db = std::make_unique<Database>();
    const QString error = openConnection(*m_db, m_dbPath, m_setup);
    if (!error.isEmpty()) {
        m_db.reset();
        if (m_openFailure)
            m_openFailure(error);
        return nullptr;
    }
    return m_db.get();
}

void ScriptBridge::VBMache(const QString& paras, const QString& context) {
    if (paras.startsWith(QLatin1Char('-'))) {
        runLastMessage(paras.mid(1));
        return;
    }
    const auto request = JsonReader::parse(paras);
    if (!request)
        return; // no answer, no write, no callback
    const auto tname = request->text(QStringLiteral("Tname"));
    if (!tname) {
        BridgeReply::deliver(m_page, *request, QString());
        return;
    }
    dispatch(*tname, *request, context);
}

void ScriptBridge::runLastMessage(const QString& rest) {
    const QStringList fields = rest.split(QLatin1Char(','));
    const QString kind = fields.value(0);
    const bool known = kind == QLatin1String("VBWxChats") || kind == QLatin1String("VBFkChats");
    QString answer;
    if (known) {
        if (Database* db = localDatabase())
            answer = RecordTargets::lastMessage(*db, fields);
    }
    m_page.setElementValue(QStringLiteral("VbData"), answer);
    if (kind == QLatin1String("VBWxChats"))
        m_page.runScript(BridgeReply::asScriptCall(QStringLiteral("AddLastChats")));
    else if (kind == QLatin1String("VBFkChats"))
        m_page.runScript(BridgeReply::asScriptCall(QStringLiteral("FkLastChats")));
}

void ScriptBridge::dispatch(const QString& tname, const JsonValue& request, const QString& context) {
    const auto act = request.text(QStringLiteral("Act"));
    BridgeServices* services = m_services;

    if (tname == QLatin1String("VBIsWx")) {
        if (services) {
            runOnWorker(request, [services](Database&) {
                return services->isWeChatReachable() ? QStringLiteral("0") : QStringLiteral("1");
            });
            return;
        }
    } else if (tname == QLatin1String("VBIpTArea")) {
        if (services && act) {
            BridgeReply::deliver(m_page, request, services->ipArea(*act));
            return;
        }
    } else if (tname == QLatin1String("VBTongBu")) {
        if (services && act) {
            runOnWorker(request,
                        [services, act = *act, request](Database& db) { return services->tongBu(act, request, db); });
            return;
        }
    } else if (tname == QLatin1String("VBWxFileUp")) {
        const QString path = services ? services->chooseFile() : QString();
        if (!path.isEmpty()) {
            runOnWorker(request, [services, data = parsedData(request), path](Database& db) {
                return withImageUrl(services->uploadMedia(data, path, db), path);
            });
            return;
        }
    } else if (tname == QLatin1String("VBPic")) {
        const QString address = parsedText(parsedData(request), QStringLiteral("bgturl"));
        if (services && !address.isEmpty() && isWebAddress(address))
            services->openUrl(address.trimmed());
    } else if (RecordTargets::isRecordTarget(tname) && act) {
        const JsonValue data = parsedData(request);
        RemoteHooks* hooks = services ? services->remoteHooks() : nullptr;
        if (hooks && RecordTargets::callsServer(tname, *act, data)) {
            runOnWorker(request, [hooks, tname, act = *act, data, context](Database& db) {
                return RecordTargets::run(db, hooks, tname, act, data, context);
            });
            return;
        }
        QString answer;
        if (Database* db = localDatabase())
            answer = RecordTargets::run(*db, hooks, tname, *act, data, context);
        BridgeReply::deliver(m_page, request, answer);
        return;
    }
    BridgeReply::deliver(m_page, request, QString());
}

void ScriptBridge::runOnWorker(const JsonValue& request, std::function<QString(Database&)> work) {
    // The kept connection creates a new file and its tables first: two workers
    // creating them at the same time would make one of their opens fail.
    localDatabase();
    ++m_pending;
    m_workers.start([this, request, work = std::move(work), path = m_dbPath, setup = m_setup] {
        QString answer;
        Database db;
        if (openConnection(db, path, setup).isEmpty()) {
            try {
                answer = work(db);
            } catch (...) {
                answer.clear(); // a failed target answers empty
            }
        }
        db.close();
        QMetaObject::invokeMethod(
            this, [this, request, answer] { finishOnWorkerAnswer(request, answer); }, Qt::QueuedConnection);
    });
}

void ScriptBridge::finishOnWorkerAnswer(const JsonValue& request, const QString& answer) {
    --m_pending;
    BridgeReply::deliver(m_page, request, answer);
    Q_EMIT requestFinished();
}

} // namespace movari
