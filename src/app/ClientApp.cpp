#include "app/ClientApp.h"

#include "alerts/view/ConfirmationPopup.h"
#include "app/BridgeServiceSet.h"
#include "app/ConsoleStage.h"
#include "console/ConsoleClientObject.h"
#include "console/ConsoleSession.h"
#include "console/PageAreas.h"
#include "console/ScriptBridge.h"
#include "console/TrustedOrigins.h"
#include "console/view/SecondaryWindow.h"
#include "console/view/SecondaryWindowSet.h"
#include "core/DisplayScale.h"
#include "core/ProgramDirectory.h"
#include "core/SecretServiceKeyring.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "platform/IdleSourceChain.h"
#include "platform/WorkingSet.h"
#include "platform/dbus/ScreenLockWatch.h"
#include "platform/dbus/SleepWatch.h"
#include "platform/qt/WebEngineBrowser.h"
#include "platform/x11/X11IdleSource.h"
#include "remote/NetworkProxy.h"
#include "signin/SignInLog.h"
#include "system/SystemLog.h"
#include "window/view/ConsoleUnavailablePanel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>

namespace movari {

namespace {

double screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

QSize screenSizeTwips(double dpi) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {19200, 10800};
    const QSize size = screen->size();
    return {pixelsToTwips(size.width(), dpi), pixelsToTwips(size.height(), dpi)};
}

SignInConfig signInConfig(const QString& dir, const ServiceConfig& config) {
    SignInConfig signIn;
    signIn.programDir = dir;
    signIn.loginServer = config.loginServer;
    signIn.webSite = config.webSite;
    signIn.passwordKey = config.loginKey;
    return signIn;
}

} // namespace

ClientApp::ClientApp(QString programDir, ServiceConfig config, QObject* parent)
    : QObject(parent), m_dir(std::move(programDir)), m_config(std::move(config)), m_dpi(screenDpi()),
      m_accounts(m_dir, SecretServiceKeyring::forProgramDirectory(m_dir)),
      m_settings(SettingsFile::inProgramDirectory(m_dir), scaleClassForDpi(m_dpi), m_signIn,
                 [dpi = m_dpi] { return screenSizeTwips(dpi); }),
      m_window(nullptr, m_dir), m_windowRules(m_window.surface(), m_timers, m_settings, m_shared, m_signIn),
      m_loginView(m_form, m_dpi), m_messages(&m_window, m_dpi), m_formSource(m_loginView, m_settings),
      m_signedInAccounts(m_accounts, m_form, m_loginView, [this](const QString& m) { reportSaveFailure(m); }),
      m_launcher(m_settings, m_window, m_presence, [this](int twips) { return px(twips); }),
      m_signIn(signInConfig(m_dir, m_config), m_formSource, m_signedInAccounts, m_launcher, m_messages, m_timers),
      m_presence(m_signIn,
                 [this](const QString& script) {
                     if (m_console)
                         m_console->console().runScript(script);
                 }),
      // The compositor, the desktop's services, then the X server: the first that tells the idle time.
      m_idleSource(openDesktopIdleSource([]() -> std::unique_ptr<IdleSource> { return X11IdleSource::open(); }).source),
      m_idleWatch(m_presence, m_shared, m_signIn, m_timers, m_idleSource.get()),
      m_connectivity(m_shared, m_presence, m_idleWatch, [this] { return m_networkState.statusText(); }),
      m_trayModel(m_shared, m_signIn), m_presenceArea(m_presence, m_connectivity),
      m_systemArea(
          m_dir, [](const QUrl& address) { return QDesktopServices::openUrl(address); }, m_maintenance) {
    // The client's connections and the browser engine follow the proxy rules; the
    // engine reads them when the first browser is created (createBrowsers).
    NetworkProxy::install(ProxyRules::resolve(m_config.proxy, QProcessEnvironment::systemEnvironment()));
    m_launcher.attach(nullptr, &m_signIn);
    m_window.setDpi(m_dpi);
    m_window.setController(&m_windowRules);
    m_loginView.setWebSite(m_config.webSite);
    m_loginView.bindSignIn(&m_signIn);
    m_window.setLoginView(&m_loginView);
    m_window.setCloseHandler([this] { return m_end.windowClosing(); });
    connectSettings();
    connectLoginView();
    connectPresence();
    connectWindowRules();
    connect(&m_tray, &TrayDesk::exitRequested, &m_end, &ClientEnd::exitFromTray);
    connect(&m_tray, &TrayDesk::signOutRequested, &m_end, &ClientEnd::signOutFromTray);
    connect(&m_end, &ClientEnd::ended, this, [this](int code) {
        Q_EMIT endRequested(code);
        QCoreApplication::exit(code);
    });
    connectAutoStart();
    // A capture that keeps the console window up still leaves the alert windows above it.
    connect(&m_screenshots, &ScreenshotDesk::alertWindowsRaiseRequested, this, [this] {
        m_alertDesk.raiseTip();
        m_noticeDesk.raiseCards();
    });
    connectAlerts();
    chooseAlertSurfaces();

    connectMaintenance();
    connect(&m_signIn, &SignIn::consoleReady, this, [this] {
        // From now on the tray tooltip carries the agent, the counters and the online time.
        m_trayRefresh.start();
        if (m_console)
            m_console->session().readDisplayName();
        dropSignInBrowsersWhenDone();
    });
}

ClientApp::~ClientApp() {
    // The page may still hold the client object through the channel; it goes
    // first, and the window rules stop writing to the page.
    m_windowRules.setPage({}, {}, {});
    m_screenshots.setPage(nullptr);
}

WebEngineBrowser* ClientApp::consoleBrowser() const {
    return m_console ? &m_console->console() : nullptr;
}

ConsoleSession* ClientApp::session() const {
    return m_console ? &m_console->session() : nullptr;
}

ConsoleClientObject* ClientApp::clientObject() const {
    return m_console ? &m_console->client() : nullptr;
}

SecondaryWindowSet* ClientApp::secondaryWindows() const {
    return m_console ? &m_console->secondaryWindows() : nullptr;
}

ConfirmationPopup* ClientApp::browserWindowConfirmation() const {
    return m_console ? m_console->browserWindowConfirmation() : nullptr;
}

bool ClientApp::signInBrowsersAlive() const {
    return m_console && m_console->signInBrowsersAlive();
}

int ClientApp::px(int twips) const {
    return twipsToPixels(twips, m_dpi);
}

void ClientApp::connectSettings() {
    connect(&m_settings, &Settings::changed, this, [this](const QString& key) {
        if (key == Settings::ModeKey)
            m_loginView.showModeIcon(m_settings.menu().workbench ? 2 : 1);
    });
    connect(&m_settings, &Settings::defaultsRestored, this, [this] {
        m_loginView.setAutoLoginChecked(false);
        m_loginView.setAutoStartChecked(false);
    });
    connect(&m_settings, &Settings::saveFailed, this, &ClientApp::reportSaveFailure);
    connect(&m_settings, &Settings::messageRequested, this,
            [this](const QString& text, const QString& caption, int ms) {
                m_messages.showTimedMessage(text, caption, MessagePresenter::Icon::Exclamation, ms);
            });
}

void ClientApp::connectLoginView() {
    connect(&m_loginView, &LoginView::tipBarToggled, this, [this] { m_window.fitLoginView(); });
    connect(&m_loginView, &LoginView::settingsCommand, &m_maintenance, &MaintenanceDesk::run);
    connect(&m_loginView, &LoginView::modeChosen, this, [this](int mode) {
        if (mode == 2)
            m_settings.chooseWorkbench();
        else
            m_settings.chooseConcise();
    });
    connect(&m_loginView, &LoginView::accountPicked, this, [this](int index) {
        m_accounts.fillFormFromEntry(m_form, index);
        m_loginView.syncFromForm();
    });
    // Auto-login: the box, the tray entry and "jilu.ini" show one value.
    connect(&m_loginView, &LoginView::autoLoginChanged, &m_autoLogin, &AutoLogin::boxChanged);
    connect(&m_autoLogin, &AutoLogin::messageRequested, this,
            [this](const QString& text, const QString& caption, int ms) {
                m_messages.showTimedMessage(text, caption, MessagePresenter::Icon::Exclamation, ms);
            });
    connect(&m_autoLogin, &AutoLogin::saveFailed, this, &ClientApp::reportSaveFailure);
}

void ClientApp::reportSaveFailure(const QString& message) {
    qCWarning(lcSignIn) << "save failed:" << message;
    m_messages.showTimedMessage(message, QStringLiteral("MOVARI"), MessagePresenter::Icon::Exclamation, 0);
}

void ClientApp::start(const QString& startupMessage) {
    load();
    m_settings.applyAutoHideAtStart();
    m_window.show();
    m_tray.icon().show();
    m_trayModel.showStartupBalloon();
    if (!startupMessage.isEmpty())
        m_messages.showTimedMessage(startupMessage, QStringLiteral("MOVARI"), MessagePresenter::Icon::Exclamation, 0);
    // The browser engine starts only after the login window is on screen.
    QTimer::singleShot(0, this, &ClientApp::createBrowsers);
}

void ClientApp::load() {
    m_window.fitLoginView();
    m_window.centreOnScreen();
    m_loginView.setPictureSet(loginPictureSet(referenceWidthTwips(m_dpi)));

    QString restoreMessage;
    {
        // The start-up check reports its own one message; the settings are applied below.
        const QSignalBlocker quiet(&m_settings);
        Startup::restoreDefaultsIfIncomplete(m_settings, &restoreMessage);
    }
    if (!restoreMessage.isEmpty())
        reportSaveFailure(restoreMessage);
    m_settings.applyMode();
    m_loginView.showModeIcon(m_settings.menu().workbench ? 2 : 1);
    m_settings.apply();
    // The login window is on top once the settings are applied, whatever "OnTop" holds.
    m_window.setTopmost(true);

    m_shared.hiddenToTrayBefore = false;
    m_shared.network = NetworkState::Unknown;
    m_shared.closeKind = CloseKind::None;

    const bool autoLogin = m_accounts.loadAccounts(m_form);
    if (!m_accounts.lastError().isEmpty())
        qCWarning(lcSignIn) << "saved accounts:" << m_accounts.lastError();
    // A saved-accounts file that cannot be read is shown in a warning box with the reader's error.
    if (!m_accounts.loadError().isEmpty())
        m_messages.showTimedMessage(m_accounts.loadError(), m_accounts.loadErrorTitle(),
                                    MessagePresenter::Icon::Exclamation, 0);
    m_form.jobNumber = QStringLiteral("mv");
    m_loginView.syncFromForm();
    m_autoLogin.boxChanged();
    // The auto-start box follows the autostart entry.
    m_autoStart.syncAtStart();
    if (autoLogin)
        m_loginView.hideLoginControls();
    // A password the keyring holds is read later; the auto-login waits for it.
    m_accounts.readKeyring(m_form, [this, autoLogin](bool filled) {
        if (filled)
            m_loginView.syncFromForm();
        if (autoLogin)
            m_signIn.startAutoLogin();
    });
    m_loginView.showPlaceholders();
}

void ClientApp::connectPresence() {
    connect(&m_presence, &Presence::messageRequested, this,
            [this](const QString& text, const QString& caption, int ms) {
                m_messages.showTimedMessage(text, caption, MessagePresenter::Icon::Exclamation, ms);
            });
    connect(&m_loginView, &LoginView::presenceChosen, this,
            [this](const QString& code, int) { m_presence.chooseBeforeSignIn(code); });

    // The idle watch follows the idle setting and its menu entries.
    connect(&m_signIn, &SignIn::idleSettingDue, this,
            [this] { m_idleWatch.applySetting(m_settings.value(Settings::IdleKey)); });
    connect(&m_settings, &Settings::idleWatchStopRequested, &m_idleWatch, &IdleWatch::stop);
    connect(&m_settings, &Settings::idleWatchStartRequested, &m_idleWatch, [this](int ms) { m_idleWatch.start(ms); });
    connect(&m_settings, &Settings::autoAwayChoiceChanged, &m_idleWatch, &IdleWatch::setChoice);

    // Page polling's leave time reaches the idle watch.
    connect(&m_consoleFeedback, &ConsoleFeedback::idleCaptionsRead, this, [this] {
        if (!m_console)
            return;
        m_idleWatch.setLeaveTime(m_console->session().leaveMinutes);
        m_trayMenuState.setLeaveMinutes(m_console->session().leaveMinutes);
    });
    connect(&m_consoleFeedback, &ConsoleFeedback::soundChecked, this,
            [this](bool on) { m_trayMenuState.setSound(on); });
    connect(&m_consoleFeedback, &ConsoleFeedback::alertModeChecked, this,
            [this](int mode) { m_trayMenuState.setAlertMode(mode); });
    connect(&m_consoleFeedback, &ConsoleFeedback::hotKeyRegistered, &m_hotKeyDesk, &HotKeyDesk::chooseFromPage);
    connect(&m_hotKeyDesk, &HotKeyDesk::menuCaptionChanged, &m_tray, &TrayDesk::refreshMenu);
    connect(&m_consoleFeedback, &ConsoleFeedback::tipCloseRequested, this, [this] { m_alertDesk.tip().close(); });
}

void ClientApp::connectAutoStart() {
    connect(&m_loginView, &LoginView::autoStartChanged, this, [this](bool on) { m_autoStart.boxChanged(on); });
    // The tray entry "开机自动启动" flips the box.
    connect(&m_settings, &Settings::autoStartFlipRequested, this,
            [this] { m_loginView.setAutoStartChecked(!m_form.autoStart); });
}

void ClientApp::connectWindowRules() {
    // The console window follows the settings: on top (the login window stays on
    // top whatever the setting), edge hiding, the sizes chosen in the menus.
    connect(&m_settings, &Settings::changed, &m_windowRules, &ConsoleWindowController::settingChanged);
    connect(&m_settings, &Settings::edgeHideTurnedOff, &m_windowRules, &ConsoleWindowController::edgeHideTurnedOff);
    connect(&m_settings, &Settings::edgeWatchRearmRequested, &m_windowRules, &ConsoleWindowController::rearmEdgeWatch);
    connect(&m_settings, &Settings::defaultSizeRequested, &m_windowRules, &ConsoleWindowController::applyDefaultSize);
    connect(&m_settings, &Settings::fullScreenRequested, &m_windowRules, &ConsoleWindowController::applyFullScreen);
    // The old console page is gone by the end of a mode switch: give its memory back.
    connect(&m_windowRules, &ConsoleWindowController::modeSwitchFinished, this, [] { trimWorkingSet(); });
    // A hidden window gives its memory back.
    m_windowRules.edgeDock().setHiddenHandler([] { trimWorkingSet(); });
}

PageAreas ClientApp::pageAreas() {
    // The page's areas built before the console stage; the stage adds its secondary windows.
    PageAreas areas;
    areas.alerts = &m_alertDesk.center();
    areas.presence = &m_presenceArea;
    areas.window = &m_windowRules;
    areas.system = &m_systemArea;
    // The secondary windows are the console stage's own.
    areas.capture = &m_screenshots.capture();
    areas.files = &m_screenshots.files();
    return areas;
}

void ClientApp::createBrowsers() {
    if (m_console)
        return;
    m_console =
        std::make_unique<ConsoleStage>(ConsoleStage::Basis{m_window, m_desktop, m_dir, m_config, m_consoleFeedback,
                                                           m_dpi, pageAreas(), m_signIn, m_presence, m_trayModel});
    ScriptBridge& scriptBridge = m_console->bridge();
    // The database went missing or broke while running: as at start-up, the
    // engine's message is shown and the program ends.
    scriptBridge.setOpenFailureHandler([this](const QString& message) {
        qCCritical(lcSignIn) << "local store unusable, ending:" << message;
        QMessageBox::critical(&m_window, QStringLiteral("MOVARI"), message);
        QCoreApplication::exit(1);
    });
    // A store write that could not be done: the page has its failure answer;
    // the agent is told once, so a lost message does not go unnoticed.
    connect(&scriptBridge, &ScriptBridge::storeWriteFailed, this, &ClientApp::reportSaveFailure);
    m_launcher.attach(&m_console->session(), &m_signIn);
    Page* page = &m_console->page();
    m_screenshots.setPage(page);
    WebEngineBrowser* browser = &m_console->console();
    m_windowRules.setPage([page](const QString& object, const QString& name,
                                 const QString& value) { page->setProperty(object, name, value); },
                          [page](const QString& id, const QString& property, std::function<void(QString)> done) {
                              page->readElementProperty(id, property, std::move(done));
                          },
                          // A mode switch loads the console in a fresh renderer: the
                          // old one's caches and garbage go with it.
                          [browser](const QString& address) { browser->navigateInNewRenderer(QUrl(address)); });
    ConsoleSession* session = &m_console->session();
    connect(session, &ConsoleSession::displayNameRead, &m_trayModel,
            [this](const QString& name) { m_trayModel.setAgent(name, m_loginView.fields().account); });
    connect(session, &ConsoleSession::onlineStatsChanged, &m_trayModel, &TrayIconModel::setOnlineStats);
    connectAlertsToConsole();

    connect(session, &ConsoleSession::consoleLayoutRequested, this, &ClientApp::showConsoleLayout);
    connect(session, &ConsoleSession::saveAccountWithoutPassword, this, [this] {
        if (!m_form.rememberPassword)
            m_accounts.forgetPassword(m_form);
    });
    connect(session, &ConsoleSession::maximiseRequested, &m_window, &QWidget::showMaximized);
    connect(browser, &Browser::windowClosing, &m_end, &ClientEnd::pageClosedWindow);
    m_end.setConsole(session);
    watchSleep();
}

void ClientApp::watchSleep() {
    // After sleep the network may have gone and come back unnoticed: the
    // connectivity watch checks again. Without a system bus the watch says so once.
    m_sleepWatch = std::make_unique<SleepWatch>();
    connect(m_sleepWatch.get(), &SleepWatch::resumed, this, [this] { m_connectivity.checkNow(); });
    // The session's screen lock makes an online agent away until it is unlocked.
    m_lockWatch = std::make_unique<ScreenLockWatch>();
    connect(m_lockWatch.get(), &ScreenLockWatch::locked, &m_idleWatch, &IdleWatch::screenLocked);
    connect(m_lockWatch.get(), &ScreenLockWatch::unlocked, &m_idleWatch, &IdleWatch::screenUnlocked);
}

void ClientApp::dropSignInBrowsersWhenDone() {
    // The hidden sign-in pages have done their work and each keeps a renderer
    // process alive. The notice page's values are kept by the sign-in first, so
    // the browsers go once that read has finished.
    auto drop = [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_console)
                m_console->dropSignInBrowsers();
            trimWorkingSet();
        });
    };
    if (m_signIn.noticePageSettled()) {
        drop();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&m_signIn, &SignIn::noticePageRead, this, [once, drop] {
        QObject::disconnect(*once);
        drop();
    });
}

void ClientApp::showConsoleLayout() {
    if (m_window.consoleLayout())
        return;
    m_loginView.hideLoginControls();
    m_window.showConsoleLayout(m_settings.menu().onTop);
    m_windowRules.applyConsoleLayout(m_console ? m_console->session().consoleAddress() : QString());
    Q_EMIT consoleShown();
}

void ClientApp::chooseAlertSurfaces() {
    // On a Wayland platform windows cannot be placed at the tray or the screen's
    // corner: conversations, tips and notice cards come as desktop
    // notifications. On an X desktop without any notification area there is no
    // tray to open the conversation panel at.
    const QString platform = QGuiApplication::platformName();
    const bool wayland = platform.startsWith(QLatin1String("wayland"));
    const bool trayless = platform == QLatin1String("xcb") && !QSystemTrayIcon::isSystemTrayAvailable();
    if (!wayland && !trayless)
        return;
    m_alertDesk.setDesktopNotifications(true, wayland);
    m_trayMenuState.setDesktopNotifications(true);
    m_noticeDesk.setCardsAsNotifications(wayland);
}

void ClientApp::connectAlerts() {
    connect(&m_alertDesk, &AlertDesk::noticeRequested, &m_noticeDesk, &NoticeDesk::openPushedNotice);
    connect(&m_alertDesk, &AlertDesk::noticeCardCloseRequested, &m_noticeDesk, &NoticeDesk::closeNoticeCard);
}

void ClientApp::connectAlertsToConsole() {
    WebEngineBrowser* browser = &m_console->console();
    ConsoleClientObject* client = &m_console->client();
    connect(&m_alertDesk, &AlertDesk::consoleScript, browser, &WebEngineBrowser::runScript);
    // A visitor balloon that ends clears the page's waiting-visitor value.
    connect(&m_tray, &TrayDesk::visitorBalloonEnded, browser, [this] {
        if (m_signIn.isConsoleReady())
            m_console->page().setElementValue(QStringLiteral("newssjs"), QString());
    });
    connect(&m_noticeDesk, &NoticeDesk::consoleScript, browser, &WebEngineBrowser::runScript);
    connect(&m_alertDesk, &AlertDesk::conversationTextChanged, client, &ConsoleClientObject::setLiaotianNeirong);
    connect(&m_noticeDesk, &NoticeDesk::noticeAddresses, client, [client](const QString& more, const QString& ad) {
        client->setMoreUrl(more);
        client->setAdUrl(ad);
    });
    // The tip's reminder shows the agent's name; the notice links use the console's account values.
    connect(client, &ConsoleClientObject::NaMeNIChanged, &m_alertDesk,
            [this, client] { m_alertDesk.setAgentName(client->NaMeNI()); });
    const auto account = [this, client] {
        m_noticeDesk.setAccount({client->anniu_iid(), client->anniu_ghao(), client->anniu_lxdenglu()});
    };
    connect(client, &ConsoleClientObject::anniu_iidChanged, &m_noticeDesk, account);
    connect(client, &ConsoleClientObject::anniu_ghaoChanged, &m_noticeDesk, account);
    connect(client, &ConsoleClientObject::anniu_lxdengluChanged, &m_noticeDesk, account);
}

void ClientApp::connectMaintenance() {
    connect(&m_signIn, &SignIn::upgradeAccepted, &m_maintenance,
            [this] { m_maintenance.startUpgrade(m_signIn.noticePage().upgradeUrl); });
    // The upgrade has been handed over: the client ends.
    connect(&m_maintenance, &MaintenanceDesk::upgradeStarted, &m_end, &ClientEnd::upgradeStarted);
    connect(&m_maintenance, &MaintenanceDesk::saveFailed, this, &ClientApp::reportSaveFailure);
}

} // namespace movari
