#pragma once

#include <QString>
#include <QStringList>

namespace movari {

// The login form as the saved-accounts logic sees it; the login window view
// shows this model and writes the user's input back into it.
struct LoginFormModel {
    static inline const QString AccountPlaceholder = QStringLiteral("ID/手机号/邮箱");
    static inline const QString PasswordPlaceholder = QStringLiteral("密码");

    QStringList accounts;        // the account box's list, one entry per saved section
    int selected = -1;           // picked entry
    QString account;             // account box text
    bool accountGrey = true;     // the account box shows grey text (placeholder)

    QStringList jobNumbers;      // hidden job-number box list
    QString jobNumber;           // hidden job-number box text ("mv" at load)

    QString password;            // password box text
    bool passwordMasked = false; // shown with "*"
    bool passwordGrey = true;    // grey placeholder text

    bool rememberPassword = false; // "记住密码"
    bool autoLogin = false;        // "自动登录"
    bool autoStart = false;        // "开机启动"

    QStringList hiddenLines;     // lines of the picked section (hidden list)

    // Shows both placeholders (grey, password unmasked).
    void showPlaceholders();
    // The account text as typed: trimmed, and empty while the placeholder shows.
    QString typedAccount() const;
    // The password as typed: empty while the placeholder shows.
    QString typedPassword() const;
};

} // namespace movari
