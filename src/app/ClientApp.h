#pragma once

// The composition root: builds every component of the client as a member, in
// the order of the declarations below, and connects them. Construction and
// destruction follow from that order: what a component uses is declared
// before it. The browsers and what talks to them (ConsoleStage) are created
// whole once the login window is on screen (createBrowsers).
//
// Which area serves which page operation: see pageAreas() in ClientApp.cpp and
// docs/glossary.md.

#include "alerts/desk/AlertDesk.h"
#include "alerts/desk/NoticeDesk.h"
#include "app/AutoStartTarget.h"
#include "app/ConsoleFeedback.h"
#include "app/HotKeyTarget.h"
#include "app/SignInAdapters.h"
#include "core/LoginForm.h"
#include "core/SavedAccounts.h"
#include "core/ServiceConfig.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/IdleSource.h"
#include "platform/QtTimerSource.h"
#include "platform/portal/PortalScreenGrabber.h"
#include "platform/qt/DesktopNetworkState.h"
#include "platform/qt/QtDesktop.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "screenshot/CaptureSession.h"
#include "screenshot/view/CaptureWindowOnDemand.h"
#include "screenshot/view/WidgetCaptureHost.h"
#include "signin/AutoLogin.h"
#include "signin/SignIn.h"
#include "signin/view/LoginView.h"
#include "signin/view/WidgetMessagePresenter.h"
#include "system/AutoStart.h"
#include "system/Connectivity.h"
#include "system/Feedback.h"
#include "system/HotKey.h"
#include "system/IdleWatch.h"
#include "system/Maintenance.h"
#include "system/PageDownloads.h"
#include "system/Presence.h"
#include "system/PresencePageArea.h"
#include "system/SystemPageArea.h"
#include "system/TrayIconModel.h"
#include "system/TrayMenuState.h"
#include "system/TrayRefresh.h"
#include "system/view/MaintenanceDesk.h"
#include "system/view/TrayIcon.h"
#include "system/view/TrayMenu.h"
#include "upload/FileSending.h"
#include "upload/PictureSending.h"
#include "upload/SocketUpload.h"
#include "window/ConsoleWindowController.h"
#include "window/view/ConsoleWindow.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace movari {

class ConversationPanelView;
class TipWindowView;
class NoticeCardView;

class BridgeServices;
class CacheCleanPopup;
class FeedbackWindow;
class ConfirmationPopup;
class ConsoleClientObject;
class ConsoleSession;
class ConsoleStage;
class ConsoleUnavailablePanel;
class Desktop;
class GlobalShortcut;
class ScriptBridge;
class SecondaryWindowSet;
class ScreenLockWatch;
class SleepWatch;
class WebEngineBrowser;
struct PageAreas;

class ClientApp final : public QObject {
    Q_OBJECT
public:
    // The exit code of "退出登录": the process starts the client again at its login window.
    static constexpr int SignedOutExitCode = 75;

    ClientApp(QString programDir, ServiceConfig config, QObject* parent = nullptr);
    ~ClientApp() override;

    // Initialisation and load up to the visible login window. The browsers
    // are created afterwards, once the window is on screen.
    // startupMessage: what the start-up found wrong with the client's files, shown once the window is up.
    void start(const QString& startupMessage = QString());
    // Creates the hidden sign-in browsers and the console browser.
    void createBrowsers();
    bool browsersReady() const { return m_console != nullptr; }

    ConsoleWindow& window() { return m_window; }
    ConsoleWindowController& windowRules() { return m_windowRules; }
    LoginView& loginView() { return m_loginView; }
    SignIn& signIn() { return m_signIn; }
    Settings& settings() { return m_settings; }
    SharedState& shared() { return m_shared; }
    Presence& presence() { return m_presence; }
    IdleWatch& idleWatch() { return m_idleWatch; }
    TrayIcon& trayIcon() { return m_trayIcon; }
    TrayMenu& trayMenu() { return m_trayMenu; }
    TrayIconModel& trayModel() { return m_trayModel; }
    TrayMenuState& trayMenuState() { return m_trayMenuState; }
    // The alert policy, the conversation panel and the tip window; the notice cards.
    AlertDesk& alertDesk() { return m_alertDesk; }
    NoticeDesk& noticeDesk() { return m_noticeDesk; }
    LoginFormModel& form() { return m_form; }
    AutoLogin& autoLogin() { return m_autoLogin; }
    TrayRefresh& trayRefresh() { return m_trayRefresh; }
    // The console stage (nullptr until the browsers exist) and its parts.
    ConsoleStage* console() const { return m_console.get(); }
    WebEngineBrowser* consoleBrowser() const;
    ConsoleSession* session() const;
    ConsoleClientObject* clientObject() const;
    // The hidden sign-in browsers exist (they go once the console is ready and the notice page was read).
    bool signInBrowsersAlive() const;
    // Maintenance: settings commands, upgrade, cache cleaning, problem reports, the page's downloads.
    MaintenanceDesk& maintenance() { return m_maintenance; }
    HotKey& hotKey() { return *m_hotKey; }
    SecondaryWindowSet* secondaryWindows() const;
    // The browser window's confirmation pop-up (null until first asked for).
    ConfirmationPopup* browserWindowConfirmation() const { return m_browserWindowConfirmation.get(); }
    AutoStart& autoStart() { return *m_autoStart; }
    CaptureSession& capture() { return m_capture; }
    // The capture window, built now if no capture has opened yet.
    CaptureWindow& captureWindow() { return m_captureTool.window(); }
    bool captureWindowBuilt() const { return m_captureTool.built(); }

Q_SIGNALS:
    // The console layout is shown (the console page has loaded).
    void consoleShown();
    // The process should end with this code (closing before the console, exit paths).
    void endRequested(int exitCode);

private:
    void load();
    void connectSettings();
    void connectLoginView();
    void connectPresence();
    void connectWindowRules();
    void connectTray();
    void connectCapture();
    void setUpCaptureWindow(CaptureWindow& window);
    // No picture of the screen: the agent is told and the capture ends.
    void captureUnreadable(const QString& message);
    void connectFileSending();
    TrayMenuHandlers trayMenuHandlers();
    // The alerts and notice cards reach the console page and the other areas.
    void connectAlerts();
    void connectAlertsToConsole();
    // "退出程序": the page's exit() when the console is open, then the window unloads.
    void exitFromTray();
    // "退出登录": auto-login off and saved, the page's exit(), then the client starts again at its login window.
    void signOutFromTray();
    // The left click on the tray icon or "打开主窗体": the console window comes forward.
    void openFromTray();
    void showConsoleLayout();
    bool handleClose();
    void showBrowserWindowConfirmation(const QString& text, const QString& script);
    void dropSignInBrowsersWhenDone();
    // After sleep the connectivity watch checks again; the screen lock reaches the idle watch.
    void watchSleep();
    // A file or the store could not be written: the agent is told in a message that stays.
    void reportSaveFailure(const QString& message);
    int px(int twips) const;
    PageAreas pageAreas();
    // An accepted upgrade ends the client; a failed save is reported.
    void connectMaintenance();
    // The desktop-wide function key that hides and shows the console window.
    void connectHotKey();
    // Start with the session: the login window's box, the tray entry and the autostart entry.
    void connectAutoStart();

    QString m_dir;
    ServiceConfig m_config;
    double m_dpi;
    SharedState m_shared;
    LoginFormModel m_form;
    SavedAccounts m_accounts;
    Settings m_settings;
    QtTimerSource m_timers;

    // Views: the main window holds the login view, later the console browser;
    // its rules (modes, sizes, edge docking, shake, bringing to front) live in the controller.
    ConsoleWindow m_window;
    ConsoleWindowController m_windowRules;
    LoginView m_loginView;
    WidgetMessagePresenter m_messages;
    AutoLogin m_autoLogin{m_form, m_accounts, m_loginView};

    // Sign-in and what it asks of the others.
    LoginFormSource m_formSource;
    SignedInAccounts m_signedInAccounts;
    ConsoleLauncher m_launcher;
    SignIn m_signIn;

    // Presence, the idle watch (input idle time from the desktop, when it has one) and connectivity.
    Presence m_presence;
    std::unique_ptr<IdleSource> m_idleSource;
    IdleWatch m_idleWatch;
    DesktopNetworkState m_networkState;
    Connectivity m_connectivity;

    // The tray icon: what it shows, its menu and the icon itself.
    TrayIconModel m_trayModel;
    TrayMenuState m_trayMenuState;
    TrayMenu m_trayMenu;
    TrayIcon m_trayIcon;

    // The desktop's browser and file dialogs, over the console window.
    QtDesktop m_desktop{&m_window};
    // Alerts and notice cards, and what page polling feeds back.
    AlertDesk m_alertDesk{AlertDesk::Parts{m_timers, m_dpi, m_window, m_windowRules, m_trayModel, m_trayMenuState,
                                           m_settings, m_signIn, m_messages, m_shared}};
    NoticeDesk m_noticeDesk{NoticeDesk::Parts{m_signIn, m_config.loginServer, m_messages, m_window, m_desktop}};
    TrayRefresh m_trayRefresh{m_timers, m_trayModel, m_shared,
                              [this] { return !m_alertDesk.center().trayRefreshOn(); }};
    PresencePageArea m_presenceArea;
    ConsoleFeedback m_consoleFeedback;

    // Maintenance and problem reports; the system area passes the page's maintenance operations on to it.
    MaintenanceDesk m_maintenance{MaintenanceDesk::Parts{m_dir, m_config, m_dpi, m_timers, m_messages, m_window,
                                                         m_loginView, m_form, m_accounts, m_autoLogin, m_settings,
                                                         m_signIn}};

    // The hot key: the desktop's key grab, and what the key does.
    std::unique_ptr<GlobalShortcut> m_shortcut;
    HotKeyTarget m_hotKeyTarget{m_window, m_windowRules, m_alertDesk, m_trayModel};
    std::unique_ptr<HotKey> m_hotKey;
    // Start with the session, and the page's desktop services (outside browser, its own values).
    AutoStartTarget m_autoStartTarget{m_loginView, m_settings, [this](const QString& m) { reportSaveFailure(m); }};
    std::unique_ptr<AutoStart> m_autoStart;
    SystemPageArea m_systemArea;
    // Screenshots: the screen grab, the capture window (built for the first
    // capture), the console window as the capture sees it, and the session that
    // serves the page ("jietu1").
    X11ScreenGrabber m_screenGrabber;
    // Each capture's screen: the desktop's screenshot service on a Wayland
    // session (the X server cannot read other programs' windows there), else the X server.
    std::unique_ptr<PortalScreenGrabber> m_portalScreen{
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? nullptr : std::make_unique<PortalScreenGrabber>()};
    SyncScreenGrabberAdapter m_x11Screen{m_screenGrabber};
    CaptureWindowOnDemand m_captureTool{
        m_screenGrabber, m_portalScreen ? static_cast<AsyncScreenGrabber&>(*m_portalScreen) : m_x11Screen,
        [this](CaptureWindow& w) { setUpCaptureWindow(w); },
        [this](const QString& message) { captureUnreadable(message); }};
    WidgetCaptureHost m_captureHost{m_window, [this] { return m_settings.menu().onTop; },
                                    [this](bool on) { m_window.setTopmost(on); }};
    CaptureSession m_capture{m_timers, m_captureHost};
    // A sent screenshot goes up to the picture server over a socket; its address goes to the page.
    SocketUpload m_pictureUpload;
    PictureSending m_pictureSending{m_timers, m_pictureUpload, m_dir};
    FileSending m_fileSending{m_timers};

    // Created by createBrowsers(): the browsers and everything that talks to
    // the console page. What follows may reach it and goes before it.
    std::unique_ptr<ConsoleStage> m_console;
    // The browser window's confirmation ("WbFrmConfrim", "TopConfrim").
    std::unique_ptr<ConfirmationPopup> m_browserWindowConfirmation;
    std::unique_ptr<SleepWatch> m_sleepWatch;
    std::unique_ptr<ScreenLockWatch> m_lockWatch;
    bool m_signingOut = false;
    // The balloon about a hot key this desktop cannot hold was shown.
    bool m_hotKeyWarned = false;
};

} // namespace movari
