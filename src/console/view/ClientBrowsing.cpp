/*
 * Acts as the hooks object of every engine browser passed to equip, keeping per-browser zoom,
 * dialog and printing state in m_browsers. It shows the page's alert, confirm and prompt through
 * AgentQuestions and decides certificate errors using the agent's kept trust. It also opens,
 * refuses or hands out new windows. Zoom, dialog and print calls for a browser that was never
 * equipped, or is gone, find no entry and do nothing or answer as refused. Client windows it opens
 * are held by weak pointer and deleted with this object, and downloads appear in one downloads
 * window built on the first one.
 */
#include "console/view/ClientBrowsing.h"

#include "console/BridgeLog.h"
#include "console/view/ClientBrowserWindow.h"
#include "console/view/DownloadsWindow.h"
#include "platform/qt/AgentQuestions.h"
#include "platform/qt/BrowserDownloads.h"
#include "platform/qt/WebEngineBrowser.h"

#include <QChildEvent>
#include <QKeySequence>
#include <QPrinter>
#include <QShortcut>
#include <QWebEngineCertificateError>
#include <QWebEngineView>
#include <QWheelEvent>

namespace movari {

namespace {

// Indices passed to dialog(), which maps them to AgentQuestions' kinds.
enum DialogKindIndex { AlertKind, ConfirmKind, PromptKind };

QString dialogTitle(const QUrl& origin) {
    const QString host = origin.host();
    return host.isEmpty() ? QStringLiteral("网页消息") : QStringLiteral("%1 显示").arg(host);
}

// Why the engine refused a certificate, in Chinese.
QString certificateReason(const QWebEngineCertificateError& error) {
    // Weak signature and weak key share one message; any other type falls back to the engine's own
    // description.
    switch (error.type()) {
    case QWebEngineCertificateError::CertificateCommonNameInvalid:
        return QStringLiteral("证书不是颁发给这个网站的");
    case QWebEngineCertificateError::CertificateDateInvalid:
        return QStringLiteral("证书已过期或尚未生效");
    case QWebEngineCertificateError::CertificateAuthorityInvalid:
        return QStringLiteral("证书的颁发机构不受信任（例如自签名证书）");
    case QWebEngineCertificateError::CertificateRevoked:
        return QStringLiteral("证书已被吊销");
    case QWebEngineCertificateError::CertificateWeakSignatureAlgorithm:
    case QWebEngineCertificateError::CertificateWeakKey:
        return QStringLiteral("证书的加密强度太弱");
    case QWebEngineCertificateError::CertificateValidityTooLong:
        return QStringLiteral("证书的有效期太长");
    default:
        return QStringLiteral("证书无效（%1）").arg(error.description());
    }
}

} // namespace

ClientBrowsing::ClientBrowsing(QString programDir, AgentQuestions& questions, BrowsingSurroundings& surroundings,
                               QObject* parent)
    : QObject(parent), m_dir(std::move(programDir)), m_questions(questions), m_around(surroundings), m_trust(m_dir),
      m_downloads(std::make_unique<BrowserDownloads>(WebEngineBrowser::sharedProfile(), m_dir, m_questions)) {
    // The downloads window is built with the first download; later ones reach it directly.
    connect(m_downloads.get(), &BrowserDownloads::added, this, [this](QWebEngineDownloadRequest* download) {
        if (m_downloadsWindow)
            return;
        downloadsWindow().showDownload(download);
    });
}

DownloadsWindow& ClientBrowsing::downloadsWindow() {
    // Created on the first call and kept for the life of this object.
    if (!m_downloadsWindow)
        m_downloadsWindow = std::make_unique<DownloadsWindow>(*m_downloads);
    return *m_downloadsWindow;
}

ClientBrowsing::~ClientBrowsing() {
    // Unhooks every browser still alive so none calls back into this object after it is gone. Then
    // deletes the client windows that have not closed; QPointer gives null for windows already
    // deleted, and deleting null does nothing.
    for (auto it = m_browsers.keyBegin(); it != m_browsers.keyEnd(); ++it)
        (*it)->setHooks(nullptr);
    for (const QPointer<ClientBrowserWindow>& w : m_windows)
        delete w.data();
}

void ClientBrowsing::equip(WebEngineBrowser& browser, const QString& zoomKey) {
    // operator[] creates the entry, so dialog state exists even for a browser without zoom. An
    // empty zoomKey returns before any zoom, shortcut or wheel handling is set up.
    Equipped& state = m_browsers[&browser];
    state.zoomKey = zoomKey;
    browser.setHooks(this);
    WebEngineBrowser* b = &browser;
    // Dropping the entry on destruction makes later lookups by the dead pointer find nothing.
    connect(&browser, &QObject::destroyed, this, [this, b] { m_browsers.remove(b); });
    if (zoomKey.isEmpty())
        return;
    // A missing or unparsable stored value starts the browser at Normal.
    state.zoom = ZoomSteps::parse(m_around.readSetting(zoomKey)).value_or(ZoomSteps::Normal);
    // A new document may start at the engine's own zoom: the window's zoom goes on.
    connect(&browser, &Browser::documentComplete, this, [this, b](const QUrl&, bool isTop) {
        if (isTop)
            applyZoom(*b);
    });
    applyZoom(browser);
    QWidget* view = browser.widget();
    // Shortcuts are children of the view and fire only while focus is in the view or its children,
    // so each window zooms and prints itself.
    const auto key = [this, view, b](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, view);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
        Q_UNUSED(b);
    };
    key(QKeySequence::ZoomIn, [this, b] { setZoom(*b, ZoomSteps::larger(zoomOf(*b))); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this, b] { setZoom(*b, ZoomSteps::larger(zoomOf(*b))); });
    key(QKeySequence::ZoomOut, [this, b] { setZoom(*b, ZoomSteps::smaller(zoomOf(*b))); });
    // Ctrl+0 returns to Normal, and the change is stored like any other step.
    key(QKeySequence(Qt::CTRL | Qt::Key_0), [this, b] { setZoom(*b, ZoomSteps::Normal); });
    key(QKeySequence::Print, [this, b] { print(*b); });
    // Ctrl+wheel reaches the widget the engine draws in, a child of the view made with the page.
    view->installEventFilter(this);
    // Children present now are filtered here; widgets the engine adds later are caught by
    // ChildAdded in eventFilter.
    for (QObject* child : view->children())
        if (child->isWidgetType())
            child->installEventFilter(this);
}

QList<ClientBrowserWindow*> ClientBrowsing::clientWindows() const {
    QList<ClientBrowserWindow*> list;
    // Windows already closed have null pointers, which stay in m_windows but are skipped here.
    for (const auto& w : m_windows)
        if (w)
            list << w.data();
    return list;
}

int ClientBrowsing::zoomOf(const WebEngineBrowser& browser) const {
    // The const_cast only builds the lookup key. An unequipped browser reads as Normal.
    const auto it = m_browsers.constFind(const_cast<WebEngineBrowser*>(&browser));
    return it == m_browsers.constEnd() ? ZoomSteps::Normal : it->zoom;
}

void ClientBrowsing::setZoom(WebEngineBrowser& browser, int percent) {
    const auto it = m_browsers.find(&browser);
    // A browser equipped without a zoom key keeps its zoom. Otherwise the new value is applied and
    // written under the key at once, so windows sharing that key start at it next time.
    if (it == m_browsers.end() || it->zoomKey.isEmpty())
        return;
    it->zoom = percent;
    applyZoom(browser);
    m_around.writeSetting(it->zoomKey, QString::number(percent));
}

void ClientBrowsing::applyZoom(WebEngineBrowser& browser) {
    // Percent to factor: 125 becomes 1.25.
    browser.view()->setZoomFactor(zoomOf(browser) / 100.0);
}

WebEngineBrowser* ClientBrowsing::browserOfView(QObject* object) const {
    // Walks up from the object until a parent is an equipped browser's widget; each step scans
    // every equipped browser.
    for (QObject* o = object; o; o = o->parent())
        for (auto it = m_browsers.keyBegin(); it != m_browsers.keyEnd(); ++it)
            if ((*it)->widget() == o)
                return *it;
    return nullptr;
}

bool ClientBrowsing::eventFilter(QObject* watched, QEvent* event) {
    // Only widgets inside an equipped view gain the filter. A Ctrl+wheel event moves one zoom step
    // whatever its delta and is then consumed so the page does not scroll. A Ctrl+wheel with zero
    // vertical delta is consumed without a change.
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && browserOfView(watched))
            child->installEventFilter(this);
    } else if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (WebEngineBrowser* browser = browserOfView(watched)) {
                const int steps = wheel->angleDelta().y();
                if (steps > 0)
                    setZoom(*browser, ZoomSteps::larger(zoomOf(*browser)));
                else if (steps < 0)
                    setZoom(*browser, ZoomSteps::smaller(zoomOf(*browser)));
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QWidget* ClientBrowsing::ownerOf(WebEngineBrowser& browser) const {
    // A view inside a larger window, or a visible top-level view, owns the dialog. A hidden
    // top-level view, or none, falls back to the surroundings' owner.
    QWidget* view = browser.widget();
    if (view && view->window() && view->window() != view)
        return view;
    if (view && view->isVisible())
        return view;
    return m_around.fallbackOwner();
}

std::optional<int> ClientBrowsing::dialog(WebEngineBrowser& browser, int kind, const QUrl& origin, const QString& text,
                                          const QString& value, QString* typed) {
    const auto it = m_browsers.find(&browser);
    if (it == m_browsers.end() || !it->dialogs.mayShow())
        return std::nullopt;
    // The dialog state decides whether the question offers to stop the page's dialogs; the agent's
    // choice goes back to it through shown().
    const bool offerStop = it->dialogs.offersStop();
    const auto k = kind == AlertKind     ? AgentQuestions::DialogKind::Alert
                   : kind == ConfirmKind ? AgentQuestions::DialogKind::Confirm
                                         : AgentQuestions::DialogKind::Prompt;
    QPointer<WebEngineBrowser> alive(&browser);
    const AgentQuestions::DialogAnswer answer =
        m_questions.pageDialog(ownerOf(browser), k, dialogTitle(origin), text, value, offerStop);
    // The window may have gone while the dialog was up.
    if (!alive)
        return std::nullopt;
    // Looked up again because m_browsers may have changed while the question waited, which would
    // leave the first iterator invalid.
    const auto again = m_browsers.find(&browser);
    if (again != m_browsers.end())
        again->dialogs.shown(answer.stopPage);
    if (typed)
        *typed = answer.text;
    return answer.accepted ? 1 : 0;
}

void ClientBrowsing::alert(WebEngineBrowser& browser, const QUrl& origin, const QString& text) {
    dialog(browser, AlertKind, origin, text, QString(), nullptr);
}

bool ClientBrowsing::confirm(WebEngineBrowser& browser, const QUrl& origin, const QString& text) {
    // A suppressed or vanished dialog counts as a refusal.
    return dialog(browser, ConfirmKind, origin, text, QString(), nullptr).value_or(0) == 1;
}

bool ClientBrowsing::prompt(WebEngineBrowser& browser, const QUrl& origin, const QString& text, const QString& value,
                            QString* result) {
    QString typed;
    // The typed text is written only on accept, so a cancelled prompt leaves the caller's string
    // untouched.
    if (dialog(browser, PromptKind, origin, text, value, &typed).value_or(0) != 1)
        return false;
    if (result)
        *result = typed;
    return true;
}

void ClientBrowsing::documentStarted(WebEngineBrowser& browser) {
    const auto it = m_browsers.find(&browser);
    if (it != m_browsers.end())
        it->dialogs.documentStarted();
}

void ClientBrowsing::certificateError(WebEngineBrowser& browser, QWebEngineCertificateError& error) {
    // A certificate the agent trusted before for this host is accepted silently when the engine
    // allows overriding. An error that cannot be overridden is refused and the agent is told why.
    // Otherwise the load is held and the agent is asked. Only the first certificate of the chain
    // is matched and kept.
    const QString host = error.url().host();
    const QList<QSslCertificate> chain = error.certificateChain();
    const QSslCertificate leaf = chain.isEmpty() ? QSslCertificate() : chain.first();
    const CertificateTrust::Decision decision = m_trust.decide(host, leaf);
    if (decision == CertificateTrust::Decision::Trusted && error.isOverridable()) {
        qCInfo(lcBridge).noquote() << "certificate of" << host << "accepted: the agent trusted it before";
        error.acceptCertificate();
        return;
    }
    const CertificateQuestion question = CertificateTrust::question(host, chain, certificateReason(error),
                                                                    decision == CertificateTrust::Decision::AskChanged);
    if (!error.isOverridable()) {
        error.rejectCertificate();
        qCWarning(lcBridge).noquote() << "certificate of" << host << "refused:" << error.description();
        m_questions.tell(ownerOf(browser), QStringLiteral("证书错误"),
                         QStringLiteral("网站 %1 的证书无法使用：%2").arg(host, question.reason));
        return;
    }
    error.defer();
    // defer() comes before the copy so the answer can be given from the callback after this
    // function returns; without it the engine settles the error on return.
    QWebEngineCertificateError pending = error;
    m_questions.certificate(ownerOf(browser), question, [this, pending, host, leaf](bool trust) mutable {
        if (!trust) {
            qCInfo(lcBridge).noquote() << "certificate of" << host << "refused by the agent";
            pending.rejectCertificate();
            return;
        }
        // If the trust cannot be kept this is logged, but the certificate is still accepted for
        // this load.
        if (!m_trust.trust(host, leaf))
            qCWarning(lcBridge).noquote()
                << "the trusted certificate of" << host << "could not be kept in" << CertificateTrust::FileName;
        qCInfo(lcBridge).noquote() << "certificate of" << host << "trusted by the agent";
        pending.acceptCertificate();
    });
}

void ClientBrowsing::newWindow(WebEngineBrowser& browser, const QUrl& url, bool userInitiated) {
    // NewWindowRule weighs the opener's address, the target, whether the agent made a gesture and
    // whether the target is on the same site. It refuses, hands the address to the desktop
    // browser, or opens a client window. Refusals log the address without its query, cut to 200
    // characters.
    const bool sameSite = m_around.sameSite(url);
    switch (NewWindowRule::decide(browser.url(), url, userInitiated, sameSite)) {
    case NewWindowRule::Outcome::Refused:
        qCInfo(lcBridge).noquote() << "new window refused:" << url.toDisplayString(QUrl::RemoveQuery).left(200)
                                   << (userInitiated ? "(not a web address)" : "(no gesture of the agent)");
        return;
    case NewWindowRule::Outcome::DesktopBrowser:
        m_around.openOutside(url.toString());
        return;
    case NewWindowRule::Outcome::ClientWindow:
        break;
    }
    // Every client window is equipped with the same zoom key, so all share one stored zoom. The
    // window deletes itself on close, and m_windows holds only a weak pointer to it.
    auto* window = new ClientBrowserWindow();
    m_windows.append(window);
    equip(window->browser(), NewWindowZoomKey);
    window->browser().navigate(url);
    window->show();
    window->raise();
    window->activateWindow();
    Q_EMIT clientWindowOpened(window);
}

void ClientBrowsing::print(WebEngineBrowser& browser) {
    // One print job per browser at a time: a request while printing is ignored. The printer is
    // kept in the entry because QWebEngineView::print needs it until printFinished.
    const auto it = m_browsers.find(&browser);
    if (it == m_browsers.end() || it->printing)
        return;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(browser.view()->title());
    QPointer<WebEngineBrowser> alive(&browser);
    if (!m_questions.choosePrinter(ownerOf(browser), *printer) || !alive)
        return;
    const auto again = m_browsers.find(&browser);
    if (again == m_browsers.end())
        return;
    again->printing = true;
    again->printer = printer;
    // The connection removes itself on the first printFinished, so one job's result is handled
    // once.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(browser.view(), &QWebEngineView::printFinished, this, [this, once, alive](bool ok) {
        QObject::disconnect(*once);
        if (!alive)
            return;
        const auto done = m_browsers.find(alive.data());
        if (done != m_browsers.end())
            done->printing = false;
        // Printing is cleared before a failure is reported, so the agent can try again right away.
        if (!ok)
            m_questions.tell(ownerOf(*alive), QStringLiteral("打印"), QStringLiteral("打印失败。"));
    });
    browser.view()->print(printer.get());
}

} // namespace movari
