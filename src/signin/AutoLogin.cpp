/*
 * Keeps the auto-login tick box, the form's autoLogin flag and the saved last sign-in in step.
 * Each change sets the box, then boxChanged emits changed only when the flag differs from the
 * value last reported in m_shown, and then saves. m_shown starts from the form, so an unchanged
 * flag emits nothing.
 */
#include "signin/AutoLogin.h"

#include "core/LoginForm.h"
#include "core/SavedAccounts.h"

#include <QFileInfo>

namespace movari {

AutoLogin::AutoLogin(LoginFormModel& form, SavedAccounts& accounts, AutoLoginBox& box, QObject* parent)
    : QObject(parent), m_form(form), m_accounts(accounts), m_box(box), m_shown(form.autoLogin) {}

bool AutoLogin::isOn() const {
    return m_form.autoLogin;
}

void AutoLogin::boxChanged() {
    if (m_shown == m_form.autoLogin)
        return;
    m_shown = m_form.autoLogin;
    Q_EMIT changed(m_shown);
}

void AutoLogin::toggleFromTray(bool consoleReady) {
    // Refused unless the password is remembered and the console is ready, checked in that order; a
    // refusal changes nothing and only asks for a message.
    if (!m_form.rememberPassword) {
        Q_EMIT messageRequested(RememberPasswordFirstText, RefusalCaption, RefusalMs);
        return;
    }
    if (!consoleReady) {
        Q_EMIT messageRequested(NotSignedInText, RefusalCaption, RefusalMs);
        return;
    }
    m_box.setAutoLoginChecked(!m_form.autoLogin);
    boxChanged();
    save();
}

void AutoLogin::turnOffAndSave() {
    m_box.setAutoLoginChecked(false);
    m_form.autoLogin = false;
    boxChanged();
    save();
}

void AutoLogin::checkLastLoginFile() {
    // Turned off, without saving, only when it is on and the last-sign-in file is missing.
    if (QFileInfo::exists(m_accounts.lastLoginPath()) || !m_form.autoLogin)
        return;
    m_box.setAutoLoginChecked(false);
    m_form.autoLogin = false;
    boxChanged();
}

void AutoLogin::save() {
    // A failed save is reported with the accounts' last error; the form keeps its new value.
    if (!m_accounts.saveLastLogin(m_form))
        Q_EMIT saveFailed(m_accounts.lastError());
}

} // namespace movari
