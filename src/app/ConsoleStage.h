#pragma once

// What exists once the browsers do, built whole after the login window is on
// screen: the browsers' behaviour (downloads, dialogs, certificates, new
// windows, print, zoom), the hidden sign-in browsers, the console browser,
// the script bridge and its servers, the console
// session, the secondary browser windows, the page-callable object and the
// console's recovery after its renderer ends.
// Members are built in declaration order and go in reverse: the client object
// first, the browsers last. It holds plain references to what was built
// before it; the composition root keeps one unique_ptr to it, and that is the
// only check that the console exists.

#include "console/PageAreas.h"
#include "console/view/SecondaryWindowSet.h"

#include <QObject>

#include <memory>

namespace movari {

class AgentQuestions;
class BridgeServices;
class ClientBrowsing;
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
struct SharedState;

class ConsoleStage final : public QObject {
    Q_OBJECT
public:
    // What the stage is built on. areas: the page's areas built before the
    // stage (the secondary windows are the stage's own); secondary: the
    // secondary windows' confirmation and outside browser (the stage adds the
    // rest).
    struct Basis {
        ConsoleWindow& window;
        // The desktop's file dialogs and browser the page's requests use.
        Desktop& desktop;
        const QString& programDir;
        const ServiceConfig& config;
        SharedState& shared;
        ConsoleHost& consoleHost;
        double dpi;
        PageAreas areas;
        SecondaryWindowSet::Outlets secondary;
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

private:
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
};

} // namespace movari
