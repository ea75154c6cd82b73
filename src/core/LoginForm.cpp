/*
 * Resets the login form to its grey placeholders and reads back what the user typed, treating
 * visible placeholder text as empty input.
 */
#include "LoginForm.h"

namespace movari {

void LoginFormModel::showPlaceholders() {
    account = AccountPlaceholder;
    accountGrey = true;
    password = PasswordPlaceholder;
    passwordGrey = true;
    passwordMasked = false;
}

QString LoginFormModel::typedAccount() const {
    const QString text = account.trimmed();
    return text == AccountPlaceholder ? QString() : text;
}

QString LoginFormModel::typedPassword() const {
    // Once the box is masked, a password equal to the placeholder text counts as typed.
    return password == PasswordPlaceholder && !passwordMasked ? QString() : password;
}

} // namespace movari
