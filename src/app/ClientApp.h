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
#include "app/ClientEnd.h"
#include "app/ConsoleFeedback.h"
#include "app/SignInAdapters.h"
#include "core/LoginForm.h"
#include "core/SavedAccounts.h"
#include "core/ServiceConfig.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/IdleSource.h"
#include "platform/QtTimerSource.h"
#include "platform/qt/DesktopNetworkState.h"
#include "platform/qt/QtDesktop.h"
#include "screenshot/desk/ScreenshotDesk.h"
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
#include "system/desk/HotKeyDesk.h"
#include "system/desk/TrayDesk.h"
#include "system/view/MaintenanceDesk.h"
#include "system/view/TrayIcon.h"
#include "system/view/TrayMenu.h"
#include "window/ConsoleWindowController.h"
#include "window/view/ConsoleWindow.h"

#include <QCoreApplication>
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
    static constexpr int SignedOutExitCode = ClientEnd::SignedOutExitCode;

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
    TrayIcon& trayIcon() { return m_tray.icon(); }
    TrayMenu& trayMenu() { return m_tray.menu(); }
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
    HotKey& hotKey() { return m_hotKeyDesk.hotKey(); }
    SecondaryWindowSet* secondaryWindows() const;
    // The browser window's confirmation pop-up (null until first asked for).
    ConfirmationPopup* browserWindowConfirmation() const;
    AutoStart& autoStart() { return m_autoStart; }
    CaptureSession& capture() { return m_screenshots.capture(); }
    // The capture window, built now if no capture has opened yet.
    CaptureWindow& captureWindow() { return m_screenshots.captureWindow(); }
    bool captureWindowBuilt() const { return m_screenshots.captureWindowBuilt(); }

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
    // The alerts and notice cards reach the console page and the other areas.
    void connectAlerts();
    void connectAlertsToConsole();
    // Desktop notifications where alert windows cannot be placed (Wayland, no tray).
    void chooseAlertSurfaces();
    void showConsoleLayout();
    void dropSignInBrowsersWhenDone();
    // After sleep the connectivity watch checks again; the screen lock reaches the idle watch.
    void watchSleep();
    // A file or the store could not be written: the agent is told in a message that stays.
    void reportSaveFailure(const QString& message);
    int px(int twips) const;
    PageAreas pageAreas();
    // An accepted upgrade ends the client; a failed save is reported.
    void connectMaintenance();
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

    // What the tray icon shows and what its menu ticks (the icon and menu follow the desks).
    TrayIconModel m_trayModel;
    TrayMenuState m_trayMenuState;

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

    // The tray icon, its menu and what their entries act on.
    TrayDesk m_tray{TrayDesk::Parts{m_shared, m_trayModel, m_trayRefresh, m_connectivity, m_presence, m_settings,
                                    m_window, m_windowRules, m_idleWatch, m_trayMenuState, m_autoLogin, m_signIn,
                                    m_alertDesk, m_maintenance}};

    // The hot key: the desktop's key grab, and what the key does.
    HotKeyDesk m_hotKeyDesk{
        HotKeyDesk::Parts{m_shared, m_settings, m_window, m_windowRules, m_alertDesk, m_trayModel, m_trayMenuState}};
    // How the client goes: hidden to the tray, or ended by the tray, the page or an upgrade.
    ClientEnd m_end{ClientEnd::Parts{m_shared, m_signIn, m_window, m_tray.icon(), m_trayModel, m_alertDesk,
                                     m_hotKeyDesk, m_idleWatch, m_autoLogin}};
    // Start with the session, and the page's desktop services (outside browser, its own values).
    AutoStartTarget m_autoStartTarget{m_loginView, m_settings, [this](const QString& m) { reportSaveFailure(m); }};
    AutoStart m_autoStart{AutoStart::defaultEntryPath(), QCoreApplication::applicationFilePath(), m_dir,
                          m_autoStartTarget};
    SystemPageArea m_systemArea;
    // Screenshots and file sending for the conversation.
    ScreenshotDesk m_screenshots{
        ScreenshotDesk::Parts{m_timers, m_dir, m_config, m_signIn, m_window, m_settings, m_messages}};

    // Created by createBrowsers(): the browsers and everything that talks to
    // the console page. What follows may reach it and goes before it.
    std::unique_ptr<ConsoleStage> m_console;
    std::unique_ptr<SleepWatch> m_sleepWatch;
    std::unique_ptr<ScreenLockWatch> m_lockWatch;
};

} // namespace movari
