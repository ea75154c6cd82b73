#include "console/view/ConsoleRecoveryDesk.h"

#include "console/ConsoleSession.h"
#include "console/ScriptBridge.h"
#include "platform/qt/WebEngineBrowser.h"
#include "signin/SignIn.h"
#include "signin/SignInLog.h"
#include "system/Presence.h"
#include "system/TrayIconModel.h"
#include "window/view/ConsoleUnavailablePanel.h"

#include <QUrl>
#include <QWidget>

namespace movari {

namespace {
const QString ReloadingText = QStringLiteral("控制台页面意外结束,正在重新加载...");
const QString GaveUpText = QStringLiteral("控制台页面多次意外结束,已停止自动重新加载。");
} // namespace

ConsoleRecoveryDesk::ConsoleRecoveryDesk(Parts parts, QObject* parent)
    : QObject(parent), m_parts(parts),
      m_unavailablePanel(new ConsoleUnavailablePanel(parts.console.widget()->parentWidget())) {
    connect(&m_parts.console, &Browser::renderProcessEnded, this, &ConsoleRecoveryDesk::rendererEnded);
    connect(m_unavailablePanel, &ConsoleUnavailablePanel::reloadRequested, this, &ConsoleRecoveryDesk::reloadAsked);
    // The reloaded page is the console as after sign-in: it gets the client
    // object and the presence the client holds, told once.
    connect(&m_parts.session, &ConsoleSession::consoleReloaded, this, [this] {
        qCInfo(lcSignIn) << "the console page is back";
        m_parts.session.resumeAfterReload(Presence::pageScript(m_parts.presence.code()));
    });
}

void ConsoleRecoveryDesk::rendererEnded(const QString& reason) {
    // Answers still on their way belong to the page that is gone.
    m_parts.bridge.dropPendingAnswers();
    // Before the console was sent for there is nothing to bring back.
    const SignIn::State state = m_parts.signIn.state();
    if (state != SignIn::State::Ready && state != SignIn::State::LoadingConsole) {
        qCWarning(lcSignIn).noquote() << "the console browser's renderer" << reason << "before the console opened";
        return;
    }
    const ConsoleRecovery::Decision decision = m_rule.rendererEnded();
    const int ends = m_rule.recentEnds();
    if (decision == ConsoleRecovery::Decision::Reload) {
        qCWarning(lcSignIn).noquote() << "the console page's renderer" << reason << "(" << ends
                                      << "such end(s) in the last minutes); loading the console again";
        balloon(ReloadingText);
        reload();
        return;
    }
    qCCritical(lcSignIn).noquote() << "the console page's renderer" << reason << "(" << ends
                                   << "such end(s) in the last minutes); no more automatic reloads";
    balloon(GaveUpText);
    m_unavailablePanel->showMessage(GaveUpText);
    m_parts.tray.setConsoleUnavailable(true);
}

void ConsoleRecoveryDesk::reloadAsked() {
    qCInfo(lcSignIn) << "the agent asked for the console to be loaded again";
    m_rule.restart();
    m_unavailablePanel->hide();
    m_parts.tray.setConsoleUnavailable(false);
    reload();
}

void ConsoleRecoveryDesk::reload() {
    // A console that was ready comes back without the console-ready step of the
    // sign-in; one still loading at sign-in is simply opened again, and its
    // console-ready step follows as usual.
    if (m_parts.signIn.state() == SignIn::State::Ready)
        m_parts.session.reloadConsole();
    else
        m_parts.session.openConsole(QUrl(m_parts.signIn.consoleAddress()));
}

void ConsoleRecoveryDesk::balloon(const QString& text) {
    TrayBalloon b;
    b.title = QStringLiteral("MOVARI");
    b.text = text;
    b.icon = BalloonIcon::Error;
    b.timeoutMs = 5000;
    m_parts.tray.showBalloon(b);
}

} // namespace movari
