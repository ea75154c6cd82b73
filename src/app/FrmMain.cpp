/*
 * Builds the program's main window, which first shows the login form and later hosts the web
 * console as a second page of the same QStackedLayout. The constructor makes the settings, message
 * presenter, sign-in and login view; start() loads saved settings and accounts and shows the
 * window, and only then are the browsers, console session, script bridge and page-callable client
 * object created and their signals wired together. The sign-in drives the rest through the
 * SignInHost methods, most of which forward to the session and do nothing while no session exists
 * yet. Once the session asks for the console layout, the window switches to the console page and
 * becomes resizable.
 */
#include "app/FrmMain.h"

#include "alerts/ConfirmationPopup.h"
#include "app/BridgeServiceSet.h"
#include "console/ConsoleClientObject.h"
#include "console/ConsoleSession.h"
#include "console/ScriptBridge.h"
#include "console/TrustedOrigins.h"
#include "core/DisplayScale.h"
#include "core/ProgramDirectory.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "platform/WorkingSet.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/WebEngineBrowser.h"
#include "signin/view/LoginView.h"
#include "signin/view/WidgetMessagePresenter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStackedLayout>
#include <QSystemTrayIcon>
#include <QTimer>

namespace movari {

namespace {

// Shown for every settings command except restoring the defaults.
const QString NotYetAvailable = QStringLiteral("此功能将在后续版本提供");

// Falls back to 96 dots per inch when there is no primary screen, so the twip conversions always
// get a value.
double screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

} // namespace

FrmMain::FrmMain(QString programDir, ServiceConfig config, QWidget* parent)
    : QWidget(parent), m_dir(std::move(programDir)), m_config(std::move(config)), m_dpi(screenDpi()), m_accounts(m_dir),
      m_operations(*this) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("movari"));
    // The login window is not maximisable; it is topmost.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    // The readiness callback checks m_signIn for null because the settings are created before the
    // sign-in exists.
    m_settings = std::make_unique<Settings>(SettingsFile::inProgramDirectory(m_dir), *this, scaleClassForDpi(m_dpi),
                                            [this] { return m_signIn && m_signIn->isConsoleReady(); });
    m_messages = std::make_unique<WidgetMessagePresenter>(this, m_dpi);

    SignInConfig signInConfig;
    signInConfig.programDir = m_dir;
    signInConfig.loginServer = m_config.loginServer;
    signInConfig.webSite = m_config.webSite;
    signInConfig.passwordKey = m_config.loginKey;
    m_signIn = std::make_unique<SignIn>(signInConfig, *this, *m_messages, m_timers);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_login = new LoginView(m_form, m_dpi, this);
    m_login->setWebSite(m_config.webSite);
    m_login->bindSignIn(m_signIn.get());
    m_stack->addWidget(m_login);

    connect(m_login, &LoginView::tipBarToggled, this, [this] { fitLoginWindow(); });
    connect(m_login, &LoginView::settingsCommand, this, &FrmMain::settingsCommand);
    // Mode 2 selects the workbench; any other value selects the concise mode.
    connect(m_login, &LoginView::modeChosen, this, [this](int mode) {
        if (mode == 2)
            m_settings->chooseWorkbench();
        else
            m_settings->chooseConcise();
    });
    // The chosen saved entry is copied into the form model first, then the view rereads the model.
    connect(m_login, &LoginView::accountPicked, this, [this](int index) {
        m_accounts.fillFormFromEntry(m_form, index);
        m_login->syncFromForm();
    });
    connect(m_login, &LoginView::autoLoginChanged, this, [this](bool on) { m_settings->menu().autoLogin = on; });
    // The guard covers a console-ready signal arriving while no session has been created.
    connect(m_signIn.get(), &SignIn::consoleReady, this, [this] {
        if (m_session)
            m_session->readDisplayName();
        // The hidden sign-in pages have done their work; each keeps a renderer
        // process alive, so they go once the console is ready.
        QTimer::singleShot(0, this, [this] {
            // Deletion waits for the next event-loop turn, so the browsers are not destroyed while
            // the consoleReady emission is still running; nulling the pointers makes the later
            // deletes in the destructor do nothing.
            delete m_loginBrowser;
            m_loginBrowser = nullptr;
            delete m_adBrowser;
            m_adBrowser = nullptr;
            trimWorkingSet();
        });
    });
}

FrmMain::~FrmMain() {
    // The browsers go first, while their views still exist, and after
    // everything that talks to them.
    if (m_console)
        m_console->setClientObject(nullptr);
    delete m_session;
    delete m_client;
    delete m_bridge;
    delete m_console;
    delete m_loginBrowser;
    delete m_adBrowser;
    // m_tanchuqueren is a QPointer, so it reads null when the popup was never made or was already
    // deleted, and this delete then does nothing.
    delete m_tanchuqueren;
}

int FrmMain::px(int twips) const {
    return twipsToPixels(twips, m_dpi);
}

void FrmMain::start() {
    // Initialisation step 1: the sign-in attempt counter and flags start fresh (SignIn).
    load();
    m_settings->applyAutoHideAtStart();
    // The zero-delay timer below fires only after control returns to the event loop, so the window
    // is shown before any browser is made.
    show();
    // The browser engine starts only after the login window is on screen.
    QTimer::singleShot(0, this, &FrmMain::createBrowsers);
}

void FrmMain::fitLoginWindow() {
    // Once the console layout is shown the window is resizable, so the login size is no longer
    // imposed.
    if (m_consoleLayout)
        return;
    setFixedSize(m_login->size());
}

void FrmMain::load() {
    // Fitted first so the centring below uses the login view's final size; for example, an
    // available area 1920 pixels wide starting at x 0 and a 400-pixel window give a left edge of
    // (1920 - 400) / 2 = 760.
    fitLoginWindow();
    // Centre on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    m_login->setPictureSet(loginPictureSet(referenceWidthTwips(m_dpi)));

    // Existence is read before restoreDefaultsIfIncomplete runs, so it reflects the file as found
    // at start.
    const bool settingsExisted = m_settings->file().exists();
    Startup::restoreDefaultsIfIncomplete(*m_settings);
    if (!settingsExisted)
        m_settings->menu().autoLogin = false;
    // Only "2" selects the workbench; a missing or any other "ms" value gives the concise mode and
    // mode icon 1.
    const bool workbench = m_settings->value(QStringLiteral("ms")) == QLatin1String("2");
    m_settings->menu().workbench = workbench;
    m_settings->menu().concise = !workbench;
    showModeIcons(workbench ? 2 : 1);
    m_settings->apply();

    // The shared state starts from the same baseline on every load.
    m_shared.hiddenToTrayBefore = false;
    m_shared.network = NetworkState::Unknown;
    m_shared.closeKind = CloseKind::None;

    // loadAccounts fills the form and returns whether an automatic sign-in should start.
    const bool autoLogin = m_accounts.loadAccounts(m_form);
    // Set after loading, so it replaces any job number the saved accounts put in the form.
    m_form.jobNumber = QStringLiteral("mv");
    m_login->syncFromForm();
    m_settings->menu().autoLogin = m_form.autoLoginMenu;
    if (autoLogin) {
        m_login->hideLoginControls();
        m_signIn->startAutoLogin();
    }
    m_login->showPlaceholders();
}

void FrmMain::createBrowsers() {
    // A second call returns at once, so the browsers and the session are made only once.
    if (m_console)
        return;
    // The two hidden sign-in browsers are never added to the stack; FrmMain is only their QObject
    // parent.
    m_loginBrowser = new WebEngineBrowser(nullptr);
    m_loginBrowser->setParent(this);
    m_adBrowser = new WebEngineBrowser(nullptr);
    m_adBrowser->setParent(this);
    m_console = new WebEngineBrowser(this);
    m_console->widget()->setObjectName(QStringLiteral("WebBrowser1"));
    // The console's widget becomes the stack's second page, behind the login view until
    // showConsoleLayout switches to it.
    m_stack->addWidget(m_console->widget());

    // The trusted origins come from the service configuration; the session's trust policy is then
    // given to the console browser.
    m_session = new ConsoleSession(*m_console, m_shared, nullptr, TrustedOrigins::fromConfig(m_config), this);
    m_bridge = new ScriptBridge(*m_console, m_dir, this);
    m_desktop = std::make_unique<QtDesktop>(this);
    m_bridgeServices = std::make_unique<BridgeServiceSet>(m_dir, m_config, *m_desktop);
    m_bridge->setServices(m_bridgeServices.get());
    // The database went missing or broke while running: as at start-up, the
    // engine's message is shown and the program ends.
    m_bridge->setOpenFailureHandler([this](const QString& message) {
        QMessageBox::critical(this, QStringLiteral("movari"), message);
        QCoreApplication::exit(1);
    });
    // The bridge is captured through a QPointer, so a call from the page after the bridge is gone
    // is dropped instead of reaching a deleted object.
    m_client = new ConsoleClientObject(
        [bridge = QPointer<ScriptBridge>(m_bridge)](const QString& paras, const QString& context) {
            if (bridge)
                bridge->VBMache(paras, context);
        },
        &m_operations, this);
    m_console->setClientObject(m_client);
    m_console->setTrustPolicy(m_session->trustPolicy());

    // The client object's state fields follow the components that own them.
    m_client->setYNOline(m_login->ynoline());
    // The presence chosen on the login view updates the client's YNOline; the int argument is
    // ignored.
    connect(m_login, &LoginView::presenceChosen, m_client,
            [client = m_client](const QString& ynoline, int) { client->setYNOline(ynoline); });
    connect(m_session, &ConsoleSession::displayNameRead, m_client, &ConsoleClientObject::setNaMeNI);
    // The three notice values are copied from the session each time it reports them.
    connect(m_session, &ConsoleSession::noticeValuesRead, m_client, [client = m_client, session = m_session] {
        client->setAnniuIid(session->anniu_iid);
        client->setAnniuGhao(session->anniu_ghao);
        client->setAnniuLxdenglu(session->anniu_lxdenglu);
    });
    // The client's Huandizhi follows the console server the sign-in navigated to.
    connect(m_signIn.get(), &SignIn::consoleNavigated, m_client,
            [this] { m_client->setHuandizhi(m_signIn->consoleServer()); });

    // A loaded console page starts the sign-in's console-ready stage.
    connect(m_session, &ConsoleSession::consoleLoaded, m_signIn.get(), &SignIn::startConsoleReady);
    connect(m_session, &ConsoleSession::consoleLayoutRequested, this, &FrmMain::showConsoleLayout);
    // The password is dropped from the saved accounts only when the user did not ask to remember
    // it.
    connect(m_session, &ConsoleSession::saveAccountWithoutPassword, this, [this] {
        if (!m_form.rememberPassword)
            m_accounts.forgetPassword(m_form);
    });
    connect(m_session, &ConsoleSession::maximiseRequested, this, &QWidget::showMaximized);
    connect(m_signIn.get(), &SignIn::pressStarted, m_session, [this] { m_session->setSignInSent(true); });
    // Closing from the page lets Startup update the shared state, then ends the process with code
    // 0.
    connect(m_console, &Browser::windowClosing, this, [this] {
        Startup::pageClosedWindow(m_shared);
        Q_EMIT endRequested(0);
        QCoreApplication::exit(0);
    });
    // Handed to the sign-in last, once the session, bridge and client object are wired to the
    // console browser.
    m_signIn->attachBrowsers(m_loginBrowser, m_adBrowser, m_console);
}

void FrmMain::showConsoleLayout() {
    // Runs once; later layout requests are ignored.
    if (m_consoleLayout)
        return;
    m_consoleLayout = true;
    m_login->hideLoginControls();
    // The console window can be resized and maximised.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const bool visible = isVisible();
    // Changing the flags hides a visible widget, so visibility is recorded first and the window
    // shown again; the plain Qt::Window flags drop the topmost hint set in the constructor.
    setWindowFlags(Qt::Window);
    m_stack->setCurrentWidget(m_console->widget());
    if (visible)
        show();
    Q_EMIT consoleShown();
}

void FrmMain::bringToFront() {
    // A minimised window is restored before it is raised and activated.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void FrmMain::showConsoleConfirmation(const QString& neirong, const QString& huidiao) {
    // Made on first use without a parent; being held by a QPointer, it is made again if it was
    // deleted.
    if (!m_tanchuqueren) {
        m_tanchuqueren = new ConfirmationPopup(ConfirmationPopup::Kind::Tanchuqueren, m_dpi, nullptr);
        // Scripts from the popup run only while the console browser exists.
        m_tanchuqueren->setScriptRunner([this](const QString& script) {
            if (m_console)
                m_console->runScript(script);
        });
    }
    m_tanchuqueren->querenkuang(neirong, huidiao, frameGeometry(), isMinimized());
}

void FrmMain::askQuestion(const QString& text, std::function<void(bool)> answer) {
    m_messages->confirm(text, std::move(answer));
}

void FrmMain::settingsCommand(const QString& caption) {
    // Only this caption is handled; the yes or no answer goes to confirmRestoreDefaults either
    // way.
    if (caption == QLatin1String("配置初始化")) {
        askQuestion(QStringLiteral("您确定要还原默认配置吗?"),
                    [this](bool yes) { m_settings->confirmRestoreDefaults(yes); });
        return;
    }
    // Any other caption gets the not-yet-available message for 5000 ms.
    m_messages->showTimedMessage(NotYetAvailable, QStringLiteral("提示"), MessagePresenter::Icon::Information, 5000);
}

void FrmMain::closeEvent(QCloseEvent* event) {
    // What closing does is decided from the shared state alone.
    const Startup::UnloadPlan plan = Startup::decideUnload(m_shared);
    switch (plan.outcome) {
    case Startup::UnloadPlan::Outcome::HideToTray: {
        // The close event is ignored so the window survives and is only hidden or minimised.
        event->ignore();
        Startup::hideToTray(m_shared, false);
        trimWorkingSet();
        // Without a notification area there is no way back to a hidden window.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            hide();
        else
            showMinimized();
        return;
    }
    // Both outcomes accept the close, tell listeners through endRequested and leave the event loop
    // with the plan's exit code.
    case Startup::UnloadPlan::Outcome::EndProcessNow:
    case Startup::UnloadPlan::Outcome::Quit:
        event->accept();
        Q_EMIT endRequested(plan.exitCode);
        QCoreApplication::exit(plan.exitCode);
        return;
    }
}

// --- SignInHost ---

SignInFields FrmMain::readFields() {
    // The login view's fields, with the two mode flags taken from the settings menu.
    SignInFields fields = m_login->fields();
    fields.conciseMode = m_settings->menu().concise;
    fields.workbenchMode = m_settings->menu().workbench;
    return fields;
}

QString FrmMain::setting(const QString& key) {
    return m_settings->value(key);
}

void FrmMain::prepareConsoleSize(const QString& sizeSetting) {
    // "1" applies the size for the sign-in's mode number; "3" stores the full-screen size as the
    // console size; any other value leaves the size settings untouched.
    if (sizeSetting == QLatin1String("1")) {
        m_settings->menu().defaultSize = true;
        m_settings->modeNo = m_signIn->modeNo();
        m_settings->applyModeSize();
    } else if (sizeSetting == QLatin1String("3")) {
        m_settings->menu().fullScreen = true;
        const QSize full = m_settings->fullScreenSize();
        m_settings->consoleWidth = full.width();
        m_settings->consoleHeight = full.height();
    }
}

void FrmMain::firstStageAccepted(bool firstTime) {
    // Does nothing before createBrowsers has made the session.
    if (!m_session)
        return;
    m_session->setSignInAccepted(true);
    m_session->startOnlineClock();
    // Automatic maximising happens only on the first acceptance and when "ckdx" is "3".
    if (firstTime && m_settings->value(QStringLiteral("ckdx")) == QLatin1String("3"))
        m_session->startAutoMaximise();
}

void FrmMain::saveSignedInAccount() {
    // The fields are copied into the form model, then the last sign-in is deleted and written
    // again from that model.
    const SignInFields fields = m_login->fields();
    m_form.account = fields.account;
    m_form.jobNumber = fields.jobNumber;
    m_form.password = fields.password;
    m_accounts.deleteLastLogin();
    m_accounts.saveAccount(m_form);
    m_accounts.saveLastLogin(m_form);
}

bool FrmMain::openConsole(const QString& address) {
    // Returns false, opening nothing, while there is no session yet.
    if (!m_session)
        return false;
    m_session->openConsole(QUrl(address));
    return true;
}

void FrmMain::upgradeAccepted() {
    // The updater starts only if the file exists, detached from this process; the window closes
    // either way.
    const QString updater = programFile(m_dir, QStringLiteral("\\update.exe"));
    if (QFileInfo::exists(updater))
        QProcess::startDetached(updater, {});
    // mayEnd is set before close() so the unload plan computed in closeEvent sees it.
    m_shared.mayEnd = true;
    close();
    m_shared.quitting = true;
}

void FrmMain::injectClient() {
    if (m_session)
        m_session->injectClientObject();
}

void FrmMain::updateOnlineStats() {
    if (m_session)
        m_session->updateOnlineStats();
}

void FrmMain::moveAccountToTop() {
    m_accounts.moveAccountToTop(m_login->fields().account);
}

void FrmMain::readConsoleConfig() {
    if (m_session)
        m_session->readConsoleConfig();
}

void FrmMain::showConsoleWindow() {
    // The console size is kept in twips in the settings and converted with the window's DPI; the
    // window is centred the same way as the login window.
    const QSize size(px(m_settings->consoleWidth), px(m_settings->consoleHeight));
    showNormal();
    resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
    }
    if (m_session)
        m_session->startDelayedInjection();
}

void FrmMain::consoleMouseDown() {
    if (m_session)
        m_session->consoleMouseDown();
}

void FrmMain::showNotice() {
    if (m_session)
        m_session->noticeReady();
}

// --- SettingsHost ---

void FrmMain::setMainWindowTopmost(bool on) {
    // Changing a window flag hides a visible window, so it is shown again only if it was visible.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

void FrmMain::showModeIcons(int mode) {
    m_login->showModeIcon(mode);
}

void FrmMain::showTimedMessage(const QString& text, const QString& caption, int ms) {
    // Timed messages asked for by the settings always use the exclamation icon.
    m_messages->showTimedMessage(text, caption, MessagePresenter::Icon::Exclamation, ms);
}

QSize FrmMain::screenSizeTwips() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a fixed size is returned.
    if (!screen)
        return {19200, 10800};
    const QSize size = screen->size();
    return {pixelsToTwips(size.width(), m_dpi), pixelsToTwips(size.height(), m_dpi)};
}

} // namespace movari
