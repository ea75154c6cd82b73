#pragma once

// What exists once the browsers do, built whole after the login window is on
// screen: the browsers' behaviour (downloads, dialogs, certificates, new
// windows, print, zoom), the hidden sign-in browsers, the console browser,
// the script bridge and its servers, the console
// session, the secondary browser windows, the page-callable object and the
// console's recovery after its renderer ends. It answers what the browsers'
// behaviour and the secondary windows ask of the console around them.
// Members are built in declaration order and go in reverse: the client object
// first, the browsers last. It holds plain references to what was built
// before it; the composition root keeps one unique_ptr to it, and that is the
// only check that the console exists.

#include "console/PageAreas.h"
#include "console/view/ClientBrowsing.h"
#include "console/view/SecondaryWindowSet.h"

#include <QObject>

#include <memory>

namespace movari {

class AgentQuestions;
class BridgeServices;
class ConfirmationPopup;
class ConsoleClientObject;
class ConsoleHost;
class ConsoleRecoveryDesk;
class ConsoleSession;
class ConsoleWindow;
class Desktop;
class Page;
class Presence;
class ScriptBridge;
class SignIn;
class TrayIconModel;
class WebEngineBrowser;
struct ServiceConfig;

class ConsoleStage final : public QObject, private BrowsingSurroundings, private SecondaryWindowSurroundings {
    Q_OBJECT
public:
    // What the stage is built on. areas: the page's areas built before the
    // stage (the secondary windows are the stage's own); the system area opens
    // addresses in the desktop's browser.
    struct Basis {
        ConsoleWindow& window;
        // The desktop's file dialogs and browser the page's requests use.
        Desktop& desktop;
        const QString& programDir;
        const ServiceConfig& config;
        ConsoleHost& consoleHost;
        double dpi;
        PageAreas areas;
        // What the console's recovery after a renderer end consults.
        SignIn& signIn;
        Presence& presence;
        TrayIconModel& tray;
    };

    explicit ConsoleStage(Basis basis, QObject* parent = nullptr);
    ~ConsoleStage() override;

    WebEngineBrowser& console() { return *m_console; }
    Page& page();
    // The hidden sign-in browsers, until dropped once they have done their work.
    WebEngineBrowser* loginBrowser() const { return m_login.get(); }
    WebEngineBrowser* noticeBrowser() const { return m_notice.get(); }
    bool signInBrowsersAlive() const { return m_login || m_notice; }
    void dropSignInBrowsers();

    ScriptBridge& bridge() { return *m_bridge; }
    ConsoleSession& session() { return *m_session; }
    SecondaryWindowSet& secondaryWindows() { return *m_secondaryWindows; }
    ConsoleClientObject& client() { return *m_client; }
    // Downloads, dialogs, certificates, new windows, print and zoom of every browser of the stage.
    ClientBrowsing& browsing() { return *m_browsing; }
    // Loads the console again after its renderer ended.
    ConsoleRecoveryDesk& recovery() { return *m_recovery; }
    // The browser window's confirmation pop-up (null until first asked for).
    ConfirmationPopup* browserWindowConfirmation() const { return m_browserWindowConfirmation.get(); }

private:
    // The console's own parts follow one another: the client object's fields,
    // the sign-in's view of the console.
    void connectParts(Basis& basis);

    // BrowsingSurroundings
    bool sameSite(const QUrl& address) const override;
    void openOutside(const QString& address) override;
    QString readSetting(const QString& key) const override;
    void writeSetting(const QString& key, const QString& value) override;
    QWidget* fallbackOwner() const override;
    // SecondaryWindowSurroundings
    QRect mainWindowTwips() const override;
    bool trusted(const QUrl& address) const override { return sameSite(address); }
    void runInConsole(const QString& script) override;
    QUrl consoleAddress() const override;
    void confirmInBrowserWindow(const QString& text, const QString& script) override;
    void equip(SecondaryWindow& window) override;

    ConsoleWindow& m_window;
    QString m_programDir;
    double m_dpi;
    SystemOperations* m_system;
    // The console's trust rule, once the session has it.
    std::function<bool(const QUrl&)> m_trust;
    // Before the browsers, which hold them as their hooks.
    std::unique_ptr<AgentQuestions> m_questions;
    std::unique_ptr<ClientBrowsing> m_browsing;
    std::unique_ptr<WebEngineBrowser> m_login;
    std::unique_ptr<WebEngineBrowser> m_notice;
    std::unique_ptr<WebEngineBrowser> m_console;
    std::unique_ptr<BridgeServices> m_services;
    std::unique_ptr<ScriptBridge> m_bridge; // waits for its workers when it goes, before the services
    std::unique_ptr<ConsoleSession> m_session;
    // Before the client object, which reaches them.
    std::unique_ptr<SecondaryWindowSet> m_secondaryWindows;
    std::unique_ptr<ConsoleClientObject> m_client;
    std::unique_ptr<ConsoleRecoveryDesk> m_recovery;
    // The browser window's confirmation ("WbFrmConfrim", "TopConfrim").
    std::unique_ptr<ConfirmationPopup> m_browserWindowConfirmation;
};

} // namespace movari
