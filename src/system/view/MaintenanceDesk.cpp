/*
 * Serves the maintenance commands using the collaborators given in Parts, all held by reference
 * except the program folder. The upgrade check, the cache pop-up with its countdown, the feedback
 * window and the two hidden browsers are created on first use and kept. Their signal connections
 * are made only in that first pass, so later calls reuse them without connecting twice.
 * Confirmations go through the message presenter and only a yes reaches the work, except for
 * restoring defaults, where the settings get the answer either way.
 */
#include "system/view/MaintenanceDesk.h"

#include "core/DisplayScale.h"
#include "core/SavedAccounts.h"
#include "core/Settings.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/WebEngineBrowser.h"
#include "signin/AutoLogin.h"
#include "signin/SignIn.h"
#include "signin/view/LoginView.h"
#include "system/SystemLog.h"
#include "system/view/CacheCleanPopup.h"
#include "system/view/FeedbackWindow.h"

#include <QProcess>
#include <QWebEngineProfile>
#include <QWidget>

namespace movari {

MaintenanceDesk::MaintenanceDesk(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)),
      m_pageDownloads(m_parts.programDir, m_parts.config.downloadLimitMiB * 1024 * 1024),
      m_startProgram([](const QString& program) { return QProcess::startDetached(program, {}); }),
      m_openAddress([](const QString& address) { return QtDesktop().openUrl(address); }) {}

MaintenanceDesk::~MaintenanceDesk() = default;

void MaintenanceDesk::setUpgradeStarters(std::function<bool(const QString&)> startProgram,
                                         std::function<bool(const QString&)> openAddress) {
    m_startProgram = std::move(startProgram);
    m_openAddress = std::move(openAddress);
}

void MaintenanceDesk::run(LoginView::SettingsCommand command) {
    switch (command) {
    case LoginView::SettingsCommand::ClearAllRecords:
        clearAllRecords();
        return;
    case LoginView::SettingsCommand::OnlineUpgrade:
        checkForUpgrade();
        return;
    case LoginView::SettingsCommand::ClearCache:
        cleanBrowserCache();
        return;
    case LoginView::SettingsCommand::RestoreDefaults:
        // Both answers go to the settings, which decide what a no means.
        m_parts.messages.confirm(QStringLiteral("您确定要还原默认配置吗?"),
                                 [this](bool yes) { m_parts.settings.confirmRestoreDefaults(yes); });
        return;
    }
}

void MaintenanceDesk::download(const QString& address, const QString& localFile, std::function<void(bool)> done) {
    m_pageDownloads.start(address, localFile, std::move(done));
}

void MaintenanceDesk::fillChosenAccount() {
    // Fills the form from the saved account chosen in the form's own selected field, then pushes
    // the form into the login view.
    m_parts.accounts.fillFormFromFullList(m_parts.form, m_parts.form.selected);
    m_parts.loginView.syncFromForm();
}

void MaintenanceDesk::feedbackFromTray() {
    // While no console is ready, shows a timed information message instead of the window and opens
    // nothing else.
    if (!m_parts.signIn.isConsoleReady()) {
        m_parts.messages.showTimedMessage(QStringLiteral("没有登录，无法提交"), QStringLiteral("MOVARI"),
                                          MessagePresenter::Icon::Information, 0);
        return;
    }
    reportProblem(ProblemReport::AgentReport, QString(), QString(), QString());
}

void MaintenanceDesk::reportProblem(const QString& kind, const QString& file, const QString& line,
                                    const QString& description) {
    // Built once; the report page's submitted and failed signals are tied to this window here, so
    // each send result reaches showSent or showSendFailed.
    if (!m_feedbackWindow) {
        m_feedbackWindow = std::make_unique<FeedbackWindow>(m_parts.dpi);
        connect(m_feedbackWindow.get(), &FeedbackWindow::submitRequested, this,
                [this](const ProblemReport& report) { m_reportPage.submit(report); });
        connect(m_feedbackWindow.get(), &FeedbackWindow::continueRequested, this,
                [this] { reportProblem(ProblemReport::AgentReport, QString(), QString(), QString()); });
        connect(&m_reportPage, &ProblemReportPage::submitted, m_feedbackWindow.get(), &FeedbackWindow::showSent);
        connect(&m_reportPage, &ProblemReportPage::failed, m_feedbackWindow.get(), &FeedbackWindow::showSendFailed);
    }
    // Over the main window, unless it is slid up out of sight or minimised.
    const QWidget& main = m_parts.mainWindow;
    // Moves the window only when the main window is on screen: if the main window is minimised, or
    // its top is more than 10 twips above the screen top, the window keeps its last position.
    if (!main.isMinimized() && main.frameGeometry().top() >= -twipsToPixels(10, m_parts.dpi))
        m_feedbackWindow->placeOver(main.frameGeometry());
    m_feedbackWindow->show();
    m_feedbackWindow->raise();
    if (!m_reportBrowser)
        m_reportBrowser = std::make_unique<WebEngineBrowser>(nullptr);
    // The report page is opened again on every call, always on the same browser, created once.
    m_reportPage.open(m_reportBrowser.get(), m_parts.config.loginServer);
    const QString account = m_parts.loginView.fields().account;
    // Any other kind still shows the window but leaves its earlier contents.
    if (kind == ProblemReport::AgentReport)
        m_feedbackWindow->prepareAgentReport(account);
    else if (kind == ProblemReport::ScriptError)
        m_feedbackWindow->prepareScriptError(account, file, line, description);
}

void MaintenanceDesk::clearAllRecords() {
    m_parts.messages.confirm(QStringLiteral("您确定要清空历史记录吗?"), [this](bool yes) {
        if (!yes)
            return;
        const bool cleared = m_parts.accounts.clearAccounts(m_parts.form);
        // The view is refreshed and the placeholders shown even if clearing failed; only after
        // that does saveFailed carry the accounts' last error.
        m_parts.loginView.syncFromForm();
        m_parts.autoLogin.boxChanged();
        m_parts.loginView.showPlaceholders();
        if (!cleared)
            Q_EMIT saveFailed(m_parts.accounts.lastError());
    });
}

void MaintenanceDesk::checkForUpgrade() {
    if (!m_upgradeCheck) {
        // Takes the version from a default SignInConfig; the check reports through three signals
        // that are wired only here.
        m_upgradeCheck = std::make_unique<UpgradeCheck>(SignInConfig().ownVersion, m_parts.timers);
        connect(m_upgradeCheck.get(), &UpgradeCheck::newerVersion, this,
                [this](const QString&, const QString& address) {
                    m_parts.messages.confirm(UpgradeCheck::UpgradeQuestion, [this, address](bool yes) {
                        if (yes)
                            startUpgrade(address);
                    });
                });
        connect(m_upgradeCheck.get(), &UpgradeCheck::upToDate, this,
                [this](const QString& version) { m_parts.loginView.showTipBar(UpgradeCheck::upToDateText(version)); });
        connect(m_upgradeCheck.get(), &UpgradeCheck::failed, this,
                [this] { m_parts.loginView.showTipBar(SignIn::TipServerFailed); });
    }
    // A hidden browser of its own, so that a sign-in under way keeps its notice page.
    if (!m_versionBrowser)
        m_versionBrowser = std::make_unique<WebEngineBrowser>(nullptr);
    // Every "在线升级" starts a new check on the same hidden browser.
    m_upgradeCheck->start(m_versionBrowser.get(), m_parts.config.loginServer);
}

void MaintenanceDesk::startUpgrade(const QString& upgradeAddress) {
    UpgradeStart::run(m_parts.programDir, m_parts.config.updater, upgradeAddress, m_startProgram, m_openAddress);
    // Emitted once UpgradeStart::run returns, with whichever starters are set.
    Q_EMIT upgradeStarted();
}

void MaintenanceDesk::cleanBrowserCache() {
    if (!m_cachePopup) {
        m_cachePopup = std::make_unique<CacheCleanPopup>(m_parts.dpi);
        m_cacheCountdown = std::make_unique<CacheCleanCountdown>(m_parts.timers);
        connect(m_cacheCountdown.get(), &CacheCleanCountdown::textChanged, m_cachePopup.get(),
                &CacheCleanPopup::setText);
        connect(m_cacheCountdown.get(), &CacheCleanCountdown::finished, m_cachePopup.get(), &CacheCleanPopup::showDone);
        // Closing stops only the countdown; the cache clearing already requested is not undone.
        connect(m_cachePopup.get(), &CacheCleanPopup::closed, m_cacheCountdown.get(), &CacheCleanCountdown::stop);
        connect(m_cachePopup.get(), &CacheCleanPopup::startRequested, this, [this] {
            m_cachePopup->showCountdown();
            m_cacheCountdown->start();
            // The engine's disk cache of every browser of the client; cookies and stored logins stay.
            QWebEngineProfile* profile = WebEngineBrowser::sharedProfile();
            // Clearing starts on the shared profile right after the countdown begins, so the
            // countdown runs alongside the clearing rather than before it.
            profile->clearHttpCache();
            profile->clearAllVisitedLinks();
            qCInfo(lcSystem) << "browser cache cleaning started";
        });
    }
    // A countdown left from an earlier opening is stopped before ask resets the texts, so each
    // opening starts from the question.
    m_cacheCountdown->stop();
    m_cachePopup->ask(m_parts.mainWindow.frameGeometry());
}

} // namespace movari
