#pragma once

// What the sign-in asks of the rest of the client, answered by the login
// view, the settings, the saved accounts, the console session and the console
// window. Built and owned by ClientApp.

#include "core/LoginForm.h"
#include "core/SavedAccounts.h"
#include "core/Settings.h"
#include "signin/AccountKeeper.h"
#include "signin/ConsoleEntry.h"
#include "signin/SignInForm.h"

#include <functional>

namespace movari {

class ConsoleSession;
class ConsoleWindow;
class Presence;
class LoginView;
class SignIn;

// The login view's fields with the mode the settings hold.
class LoginFormSource final : public SignInForm {
public:
    LoginFormSource(LoginView& view, Settings& settings) : m_view(view), m_settings(settings) {}
    SignInFields readFields() override;
    QString setting(const QString& key) override;

private:
    LoginView& m_view;
    Settings& m_settings;
};

// Saves the signed-in account from the login view's fields.
class SignedInAccounts final : public AccountKeeper {
public:
    // reportFailure gets the one-line message of a save that failed (the old file is kept).
    SignedInAccounts(SavedAccounts& accounts, LoginFormModel& form, LoginView& view,
                     std::function<void(const QString&)> reportFailure)
        : m_accounts(accounts), m_form(form), m_view(view), m_reportFailure(std::move(reportFailure)) {}
    void saveSignedInAccount() override;
    void moveAccountToTop() override;

private:
    void check(bool saved);

    SavedAccounts& m_accounts;
    LoginFormModel& m_form;
    LoginView& m_view;
    std::function<void(const QString&)> m_reportFailure;
};

// The console session and window as the sign-in drives them. The session
// exists once the browsers are created; before that the entry does nothing.
class ConsoleLauncher final : public ConsoleEntry {
public:
    ConsoleLauncher(Settings& settings, ConsoleWindow& window, Presence& presence,
                    std::function<int(int)> twipsToPixels)
        : m_settings(settings), m_window(window), m_presence(presence), m_px(std::move(twipsToPixels)) {}
    void attach(ConsoleSession* session, SignIn* signIn) {
        m_session = session;
        m_signIn = signIn;
    }

    void prepareConsoleSize(const QString& sizeSetting) override;
    void firstStageAccepted(bool firstTime) override;
    bool openConsole(const QString& address) override;
    void injectClient() override;
    void bringToFront() override;
    void updateOnlineStats() override;
    void readConsoleConfig() override;
    void showConsoleWindow() override;
    void consoleMouseDown() override;
    void showNotice() override;
    void tellPresence() override;
    void tellLoginPresence() override;

private:
    Settings& m_settings;
    ConsoleWindow& m_window;
    Presence& m_presence;
    std::function<int(int)> m_px;
    ConsoleSession* m_session = nullptr;
    SignIn* m_signIn = nullptr;
};

} // namespace movari
