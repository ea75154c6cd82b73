/*
 * Splits what the sign-in asks of its host among three adapters: one reads the login form and
 * settings, one saves the signed-in account and reports save failures, and one reaches the console
 * session, the window and the presence. The session-facing calls do nothing, or return false,
 * while no session is set.
 */
#include "app/SignInAdapters.h"

#include "console/ConsoleSession.h"
#include "signin/SignIn.h"
#include "signin/view/LoginView.h"
#include "system/Presence.h"
#include "window/view/ConsoleWindow.h"

#include <QUrl>

namespace movari {

SignInFields LoginFormSource::readFields() {
    // The login view's fields, with the two mode flags taken from the settings menu.
    SignInFields fields = m_view.fields();
    fields.conciseMode = m_settings.menu().concise;
    fields.workbenchMode = m_settings.menu().workbench;
    return fields;
}

QString LoginFormSource::setting(const QString& key) {
    return m_settings.value(key);
}

void SignedInAccounts::saveSignedInAccount() {
    const SignInFields fields = m_view.fields();
    m_form.account = fields.account;
    m_form.jobNumber = fields.jobNumber;
    m_form.password = fields.password;
    // Each save replaces its file whole, so the old last sign-in is not
    // deleted first: a save that fails keeps it.
    check(m_accounts.saveAccount(m_form));
    check(m_accounts.saveLastLogin(m_form));
}

void SignedInAccounts::moveAccountToTop() {
    const QString account = m_view.fields().account;
    // An empty account has nothing to move and no error to report.
    if (!m_accounts.moveAccountToTop(account) && !m_accounts.lastError().isEmpty())
        check(false);
}

void SignedInAccounts::check(bool saved) {
    // A failure is reported only when a reporter is set and the accounts give an error text, so a
    // false result with an empty error stays silent.
    if (!saved && m_reportFailure && !m_accounts.lastError().isEmpty())
        m_reportFailure(m_accounts.lastError());
}

void ConsoleLauncher::prepareConsoleSize(const QString& sizeSetting) {
    // Mode number 1 is used when no sign-in is attached.
    m_settings.prepareConsoleSize(m_signIn ? m_signIn->modeNo() : 1, sizeSetting);
}

void ConsoleLauncher::firstStageAccepted(bool firstTime) {
    // Does nothing while there is no session.
    if (!m_session)
        return;
    m_session->setSignInAccepted(true);
    m_session->startOnlineClock();
    // Automatic maximising happens only on the first acceptance and when the window-size setting
    // is "3".
    if (firstTime && m_settings.value(Settings::WindowSizeKey) == QLatin1String("3"))
        m_session->startAutoMaximise();
}

bool ConsoleLauncher::openConsole(const QString& address) {
    // Returns false, opening nothing, while there is no session.
    if (!m_session)
        return false;
    m_session->openConsole(QUrl(address));
    return true;
}

void ConsoleLauncher::injectClient() {
    if (m_session)
        m_session->injectClientObject();
}

void ConsoleLauncher::bringToFront() {
    m_window.bringToFront();
}

void ConsoleLauncher::updateOnlineStats() {
    if (m_session)
        m_session->updateOnlineStats();
}

void ConsoleLauncher::readConsoleConfig() {
    if (m_session)
        m_session->readConsoleConfig();
}

void ConsoleLauncher::showConsoleWindow() {
    // The console size in twips is converted through m_px before the window centres itself at that
    // size.
    m_window.showCentred(QSize(m_px(m_settings.consoleSize().width()), m_px(m_settings.consoleSize().height())));
    if (m_session)
        m_session->startDelayedInjection();
}

void ConsoleLauncher::consoleMouseDown() {
    if (m_session)
        m_session->consoleMouseDown();
}

void ConsoleLauncher::showNotice() {
    if (m_session)
        m_session->noticeReady();
}

void ConsoleLauncher::tellPresence() {
    m_presence.tellPage();
}

void ConsoleLauncher::tellLoginPresence() {
    m_presence.tellPageLoginChoice();
}

} // namespace movari
