#include "app/ConsoleStage.h"

#include "app/BridgeServiceSet.h"
#include "console/ConsoleClientObject.h"
#include "console/ConsoleSession.h"
#include "console/ScriptBridge.h"
#include "console/TrustedOrigins.h"
#include "core/DisplayScale.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/WebEngineBrowser.h"
#include "window/view/ConsoleWindow.h"

namespace movari {

ConsoleStage::ConsoleStage(Basis basis, QObject* parent) : QObject(parent) {
    m_login = std::make_unique<WebEngineBrowser>(nullptr);
    m_notice = std::make_unique<WebEngineBrowser>(nullptr);
    m_console = std::make_unique<WebEngineBrowser>(nullptr);
    m_console->widget()->setObjectName(QStringLiteral("consoleBrowser"));
    basis.window.addConsoleView(m_console->widget());

    m_desktop = std::make_unique<QtDesktop>(&basis.window);
    m_services = std::make_unique<BridgeServiceSet>(basis.programDir, basis.config, *m_desktop);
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
    m_secondaryWindows = std::make_unique<SecondaryWindowSet>(dpi, std::move(secondary));

    PageAreas areas = basis.areas;
    areas.windows = m_secondaryWindows.get();
    ScriptBridge* bridge = m_bridge.get();
    m_client = std::make_unique<ConsoleClientObject>(
        [bridge](const QString& paras, const QString& context) { bridge->VBMache(paras, context); }, areas);
    m_client->setPage(&m_console->page());
    m_console->setClientObject(m_client.get());
    m_console->setTrustPolicy(m_session->trustPolicy());
}

ConsoleStage::~ConsoleStage() {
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
