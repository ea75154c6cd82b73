#include "WebEngineBrowser.h"

#include "BrowserProfile.h"
#include "ClientBootstrap.h"
#include "PageCalls.h"
#include "PageHooks.h"
#include "core/TextEscape.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace movari {

namespace {

const QString BootstrapName = QStringLiteral("movari-bootstrap");
const QString CarryName = QStringLiteral("movari-carried-session-storage");
// How long the old page may take to hand over its session storage.
constexpr int CarryWaitMs = 1000;
// Chromium's net::ERR_ABORTED: a load replaced by another one or stopped.
constexpr int ErrAborted = -3;

// Why a renderer ended, in words for the log. The engine reports a renderer
// that the system ended for lack of memory as killed (on Linux the
// out-of-memory killer sends SIGKILL), so the words name both.
QString renderEndReason(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    QString reason;
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        reason = QStringLiteral("crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        reason = QStringLiteral("killed (by a signal, or for lack of memory)");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
    default:
        reason = QStringLiteral("ended abnormally");
        break;
    }
    return reason + QStringLiteral(", exit code %1").arg(exitCode);
}

} // namespace

// The engine's page: decides on every top-level navigation (redirects
// included) whether the coming document gets the channel, and keeps the
// engine's own script messages out of the log.
class BrowserPage final : public QWebEnginePage {
public:
    BrowserPage(WebEngineBrowser* owner, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame)
            m_owner->updateChannelFor(url);
        return true;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    // A page's file field asks for files: answered by the owner's chooser
    // when it has one, else by the engine's own dialog.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles, const QStringList& types) override {
        if (m_owner->m_fileChooser)
            return m_owner->m_fileChooser(oldFiles);
        return QWebEnginePage::chooseFiles(mode, oldFiles, types);
    }
    // The page's calls of the client object come through the prompt channel;
    // every other prompt is the page's own.
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value, QString* result) override {
        if (const auto answer = m_owner->servePageCall(origin, text)) {
            *result = *answer;
            return !answer->isNull();
        }
        if (m_owner->m_hooks)
            return m_owner->m_hooks->prompt(*m_owner, origin, text, value, result);
        return QWebEnginePage::javaScriptPrompt(origin, text, value, result);
    }
    void javaScriptAlert(const QUrl& origin, const QString& text) override {
        if (m_owner->m_hooks)
            m_owner->m_hooks->alert(*m_owner, origin, text);
        else
            QWebEnginePage::javaScriptAlert(origin, text);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override {
        if (m_owner->m_hooks)
            return m_owner->m_hooks->confirm(*m_owner, origin, text);
        return QWebEnginePage::javaScriptConfirm(origin, text);
    }

private:
    WebEngineBrowser* m_owner;
};

// Receives the bootstrap's reports. Registered in the channel as "movarihost".
class FrameReporter final : public QObject {
    Q_OBJECT
public:
    explicit FrameReporter(WebEngineBrowser* owner) : QObject(owner), m_owner(owner) {}
    Q_INVOKABLE void frameLoaded(const QString& url) { m_owner->reportFrameLoaded(url); }
    Q_INVOKABLE void mouseDown() { m_owner->reportMouseDown(); }
    // The document has connected to answerReady.
    Q_INVOKABLE void answersListening() { m_owner->m_answersListening = true; }

Q_SIGNALS:
    // A bridge answer for the bootstrap to apply (see Page::deliverAnswer).
    void answerReady(const QString& elementId, const QString& elementValue, bool writeElement,
                     const QString& function, const QString& argument, bool hasArgument);

protected:
    // deleteLater is reachable from page script through the channel: refused.
    bool event(QEvent* event) override {
        return event->type() == QEvent::DeferredDelete ? true : QObject::event(event);
    }

private:
    WebEngineBrowser* m_owner;
};

QWebEngineProfile* WebEngineBrowser::sharedProfile() {
    return BrowserProfile::current();
}

WebEngineBrowser::WebEngineBrowser(QWidget* parent) : Browser(parent), m_profile(sharedProfile()) {
    m_view = new QWebEngineView(parent);
    m_view->setAcceptDrops(false);
    m_channel = new QWebChannel(this);
    m_reporter = new FrameReporter(this);
    m_channel->registerObject(QStringLiteral("movarihost"), m_reporter);
    installNewPage();
}

void WebEngineBrowser::installNewPage(const QString& carriedSessionStorage) {
    BrowserPage* old = m_page;
    PageCallWaits::of(m_profile).dropCallsOf(this);
    if (old) {
        old->disconnect(this);
        if (m_channelAttached)
            old->setWebChannel(nullptr);
        m_channelAttached = false;
        m_answersListening = false;
        m_loading = false;
    }
    m_page = new BrowserPage(this, m_profile, m_view);
    m_page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    QWebEngineScript bootstrap;
    bootstrap.setName(BootstrapName);
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    bootstrap.setSourceCode(ClientBootstrap::script(m_client ? m_client->metaObject() : nullptr));
    m_page->scripts().insert(bootstrap);
    if (!carriedSessionStorage.isEmpty()) {
        // The first document of the new page gets the old page's session
        // storage back when it has the same origin; removed once it loaded.
        QWebEngineScript carry;
        carry.setName(CarryName);
        carry.setInjectionPoint(QWebEngineScript::DocumentCreation);
        carry.setWorldId(QWebEngineScript::MainWorld);
        carry.setRunsOnSubFrames(false);
        carry.setSourceCode(QStringLiteral("(function(){try{var s=JSON.parse(%1);if(location.origin!==s[0])return;"
                                           "for(var k in s[1])sessionStorage.setItem(k,s[1][k]);}catch(e){}})();")
                                .arg(jsStringLiteral(carriedSessionStorage)));
        m_page->scripts().insert(carry);
    }
    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_loading = true;
            // Calls of the document that goes wait for nothing any more.
            PageCallWaits::of(m_profile).dropCallsOf(this);
            if (m_hooks)
                m_hooks->documentStarted(*this);
            // The next document says itself when it listens for answers.
            m_answersListening = false;
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_loading = false;
            dropCarriedSessionStorage();
            updateChannelFor(m_page->url());
            Q_EMIT documentComplete(m_page->url(), true);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loading = false;
            dropCarriedSessionStorage();
            updateChannelFor(m_page->url());
            if (info.errorCode() != ErrAborted)
                Q_EMIT navigationFailed(info.url());
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_loading = false;
            break;
        }
    });
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &Browser::windowClosing);
    connect(m_page, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
        // Without hooks the engine refuses the certificate, as it does by default.
        if (m_hooks)
            m_hooks->certificateError(*this, error);
    });
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // Not opened in a page here: the engine makes no window of its own.
        if (m_hooks)
            m_hooks->newWindow(*this, request.requestedUrl(), request.isUserInitiated());
    });
    connect(m_page, &QWebEnginePage::printRequested, this, [this] {
        if (m_hooks)
            m_hooks->print(*this);
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                // Whatever was loading will not finish; the page is gone. The
                // next load goes into a new page: after many pages had come and
                // gone, the ended page sometimes came back without the channel's
                // transport in its new renderer.
                ++m_navigation;
                installNewPage();
                Q_EMIT renderProcessEnded(renderEndReason(status, exitCode));
            });
    if (old)
        old->deleteLater();
}

WebEngineBrowser::~WebEngineBrowser() {
    // The page, as it goes, answers the reads still pending with nothing;
    // those answers must not reach objects that may already be gone.
    m_ending = true;
    PageCallWaits::of(m_profile).dropCallsOf(this);
    // The view (and with it the page) may already be gone with its parent window.
    QPointer<QWebEngineView> view = m_view;
    if (view) {
        if (m_channelAttached)
            m_page->setWebChannel(nullptr);
        delete view;
    }
}

QWidget* WebEngineBrowser::widget() const {
    return m_view;
}

void WebEngineBrowser::setClientObject(QObject* client) {
    // The page reaches the object through the prompt channel only (servePageCall).
    m_client = client;

    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(BootstrapName))
        scripts.remove(old);
    QWebEngineScript bootstrap;
    bootstrap.setName(BootstrapName);
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    bootstrap.setSourceCode(ClientBootstrap::script(client ? client->metaObject() : nullptr));
    scripts.insert(bootstrap);
}

void WebEngineBrowser::setTrustPolicy(std::function<bool(const QUrl&)> policy) {
    m_trust = std::move(policy);
    updateChannelFor(m_page->url());
}

bool WebEngineBrowser::isTrusted(const QUrl& url) const {
    return m_trust && url.isValid() && m_trust(url);
}

void WebEngineBrowser::updateChannelFor(const QUrl& url) {
    const bool trusted = isTrusted(url);
    if (trusted == m_channelAttached)
        return;
    m_page->setWebChannel(trusted ? m_channel : nullptr, QWebEngineScript::MainWorld);
    m_channelAttached = trusted;
    if (!trusted)
        m_answersListening = false;
}

void WebEngineBrowser::reportFrameLoaded(const QString& url) {
    // Only the document that holds the channel can report; it is a trusted one.
    Q_EMIT documentComplete(QUrl(url), false);
}

void WebEngineBrowser::reportMouseDown() {
    Q_EMIT documentMouseDown();
}

void WebEngineBrowser::navigate(const QUrl& url) {
    ++m_navigation;
    updateChannelFor(url);
    m_loading = true;
    m_page->load(url);
}

void WebEngineBrowser::navigateInNewRenderer(const QUrl& url) {
    if (m_page->url().isEmpty()) {
        navigate(url);
        return;
    }
    // The old page's session storage goes along; a page that does not answer
    // in time (hung or gone renderer) is left without it.
    const quint64 navigation = ++m_navigation;
    m_loading = true;
    QPointer<WebEngineBrowser> self(this);
    auto proceed = std::make_shared<std::function<void(const QString&)>>(
        [self, navigation, url](const QString& sessionStorage) {
            if (!self || self->m_navigation != navigation)
                return;
            self->installNewPage(sessionStorage);
            self->navigate(url);
        });
    evaluate(QStringLiteral("(function(){try{var o={};for(var i=0;i<sessionStorage.length;++i){"
                            "var k=sessionStorage.key(i);o[k]=sessionStorage.getItem(k);}"
                            "return JSON.stringify([location.origin,o]);}catch(e){return '';}})()"),
             [proceed](const QString& saved) { (*proceed)(saved); });
    QTimer::singleShot(CarryWaitMs, this, [proceed] { (*proceed)(QString()); });
}

void WebEngineBrowser::dropCarriedSessionStorage() {
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& carry : scripts.find(CarryName))
        scripts.remove(carry);
}

void WebEngineBrowser::stop() {
    m_page->triggerAction(QWebEnginePage::Stop);
}

QUrl WebEngineBrowser::url() const {
    return m_page->url();
}

bool WebEngineBrowser::isBusy() const {
    return m_loading;
}

qint64 WebEngineBrowser::renderProcessPid() const {
    return m_page->renderProcessPid();
}

void WebEngineBrowser::evaluate(const QString& script, std::function<void(QString)> done) {
    m_page->runJavaScript(script, QWebEngineScript::MainWorld,
                          [self = QPointer<WebEngineBrowser>(this), done = std::move(done)](const QVariant& result) {
                              // Answers of a page that goes with its browser are dropped.
                              if (!done || !self || self->m_ending)
                                  return;
                              done(result.isValid() && !result.isNull() ? result.toString() : QString());
                          });
}

void WebEngineBrowser::readDocumentHtml(std::function<void(QString)> done) {
    evaluate(QStringLiteral("(function(){try{return document.documentElement?document.documentElement.outerHTML:'';}"
                            "catch(e){return '';}})()"),
             std::move(done));
}

void WebEngineBrowser::runScript(const QString& script) {
    if (m_callAnswers) {
        callPage().runScript(script);
        return;
    }
    m_page->runJavaScript(script, QWebEngineScript::MainWorld);
}

std::optional<QString> WebEngineBrowser::servePageCall(const QUrl& origin, const QString& text) {
    const QLatin1String marker(PageCallWire::CallMarker);
    if (!text.startsWith(marker))
        return std::nullopt;
    // A call of a page that may not call, or one that comes while a call of
    // this page is being served (from a window that event loop showed), gets
    // nothing, as a prompt that was cancelled.
    if (!m_client || !m_channelAttached || !isTrusted(origin) || m_callAnswers)
        return QString();
    const QJsonObject call = QJsonDocument::fromJson(QStringView(text).mid(marker.size()).toUtf8()).object();
    if (call.contains(QLatin1String("p")))
        return QString::fromUtf8(callReply(readClientProperty(call.value(QLatin1String("p")).toString()), {}));

    CallAnswers answers;
    m_callAnswers = &answers;
    const QVariant value =
        invokeClient(call.value(QLatin1String("o")).toString(), call.value(QLatin1String("a")).toArray().toVariantList());
    m_callAnswers = nullptr;
    std::shared_ptr<PageCallWaits::Call> waiting = std::move(m_waitingCall);
    m_waitingCall.reset();
    if (!waiting)
        return QString::fromUtf8(callReply(value, answers.items()));
    // The call goes on after this turn: the page waits for its ticket.
    PageCallWaits& waits = PageCallWaits::of(m_profile);
    const QByteArray ticket = m_waitingTicket;
    if (--waiting->holds == 0)
        waits.finish(ticket);
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("p"), QString::fromLatin1(ticket)}})
                                 .toJson(QJsonDocument::Compact));
}

std::shared_ptr<DeferredCall> WebEngineBrowser::deferCall() {
    if (!m_callAnswers)
        return nullptr;
    PageCallWaits& waits = PageCallWaits::of(m_profile);
    if (!m_waitingCall) {
        auto call = std::make_shared<PageCallWaits::Call>();
        call->owner = this;
        call->trust = [self = QPointer<WebEngineBrowser>(this)](const QUrl& origin) {
            return self && self->isTrusted(origin);
        };
        // What the call wrote so far comes first; the rest of its turn writes there too.
        call->answers.append(m_callAnswers->items());
        call->holds = 1; // the call's own turn
        m_waitingTicket = waits.open(call);
        m_waitingCall = call;
        *m_callAnswers = CallAnswers();
    }
    return std::make_shared<WaitingCall>(waits, m_waitingTicket, m_waitingCall);
}

Page& WebEngineBrowser::callPage() {
    if (m_waitingCall)
        return m_waitingCall->answers;
    return *m_callAnswers;
}

QVariant WebEngineBrowser::readClientProperty(const QString& name) const {
    const QMetaObject* meta = m_client->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    // Only the object's own properties with a change signal are the page's to read.
    if (index < meta->propertyOffset() || !meta->property(index).hasNotifySignal())
        return QString();
    const QVariant value = meta->property(index).read(m_client);
    return value.isValid() ? QVariant(value.toString()) : QVariant(QString());
}

QVariant WebEngineBrowser::invokeClient(const QString& name, QVariantList arguments) {
    const QMetaObject* meta = m_client->metaObject();
    QMetaMethod method;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.methodType() == QMetaMethod::Method && candidate.access() == QMetaMethod::Public &&
            QLatin1String(candidate.name()) == name) {
            method = candidate;
            break;
        }
    }
    if (!method.isValid() || method.parameterCount() > 10)
        return QVariant();
    // Missing arguments arrive as nothing, extra ones are dropped.
    arguments.resize(method.parameterCount());
    for (int i = 0; i < method.parameterCount(); ++i)
        if (method.parameterMetaType(i) != QMetaType::fromType<QVariant>())
            return QVariant();
    QGenericArgument args[10];
    for (int i = 0; i < method.parameterCount(); ++i)
        args[i] = Q_ARG(QVariant, arguments[i]);
    const QMetaType returns = method.returnMetaType();
    if (returns == QMetaType::fromType<bool>()) {
        bool result = false;
        method.invoke(m_client, Qt::DirectConnection, Q_RETURN_ARG(bool, result), args[0], args[1], args[2], args[3],
                      args[4], args[5], args[6], args[7], args[8], args[9]);
        return result;
    }
    if (returns == QMetaType::fromType<QString>()) {
        QString result;
        method.invoke(m_client, Qt::DirectConnection, Q_RETURN_ARG(QString, result), args[0], args[1], args[2],
                      args[3], args[4], args[5], args[6], args[7], args[8], args[9]);
        return result;
    }
    method.invoke(m_client, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                  args[7], args[8], args[9]);
    return QVariant();
}

bool WebEngineBrowser::deliverAnswer(const PageAnswer& answer) {
    if (m_callAnswers)
        return callPage().deliverAnswer(answer);
    if (!m_answersListening || !m_channelAttached)
        return false;
    Q_EMIT m_reporter->answerReady(answer.elementId, answer.elementValue, answer.writeElement, answer.function,
                                   answer.argument, answer.hasArgument);
    return true;
}

void WebEngineBrowser::setElementValue(const QString& id, const QString& value) {
    if (m_callAnswers) {
        callPage().setElementValue(id, value);
        return;
    }
    runScript(QStringLiteral("(function(){try{var e=document.getElementById(%1);if(e)e.value=%2;}catch(x){}})()")
                  .arg(jsStringLiteral(id), jsStringLiteral(value)));
}

void WebEngineBrowser::readElementValue(const QString& id, std::function<void(QString)> done) {
    readElementProperty(id, QStringLiteral("value"), std::move(done));
}

void WebEngineBrowser::readElementProperty(const QString& id, const QString& property,
                                           std::function<void(QString)> done) {
    evaluate(QStringLiteral("(function(){try{var e=document.getElementById(%1);if(!e)return '';var v=e[%2];"
                            "return v==null?'':String(v);}catch(x){return '';}})()")
                 .arg(jsStringLiteral(id), jsStringLiteral(property)),
             std::move(done));
}

void WebEngineBrowser::readProperty(const QString& object, const QString& name, std::function<void(QString)> done) {
    evaluate(QStringLiteral("(function(){try{var o=window[%1];if(o==null)return '';var v=o[%2];"
                            "return v==null?'':String(v);}catch(x){return '';}})()")
                 .arg(jsStringLiteral(object), jsStringLiteral(name)),
             std::move(done));
}

void WebEngineBrowser::setProperty(const QString& object, const QString& name, const QString& value) {
    if (m_callAnswers) {
        callPage().setProperty(object, name, value);
        return;
    }
    const std::optional<int> number = pageNumber(value);
    const QString literal = number ? QString::number(*number) : jsStringLiteral(value);
    runScript(QStringLiteral("(function(){try{var o=window[%1];if(o!=null)o[%2]=%3;}catch(x){}})()")
                  .arg(jsStringLiteral(object), jsStringLiteral(name), literal));
}

} // namespace movari

#include "WebEngineBrowser.moc"
