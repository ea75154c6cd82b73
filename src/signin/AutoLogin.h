#pragma once

#include <QObject>
#include <QString>

namespace movari {

struct LoginFormModel;
class SavedAccounts;

// The login window's "自动登录" box as the auto-login rule sees it: setting it
// runs the box's own checks (a real account, job number and password).
class AutoLoginBox {
public:
    virtual ~AutoLoginBox() = default;
    virtual void setAutoLoginChecked(bool on) = 0;
};

// The one owner of automatic sign-in. The "自动登录" box, the tray entry
// "打开自动登录" and the second character of "jilu.ini" all show isOn(); the
// tray entry and signing out write the file, so the choice survives a restart.
class AutoLogin final : public QObject {
    Q_OBJECT
public:
    static inline const QString RefusalCaption = QStringLiteral("修改失败");
    static inline const QString RememberPasswordFirstText = QStringLiteral("  \r\n请先选择记住密码再进行自动登录!");
    static inline const QString NotSignedInText = QStringLiteral("  \r\n 该功能登陆前请在登陆窗口进行操作!");
    static constexpr int RefusalMs = 10000;

    AutoLogin(LoginFormModel& form, SavedAccounts& accounts, AutoLoginBox& box, QObject* parent = nullptr);

    bool isOn() const;

    // The tray entry: refused with a timed message without "记住密码" or before
    // the console is ready; otherwise flips the box and writes "jilu.ini".
    void toggleFromTray(bool consoleReady);
    // Signing out: off, and written, so the next start shows the login window.
    void turnOffAndSave();
    // The box changed (the agent, or a rule of the login window).
    void boxChanged();
    // Without a last sign-in file nothing can sign in by itself.
    void checkLastLoginFile();

Q_SIGNALS:
    void changed(bool on);
    void messageRequested(const QString& text, const QString& caption, int ms);
    void saveFailed(const QString& message);

private:
    void save();

    LoginFormModel& m_form;
    SavedAccounts& m_accounts;
    AutoLoginBox& m_box;
    bool m_shown = false;
};

} // namespace movari
