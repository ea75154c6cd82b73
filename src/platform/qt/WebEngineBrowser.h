#pragma once

// One embedded browser on Qt WebEngine: the console browser, the hidden
// sign-in browsers and later the secondary windows.
//
// What the caller must do:
// - Construct it on the GUI thread after the QApplication exists, with a parent
//   widget or nullptr (hidden browsers need no window). Every instance uses the
//   profile current when it is made (sharedProfile(): the program
//   directory's persistent profile, see BrowserProfile), so all browsers of a
//   client share cookies and storage.
// - Optional hooks (setHooks) answer the page's dialogs, certificate errors,
//   new windows and printing; without them the engine's defaults apply.
// - To show it, put widget() into a layout or window; hidden browsers are never
//   shown and still load and run pages.
// - To offer the client object to pages (the console browser only): call
//   setClientObject(obj) with the page-callable facade and setTrustPolicy(fn).
//   Pages whose address fn accepts get window.movarivb; every other page gets
//   no object and no channel at all. Without a policy no page is trusted.
// - Reads (readElementValue, readProperty, readDocumentHtml, ...) answer
//   asynchronously on the GUI thread. If the browser is destroyed first, the
//   callback does not run; if only its page is replaced, it runs with "".
// - Signals: documentComplete(url, isTop) for every frame load the page's
//   bootstrap reports (frames of trusted pages only, "about:blank" frames
//   included) and last for the top document; navigationFailed(url) when the
//   top document fails to load; windowClosing() on window.close();
//   documentMouseDown() when a mouse button is pressed in a trusted page;
//   renderProcessEnded(reason) when the page's renderer ended abnormally
//   (a normal end, as when the browser goes, is not reported).

#include "platform/Browser.h"
#include "platform/Page.h"
#include "platform/qt/PageCalls.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace movari {

class BrowserPage;
class FrameReporter;
class PageHooks;

class WebEngineBrowser final : public Browser, public Page {
    Q_OBJECT
public:
    explicit WebEngineBrowser(QWidget* parent = nullptr);
    ~WebEngineBrowser() override;

    // The profile browsers made now use (BrowserProfile::current()).
    static QWebEngineProfile* sharedProfile();
    // The profile of this browser.
    QWebEngineProfile* profile() const { return m_profile; }
    // Answers the page's dialogs, certificate errors, new windows and
    // printing; nullptr for the engine's defaults. Must outlive the browser
    // or be removed first.
    void setHooks(PageHooks* hooks) { m_hooks = hooks; }
    PageHooks* hooks() const { return m_hooks; }

    // The view to put into a window.
    QWidget* widget() const;
    QWebEngineView* view() const { return m_view; }

    // The object page script reaches as window.movarivb (through QWebChannel).
    // The object must outlive the browser or be removed with nullptr first.
    void setClientObject(QObject* client);
    // Decides which page addresses get the client object.
    void setTrustPolicy(std::function<bool(const QUrl&)> policy);
    bool isTrusted(const QUrl& url) const;

    // Browser
    void navigate(const QUrl& url) override;
    void navigateInNewRenderer(const QUrl& url) override;
    void stop() override;
    QUrl url() const override;
    bool isBusy() const override;
    Page& page() override { return *this; }
    void readDocumentHtml(std::function<void(QString)> done) override;

    // Page
    void runScript(const QString& script) override;
    void setElementValue(const QString& id, const QString& value) override;
    void readElementValue(const QString& id, std::function<void(QString)> done) override;
    void readElementProperty(const QString& id, const QString& property, std::function<void(QString)> done) override;
    void readProperty(const QString& object, const QString& name, std::function<void(QString)> done) override;
    void setProperty(const QString& object, const QString& name, const QString& value) override;
    bool deliverAnswer(const PageAnswer& answer) override;
    std::shared_ptr<DeferredCall> deferCall() override;

    // Runs a script and hands its result as text ("" for none or an error).
    void evaluate(const QString& script, std::function<void(QString)> done);

    // Answers a page's file field when it asks for files (the paths, or none
    // to cancel). Without one, the engine's own dialog asks.
    void setFileChooser(std::function<QStringList(const QStringList& current)> chooser) {
        m_fileChooser = std::move(chooser);
    }

    // The process id of the page's renderer; 0 while there is none.
    qint64 renderProcessPid() const;

private:
    friend class BrowserPage;
    // Puts a new engine page into the view (with the bootstrap, and the
    // carried session storage when given) and lets the old one go.
    void installNewPage(const QString& carriedSessionStorage = QString());
    void dropCarriedSessionStorage();
    friend class FrameReporter;
    void updateChannelFor(const QUrl& url);
    void reportFrameLoaded(const QString& url);
    void reportMouseDown();
    // A prompt of the page: the reply when it is a call of the client object
    // (a null text when the call is refused), nothing when it is the page's own.
    std::optional<QString> servePageCall(const QUrl& origin, const QString& text);
    QVariant invokeClient(const QString& name, QVariantList arguments);
    QVariant readClientProperty(const QString& name) const;
    // Where the answers of the call being served go.
    Page& callPage();

    QWebEngineProfile* m_profile = nullptr;
    PageHooks* m_hooks = nullptr;
    QWebEngineView* m_view = nullptr;
    BrowserPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    FrameReporter* m_reporter = nullptr;
    QPointer<QObject> m_client;
    std::function<bool(const QUrl&)> m_trust;
    std::function<QStringList(const QStringList&)> m_fileChooser;
    bool m_loading = false;
    bool m_channelAttached = false;
    bool m_answersListening = false;
    // The call of the page being served, while it is.
    CallAnswers* m_callAnswers = nullptr;
    // The call being served goes on after its turn: its ticket and its state.
    std::shared_ptr<PageCallWaits::Call> m_waitingCall;
    QByteArray m_waitingTicket;
    bool m_ending = false; // in the destructor
    quint64 m_navigation = 0; // counts navigations, so a late hand-over of session storage is dropped
};

} // namespace movari
