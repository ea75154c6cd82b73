/*
 * Builds and wires the console stage: the login, notice and console browsers, the bridge services,
 * the script bridge, the console session with its trust rule, the secondary windows, the client
 * object and the recovery desk. The constructor creates them in dependency order, and connectParts
 * keeps the client object's fields in step with presence, session and sign-in signals. The stage
 * also serves as the surroundings of browsing and of secondary windows: it supplies settings,
 * same-site checks, the main window's place in twips and confirmations in the browser window. The
 * destructor detaches the client object from the page before the members go.
 */
#include "app/ConsoleStage.h"

#include "alerts/view/ConfirmationPopup.h"
#include "app/BridgeServiceSet.h"
#include "console/ConsoleClientObject.h"
#include "console/ConsoleSession.h"
#include "console/ScriptBridge.h"
#include "console/TrustedOrigins.h"
#include "console/view/ClientBrowsing.h"
#include "console/view/ConsoleRecoveryDesk.h"
#include "console/view/SecondaryWindow.h"
#include "core/DisplayScale.h"
#include "core/SettingsFile.h"
#include "platform/qt/AgentQuestions.h"
#include "platform/qt/BrowserProfile.h"
#include "platform/qt/WebEngineBrowser.h"
#include "signin/SignIn.h"
#include "system/Presence.h"
#include "window/view/ConsoleWindow.h"

namespace movari {

ConsoleStage::ConsoleStage(Basis basis, QObject* parent)
    : QObject(parent), m_window(basis.window), m_programDir(basis.programDir), m_dpi(basis.dpi),
      m_system(basis.areas.system) {
    // Every browser of the client keeps its cookies and storage in the program directory.
    BrowserProfile::useProgramDirectory(basis.programDir);
    m_questions = std::make_unique<WidgetAgentQuestions>();
    // The stage passes itself as the browsing surroundings; the cast selects that base interface.
    m_browsing =
        std::make_unique<ClientBrowsing>(basis.programDir, *m_questions, static_cast<BrowsingSurroundings&>(*this));

    m_login = std::make_unique<WebEngineBrowser>(nullptr);
    m_notice = std::make_unique<WebEngineBrowser>(nullptr);
    m_console = std::make_unique<WebEngineBrowser>(nullptr);
    m_console->widget()->setObjectName(QStringLiteral("consoleBrowser"));
    basis.window.addConsoleView(m_console->widget());
    m_browsing->equip(*m_login);
    m_browsing->equip(*m_notice);
    // Only the console browser keeps its zoom under a key; the login and notice browsers are
    // equipped without one.
    m_browsing->equip(*m_console, ClientBrowsing::ConsoleZoomKey);

    m_services = std::make_unique<BridgeServiceSet>(basis.programDir, basis.config, basis.desktop);
    m_bridge = std::make_unique<ScriptBridge>(*m_console, basis.programDir);
    m_bridge->setServices(m_services.get());
    m_session =
        std::make_unique<ConsoleSession>(*m_console, &basis.consoleHost, TrustedOrigins::fromConfig(basis.config));
    // New windows of the console's own site open in the client; the rule is the console's trust.
    m_trust = m_session->trustPolicy();
    m_secondaryWindows = std::make_unique<SecondaryWindowSet>(m_dpi, static_cast<SecondaryWindowSurroundings&>(*this));

    // A copy, so the windows field can point at this stage's secondary windows without touching
    // the caller's areas.
    PageAreas areas = basis.areas;
    areas.windows = m_secondaryWindows.get();
    ScriptBridge* bridge = m_bridge.get();
    // The client object's call is forwarded to the bridge's VBMache through a raw pointer, which
    // stays valid as long as m_bridge lives.
    m_client = std::make_unique<ConsoleClientObject>(
        [bridge](const QString& paras, const QString& context) { bridge->VBMache(paras, context); }, areas);
    // The client object learns the page before the browser exposes it, and the trust rule is set
    // on the browser after that.
    m_client->setPage(&m_console->page());
    m_console->setClientObject(m_client.get());
    m_console->setTrustPolicy(m_trust);
    m_recovery = std::make_unique<ConsoleRecoveryDesk>(
        ConsoleRecoveryDesk::Parts{*m_console, *m_bridge, *m_session, basis.signIn, basis.presence, basis.tray});
    connectParts(basis);
}

void ConsoleStage::connectParts(Basis& basis) {
    ConsoleClientObject* client = m_client.get();
    ConsoleSession* session = m_session.get();
    SignIn* signIn = &basis.signIn;
    // The client object's state fields follow the components that own them.
    client->setYNOline(basis.presence.code());
    connect(&basis.presence, &Presence::changed, client, &ConsoleClientObject::setYNOline);
    connect(session, &ConsoleSession::displayNameRead, client, &ConsoleClientObject::setNaMeNI);
    // The three anniu values are copied together each time the session reports that it has read
    // them.
    connect(session, &ConsoleSession::noticeValuesRead, client, [client, session] {
        client->setAnniuIid(session->anniu_iid);
        client->setAnniuGhao(session->anniu_ghao);
        client->setAnniuLxdenglu(session->anniu_lxdenglu);
    });
    connect(signIn, &SignIn::consoleNavigated, client,
            [signIn, client] { client->setHuandizhi(signIn->consoleServer()); });
    // The sign-in drives the console session and hears when its page has loaded.
    connect(session, &ConsoleSession::consoleLoaded, signIn, &SignIn::startConsoleReady);
    connect(signIn, &SignIn::pressStarted, session, [session] { session->setSignInSent(true); });
    // The browser window's pop-up follows that window when it is resized.
    connect(m_secondaryWindows.get(), &SecondaryWindowSet::windowResized, this, [this](SecondaryKind kind) {
        SecondaryWindow* parent = m_secondaryWindows->window(kind);
        // Recentres only when the browser window resized, still exists, and its confirmation is on
        // screen.
        if (kind == SecondaryKind::Browser && parent && m_browserWindowConfirmation &&
            m_browserWindowConfirmation->isVisible())
            m_browserWindowConfirmation->recentre(parent->frameGeometry());
    });
    // Sign-in gets raw pointers; dropSignInBrowsers later frees the login and notice browsers,
    // while the console browser stays.
    signIn->attachBrowsers(m_login.get(), m_notice.get(), m_console.get());
}

bool ConsoleStage::sameSite(const QUrl& address) const {
    // Returns false when the session gave no trust rule.
    return m_trust && m_trust(address);
}

void ConsoleStage::openOutside(const QString& address) {
    // Without a system area the address is quietly not opened.
    if (m_system)
        m_system->openInDefaultBrowser(address);
}

// The zoom of each window is kept in the settings file, read and written there at once.
QString ConsoleStage::readSetting(const QString& key) const {
    return SettingsFile::inProgramDirectory(m_programDir).value(key);
}

void ConsoleStage::writeSetting(const QString& key, const QString& value) {
    SettingsFile::inProgramDirectory(m_programDir).setValue(key, value);
}

QWidget* ConsoleStage::fallbackOwner() const {
    return &m_window;
}

// Each of left, top, width and height is converted on its own with the stage's dpi.
QRect ConsoleStage::mainWindowTwips() const {
    const QRect frame = m_window.frameGeometry();
    return QRect(pixelsToTwips(frame.left(), m_dpi), pixelsToTwips(frame.top(), m_dpi),
                 pixelsToTwips(frame.width(), m_dpi), pixelsToTwips(frame.height(), m_dpi));
}

void ConsoleStage::runInConsole(const QString& script) {
    m_console->runScript(script);
}

QUrl ConsoleStage::consoleAddress() const {
    return m_console->url();
}

void ConsoleStage::confirmInBrowserWindow(const QString& text, const QString& script) {
    // The browser window's own pop-up: "是" runs the script in that window's page.
    SecondaryWindow* parent = m_secondaryWindows->window(SecondaryKind::Browser);
    // Created once on first use and then reused; its runner runs the confirmed script in the
    // browser window's page.
    if (!m_browserWindowConfirmation) {
        m_browserWindowConfirmation =
            std::make_unique<ConfirmationPopup>(ConfirmationPopup::Kind::SecondaryConfirmation, m_dpi, nullptr);
        m_browserWindowConfirmation->setScriptRunner([this](const QString& confirmed) {
            m_secondaryWindows->runInWindow(SecondaryKind::Browser, confirmed, false);
        });
    }
    // Without a browser window, the popup is centred on the main window; a minimised browser
    // window is reported to the popup.
    const QRect place = parent ? parent->frameGeometry() : m_window.frameGeometry();
    m_browserWindowConfirmation->showConfirmation(text, script, place, parent && parent->isMinimized());
}

void ConsoleStage::equip(SecondaryWindow& window) {
    // The zoom key comes from the page name of the window's kind, so each kind keeps its own zoom.
    m_browsing->equip(window.browser(), ClientBrowsing::zoomKeyOf(SecondaryWindowRules::pageName(window.kind())));
}

ConsoleStage::~ConsoleStage() {
    // The popup and the recovery desk go before the client object is detached and the browsers are
    // destroyed.
    m_browserWindowConfirmation.reset();
    m_recovery.reset();
    // The page may call the client object until it goes: it goes first.
    m_console->setClientObject(nullptr);
}

Page& ConsoleStage::page() {
    return m_console->page();
}

void ConsoleStage::dropSignInBrowsers() {
    // Only the sign-in browsers go; the console browser stays.
    m_login.reset();
    m_notice.reset();
}

} // namespace movari
