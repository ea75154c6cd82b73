#pragma once

#include "app/ConsoleOperations.h"
#include "core/LoginForm.h"
#include "core/SavedAccounts.h"
#include "core/ServiceConfig.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "signin/QtTimerSource.h"
#include "signin/SignIn.h"
#include "signin/SignInHost.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedLayout;

namespace movari {

class ConfirmationPopup;
class ConsoleClientObject;
class ConsoleSession;
class LoginView;
class ScriptBridge;
class Desktop;
class BridgeServices;
class WebEngineBrowser;
class WidgetMessagePresenter;

// The main window: first the login window, then the host of the web console.
// It wires the sign-in, the settings, the saved accounts and the console
// session together; each keeps its own state.
class FrmMain final : public QWidget, public SignInHost, public SettingsHost {
    Q_OBJECT
public:
    FrmMain(QString programDir, ServiceConfig config, QWidget* parent = nullptr);
    ~FrmMain() override;

    // Initialisation and load up to the visible login window. The browsers
    // are created afterwards, once the window is on screen.
    void start();
    // Creates the hidden sign-in browsers and the console browser.
    void createBrowsers();
    bool browsersReady() const { return m_console != nullptr; }

    SignIn& signIn() { return *m_signIn; }
    LoginView& loginView() { return *m_login; }
    LoginFormModel& form() { return m_form; }
    Settings& settings() { return *m_settings; }
    SharedState& shared() { return m_shared; }
    WebEngineBrowser* consoleBrowser() const { return m_console; }
    ConsoleSession* session() const { return m_session; }
    ConsoleClientObject* clientObject() const { return m_client; }
    double dpi() const { return m_dpi; }
    int px(int twips) const;

    void bringToFront() override;
    void showConsoleConfirmation(const QString& neirong, const QString& huidiao);
    void askQuestion(const QString& text, std::function<void(bool)> answer);

Q_SIGNALS:
    // The console layout is shown (the console page has loaded).
    void consoleShown();
    // The process should end with this code (closing before the console, exit paths).
    void endRequested(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void load();
    void showConsoleLayout();
    void fitLoginWindow();
    void settingsCommand(const QString& caption);

    // SignInHost
    SignInFields readFields() override;
    QString setting(const QString& key) override;
    void prepareConsoleSize(const QString& sizeSetting) override;
    void firstStageAccepted(bool firstTime) override;
    void saveSignedInAccount() override;
    bool openConsole(const QString& address) override;
    void upgradeAccepted() override;
    void injectClient() override;
    void updateOnlineStats() override;
    void moveAccountToTop() override;
    void readConsoleConfig() override;
    void showConsoleWindow() override;
    void consoleMouseDown() override;
    void showNotice() override;

    // SettingsHost
    void setMainWindowTopmost(bool on) override;
    void showModeIcons(int mode) override;
    void showTimedMessage(const QString& text, const QString& caption, int ms) override;
    QSize screenSizeTwips() const override;

    QString m_dir;
    ServiceConfig m_config;
    double m_dpi = 96.0;
    SharedState m_shared;
    LoginFormModel m_form;
    SavedAccounts m_accounts;
    std::unique_ptr<Settings> m_settings;
    QtTimerSource m_timers;
    std::unique_ptr<WidgetMessagePresenter> m_messages;
    std::unique_ptr<SignIn> m_signIn;
    ConsoleOperations m_operations;

    QStackedLayout* m_stack = nullptr;
    LoginView* m_login = nullptr;
    WebEngineBrowser* m_loginBrowser = nullptr; // WebBrowser3
    WebEngineBrowser* m_adBrowser = nullptr;    // WebBrowser4
    WebEngineBrowser* m_console = nullptr;      // WebBrowser1
    ConsoleSession* m_session = nullptr;
    ScriptBridge* m_bridge = nullptr;
    // The bridge's servers and desktop; ~FrmMain deletes the bridge (which
    // waits for its workers) before these go.
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<BridgeServices> m_bridgeServices;
    ConsoleClientObject* m_client = nullptr;
    QPointer<ConfirmationPopup> m_tanchuqueren;
    bool m_consoleLayout = false;
};

} // namespace movari
