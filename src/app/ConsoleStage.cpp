#include "app/ConsoleStage.h"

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
#include "window/view/ConsoleWindow.h"

namespace movari {

ConsoleStage::ConsoleStage(Basis basis, QObject* parent) : QObject(parent) {
    // Every browser of the client keeps its cookies and storage in the program directory.
    BrowserProfile::useProgramDirectory(basis.programDir);
    m_questions = std::make_unique<WidgetAgentQuestions>();
    ClientBrowsing::Outlets browsing;
    browsing.openOutside = basis.secondary.openOutside;
    // The zoom of each window is kept in the settings file, read and written there at once.
    const QString settingsDir = basis.programDir;
    browsing.readSetting = [settingsDir](const QString& key) {
        return SettingsFile::inProgramDirectory(settingsDir).value(key);
    };
    browsing.writeSetting = [settingsDir](const QString& key, const QString& value) {
        SettingsFile::inProgramDirectory(settingsDir).setValue(key, value);
    };
    browsing.fallbackOwner = &basis.window;
    m_browsing = std::make_unique<ClientBrowsing>(basis.programDir, *m_questions, std::move(browsing));

    m_login = std::make_unique<WebEngineBrowser>(nullptr);
    m_notice = std::make_unique<WebEngineBrowser>(nullptr);
    m_console = std::make_unique<WebEngineBrowser>(nullptr);
    m_console->widget()->setObjectName(QStringLiteral("consoleBrowser"));
    basis.window.addConsoleView(m_console->widget());
    m_browsing->equip(*m_login);
    m_browsing->equip(*m_notice);
    m_browsing->equip(*m_console, ClientBrowsing::ConsoleZoomKey);

    m_services = std::make_unique<BridgeServiceSet>(basis.programDir, basis.config, basis.desktop);
    m_bridge = std::make_unique<ScriptBridge>(*m_console, basis.programDir);
    m_bridge->setServices(m_services.get());
    m_session = std::make_unique<ConsoleSession>(*m_console, basis.shared, &basis.consoleHost,
                                                 TrustedOrigins::fromConfig(basis.config));

    SecondaryWindowSet::Outlets secondary = std::move(basis.secondary);
    ConsoleWindow& window = basis.window;
    const double dpi = basis.dpi;
    secondary.mainWindowTwips = [&window, dpi] {
        const QRect frame = window.frameGeometry();
        return QRect(pixelsToTwips(frame.left(), dpi), pixelsToTwips(frame.top(), dpi),
                     pixelsToTwips(frame.width(), dpi), pixelsToTwips(frame.height(), dpi));
    };
    secondary.trust = m_session->trustPolicy();
    WebEngineBrowser* console = m_console.get();
    secondary.consoleAddress = [console] { return console->url(); };
    secondary.runInConsole = [console](const QString& script) { console->runScript(script); };
    ClientBrowsing* behaviour = m_browsing.get();
    secondary.equip = [behaviour](SecondaryWindow& w) {
        behaviour->equip(w.browser(), ClientBrowsing::zoomKeyOf(SecondaryWindowRules::pageName(w.kind())));
    };
    m_secondaryWindows = std::make_unique<SecondaryWindowSet>(dpi, std::move(secondary));

    PageAreas areas = basis.areas;
    areas.windows = m_secondaryWindows.get();
    ScriptBridge* bridge = m_bridge.get();
    m_client = std::make_unique<ConsoleClientObject>(
        [bridge](const QString& paras, const QString& context) { bridge->VBMache(paras, context); }, areas);
    m_client->setPage(&m_console->page());
    m_console->setClientObject(m_client.get());
    m_console->setTrustPolicy(m_session->trustPolicy());
    // New windows of the console's own site open in the client; the rule is the console's trust.
    m_browsing->setSameSite(m_session->trustPolicy());
    m_recovery = std::make_unique<ConsoleRecoveryDesk>(
        ConsoleRecoveryDesk::Parts{*m_console, *m_bridge, *m_session, basis.signIn, basis.presence, basis.tray});
}

ConsoleStage::~ConsoleStage() {
    m_recovery.reset();
    // The page may call the client object until it goes: it goes first.
    m_console->setClientObject(nullptr);
}

Page& ConsoleStage::page() {
    return m_console->page();
}

void ConsoleStage::dropSignInBrowsers() {
    m_login.reset();
    m_notice.reset();
}

} // namespace movari
