/*
 * Tests the AutoLogin rule against a SavedAccounts store in a temporary home directory. The
 * window's checkbox is a RecordingBox that writes the requested state into the fixture's
 * LoginFormModel. SetUp fills that form with an account, job number and password before building
 * AutoLogin over the form, the accounts and the box. Each test then toggles from the tray, signs
 * out or deletes the last-login file. It checks isOn, the emitted signals, and the flag character
 * that AutoLogin saved in jilu.ini.
 */
#include "signin/AutoLogin.h"

#include "core/LoginForm.h"
#include "core/SavedAccounts.h"

#include "TempHome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// The login window's box as the rule sees it: setting it on needs a real
// account and password, and checks "记住密码" with it.
class RecordingBox final : public AutoLoginBox {
public:
    explicit RecordingBox(LoginFormModel& form) : m_form(form) {}
    // Keeps the window's rule: the flag is set only when both account and password are non-empty,
    // and setting it also sets rememberPassword; turning it off leaves rememberPassword as it was.
    void setAutoLoginChecked(bool on) override {
        const bool real = !m_form.account.isEmpty() && !m_form.password.isEmpty();
        m_form.autoLogin = on && real;
        if (m_form.autoLogin)
            m_form.rememberPassword = true;
    }

private:
    LoginFormModel& m_form;
};

class AutoLoginTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // SavedAccounts and AutoLogin are created only after TempHome::SetUp, so they are built
        // over the temporary directory that dir() returns.
        accounts = std::make_unique<SavedAccounts>(dir());
        form.account = QStringLiteral("agent01");
        form.jobNumber = QStringLiteral("mv");
        form.password = QStringLiteral("s3cret");
        autoLogin = std::make_unique<AutoLogin>(form, *accounts, box);
    }
    // The second character of "jilu.ini": the auto-login flag as a restart reads it.
    char savedFlag() const {
        const QByteArray line = readBytes(QStringLiteral("\\jilu.ini"));
        // Gives '?' when the file is missing or shorter than two bytes, a value no assertion
        // accepts as a flag.
        return line.size() > 1 ? line.at(1) : '?';
    }

    LoginFormModel form;
    // Declared after form, so the reference the box holds points to a member that is already
    // constructed.
    RecordingBox box{form};
    std::unique_ptr<SavedAccounts> accounts;
    std::unique_ptr<AutoLogin> autoLogin;
};

} // namespace

TEST_F(AutoLoginTest, TrayEntryRefusesWithoutRememberedPasswordOrBeforeTheConsole) {
    struct Case {
        bool remember;
        bool consoleReady;
        const QString* text; // the refusal, or null for a toggle
    };
    // Without a remembered password the refusal text is the same whether the console is ready or
    // not; with it, a console that is not ready gives the other text.
    const Case cases[] = {
        {false, true, &AutoLogin::RememberPasswordFirstText},
        {false, false, &AutoLogin::RememberPasswordFirstText},
        {true, false, &AutoLogin::NotSignedInText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remember << c.consoleReady);
        form.rememberPassword = c.remember;
        // Reset on every round so that an earlier case cannot leave the flag on.
        form.autoLogin = false;
        QSignalSpy messages(autoLogin.get(), &AutoLogin::messageRequested);
        autoLogin->toggleFromTray(c.consoleReady);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), *c.text);
        EXPECT_EQ(messages.at(0).at(1).toString(), QStringLiteral("修改失败"));
        // Besides the refusal text and the title, the signal's third argument must be 10000.
        EXPECT_EQ(messages.at(0).at(2).toInt(), 10000);
        EXPECT_FALSE(autoLogin->isOn());
        EXPECT_FALSE(exists(QStringLiteral("\\jilu.ini"))) << "a refused change writes nothing";
    }
}

TEST_F(AutoLoginTest, TrayEntryFlipsTheOneValueAndWritesTheFile) {
    form.rememberPassword = true;
    QSignalSpy changes(autoLogin.get(), &AutoLogin::changed);
    // Each toggle rewrites jilu.ini, so savedFlag reads '1' after the first and '0' after the
    // second, and changed carries the new state each time.
    autoLogin->toggleFromTray(true);
    EXPECT_TRUE(autoLogin->isOn());
    EXPECT_EQ(savedFlag(), '1');
    autoLogin->toggleFromTray(true);
    EXPECT_FALSE(autoLogin->isOn());
    EXPECT_EQ(savedFlag(), '0');
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());

}

TEST_F(AutoLoginTest, SignOutAndAMissingLastSignInFileTurnItOff) {
    form.rememberPassword = true;
    autoLogin->toggleFromTray(true);
    ASSERT_EQ(savedFlag(), '1');
    // Signing out must turn the flag off in memory and also write '0' to the file.
    autoLogin->turnOffAndSave();
    EXPECT_FALSE(autoLogin->isOn());
    EXPECT_EQ(savedFlag(), '0');

    autoLogin->toggleFromTray(true);
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("\\jilu.ini"))));
    // The spy is created after the toggle and the delete, so it counts only the change that
    // checkLastLoginFile makes, which must be exactly one.
    QSignalSpy changes(autoLogin.get(), &AutoLogin::changed);
    autoLogin->checkLastLoginFile();
    EXPECT_FALSE(autoLogin->isOn());
    EXPECT_EQ(changes.size(), 1);
}
