#pragma once

#include <QString>

namespace movari {

// What the login window holds at the moment of a press.
struct SignInFields {
    QString account;            // account box text as shown (may be the placeholder)
    QString jobNumber;          // hidden job-number box
    QString password;           // password as typed (may be the placeholder "密码")
    bool conciseMode = true;    // "简洁模式" checked
    bool workbenchMode = false; // "工作台模式" checked
};

// What the sign-in reads before a press: the login window's fields and the
// settings that decide the console's mode and size.
class SignInForm {
public:
    virtual ~SignInForm() = default;
    virtual SignInFields readFields() = 0;
    // A value of the settings file ("ms", "ckdx").
    virtual QString setting(const QString& key) {
        Q_UNUSED(key);
        return {};
    }
};

} // namespace movari
