#pragma once

#include "core/LoginForm.h"

// The login form as a sign-in leaves it, with the job number "mv".
inline movari::LoginFormModel signedInForm(const QString& account, const QString& password, bool remember,
                                           bool autoLogin) {
    movari::LoginFormModel form;
    form.account = account;
    form.accountGrey = false;
    form.password = password;
    form.passwordMasked = true;
    form.jobNumber = QStringLiteral("mv");
    form.rememberPassword = remember;
    form.autoLogin = autoLogin;
    return form;
}
