#pragma once

// The composition root: builds every component of the client as a member, in
// the order of the declarations below, and connects them. Construction and
// destruction follow from that order: what a component uses is declared
// before it. The browsers and what talks to them are created once the login
// window is on screen (createBrowsers), so they are held by unique_ptr, still
// in declaration order.
//
// Which area serves which page operation: see pageAreas() in ClientApp.cpp and
// docs/glossary.md.

#include "alerts/AlertCenter.h"
#include "alerts/ConversationPanel.h"
#include "alerts/NoticeCard.h"
#include "alerts/TipWindow.h"
#include "app/ConsoleFeedback.h"
#include "app/SignInAdapters.h"
#include "console/ConsoleRecovery.h"
#include "core/LoginForm.h"
#include "core/SavedAccounts.h"
#include "core/ServiceConfig.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/IdleSource.h"
#include "platform/QtTimerSource.h"
#include "signin/SignIn.h"
#include "signin/view/LoginView.h"
#include "signin/view/WidgetMessagePresenter.h"
#include "system/Connectivity.h"
#include "system/IdleWatch.h"
#include "system/Presence.h"
#include "system/PresencePageArea.h"
#include "system/TrayIconModel.h"
#include "system/TrayMenuState.h"
#include "system/view/TrayIcon.h"
#include "system/view/TrayMenu.h"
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
class ConfirmationPopup;
class ConsoleClientObject;
class ConsoleSession;
class ConsoleUnavailablePanel;
class Desktop;
class ScriptBridge;
class SleepWatch;
class WebEngineBrowser;
struct PageAreas;

class ClientApp final : public QObject {
    Q_OBJECT
public:
    ClientApp(QString programDir, ServiceConfig config, QObject* parent = nullptr);
    ~ClientApp() override;

    // Initialisation and load up to the visible login window. The browsers
    // are created afterwards, once the window is on screen.
    // startupMessage: what the start-up found wrong with the client's files, shown once the window is up.
    void start(const QString& startupMessage = QString());
    // Creates the hidden sign-in browsers and the console browser.
    void createBrowsers();
    bool browsersReady() const { return m_consoleBrowser != nullptr; }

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
    AlertCenter& alerts() { return m_alerts; }
    ConversationPanel& conversationPanel() { return m_panel; }
    QWidget* conversationPanelWidget() const;
    TipWindow& tipWindow() { return m_tip; }
    QWidget* tipWidget() const;
    NoticeCardView* noticeCard() const { return m_noticeView.get(); }
    NoticeCardView* pushedNoticeCard() const { return m_pushedView.get(); }
    LoginFormModel& form() { return m_form; }
    WebEngineBrowser* consoleBrowser() const { return m_consoleBrowser.get(); }
    ConsoleSession* session() const { return m_session.get(); }
    ConsoleClientObject* clientObject() const { return m_clientObject.get(); }
    // The hidden sign-in browsers exist (they go once the console is ready and the notice page was read).
    bool signInBrowsersAlive() const { return m_loginBrowser || m_noticeBrowser; }
    // The rule that decides whether the console is loaded again after its renderer ended.
    ConsoleRecovery& consoleRecovery() { return m_recovery; }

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
    TrayMenuHandlers trayMenuHandlers();
    AlertCenter::Outlets alertOutlets();
    ConversationPanel::Outlets panelOutlets();
    TipWindow::Outlets tipOutlets();
    void connectNotices();
    void openNoticeLink(NoticeCardView& view, NoticeCard::Link link);
    void openPushedNotice(const QString& id, const QString& kind);
    void readPushedNotice(const QUrl& page);
    // "退出程序": the page's exit() when the console is open, then the window unloads.
    void exitFromTray();
    // The left click on the tray icon or "打开主窗体": the console window comes forward.
    void openFromTray();
    void showConsoleLayout();
    bool handleClose();
    void settingsCommand(LoginView::SettingsCommand command);
    void showConsoleConfirmation(const QString& text, const QString& script);
    void dropSignInBrowsersWhenDone();
    // The console page survives its renderer: reload, or give up and offer a reload.
    void connectRecovery();
    // A file or the store could not be written: the agent is told in a message that stays.
    void reportSaveFailure(const QString& message);
    int px(int twips) const;
    PageAreas pageAreas();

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

    // Sign-in and what it asks of the others.
    LoginFormSource m_formSource;
    SignedInAccounts m_signedInAccounts;
    ConsoleLauncher m_launcher;
    SignIn m_signIn;

    // Presence, the idle watch (input idle time from the desktop, when it has one) and connectivity.
    Presence m_presence;
    std::unique_ptr<IdleSource> m_idleSource;
    IdleWatch m_idleWatch;
    Connectivity m_connectivity;

    // The tray icon: what it shows, its menu and the icon itself.
    TrayIconModel m_trayModel;
    TrayMenuState m_trayMenuState;
    TrayMenu m_trayMenu;
    TrayIcon m_trayIcon;

    // Page areas built so far, and what page polling feeds back.
    AlertCenter m_alerts;
    ConversationPanel m_panel;
    std::unique_ptr<ConversationPanelView> m_panelView;
    TipWindow m_tip;
    std::unique_ptr<TipWindowView> m_tipView;
    std::unique_ptr<NoticeCardView> m_noticeView;
    std::unique_ptr<NoticeCardView> m_pushedView;
    // Loads the page of a notice the console pushes; made on the first push.
    std::unique_ptr<WebEngineBrowser> m_pushedNoticeBrowser;
    QString m_pushedNoticeId;
    PresencePageArea m_presenceArea;
    ConsoleFeedback m_consoleFeedback;

    // Created by createBrowsers(). The browsers come first: everything after
    // them talks to them and goes before them.
    std::unique_ptr<WebEngineBrowser> m_loginBrowser;
    std::unique_ptr<WebEngineBrowser> m_noticeBrowser;
    std::unique_ptr<WebEngineBrowser> m_consoleBrowser;
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<BridgeServices> m_bridgeServices;
    std::unique_ptr<ScriptBridge> m_bridge; // waits for its workers when it goes, before the services
    std::unique_ptr<ConsoleSession> m_session;
    std::unique_ptr<ConsoleClientObject> m_clientObject;
    std::unique_ptr<ConfirmationPopup> m_consoleConfirmation;
    ConsoleUnavailablePanel* m_unavailablePanel = nullptr; // owned by the console area
    ConsoleRecovery m_recovery;
    std::unique_ptr<SleepWatch> m_sleepWatch;
};

} // namespace movari
