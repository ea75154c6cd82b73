// Remembered passwords in a real Secret Service keyring (a private D-Bus
// session with gnome-keyring-daemon), and the files' form when the keyring
// does not answer.

#include "core/PasswordScrambler.h"
#include "core/SavedAccounts.h"
#include "core/SecretServiceKeyring.h"

#include "EventWait.h"
#include "PrivateKeyring.h"
#include "SignedInForm.h"
#include "TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace movari;

namespace {

const QString NonAscii = QStringLiteral("pä密ss word");

// One keyring for the whole program: the process keeps its first session bus.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new PrivateKeyringEnvironment);

class KeyringAccounts : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        if (!PrivateKeyringEnvironment::whyNot.isEmpty())
            GTEST_SKIP() << PrivateKeyringEnvironment::whyNot.toStdString();
    }

    std::unique_ptr<PasswordKeyring> keyring(int timeoutMs = SecretServiceKeyring::DefaultTimeoutMs) {
        return std::make_unique<SecretServiceKeyring>(SecretServiceKeyring::serviceFor(dir()), timeoutMs);
    }

    // What the keyring holds under key, read by a keyring object of its own.
    std::optional<QString> inKeyring(const QString& key) {
        return readFromKeyring(SecretServiceKeyring::serviceFor(dir()), key);
    }

    // Start-up as the client runs it: the files, then the keyring.
    LoginFormModel startUp(SavedAccounts& accounts, bool* filled = nullptr) {
        LoginFormModel form;
        accounts.loadAccounts(form);
        std::optional<bool> done;
        accounts.readKeyring(form, [&](bool f) { done = f; });
        EXPECT_TRUE(waitForEvents([&] { return done.has_value(); }));
        if (filled)
            *filled = done.value_or(false);
        return form;
    }

    bool ownerOnly(const QString& name) const {
        struct stat st {};
        return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 && (st.st_mode & 0777) == 0600;
    }
};

TEST_F(KeyringAccounts, RememberedPasswordLivesInTheKeyringInFull) {
    {
        SavedAccounts accounts(dir(), keyring());
        startUp(accounts); // nothing saved yet
        LoginFormModel form = signedInForm(QStringLiteral("a1"), NonAscii, true, true);
        accounts.saveAccount(form);
        ASSERT_TRUE(accounts.saveLastLogin(form));
        ASSERT_TRUE(waitForEvents([&] { return inKeyring(QStringLiteral("a1*mv")) == NonAscii; }));
        EXPECT_TRUE(accounts.keyringInUse());
    }
    // Both files keep their lines, with the password field empty.
    ASSERT_TRUE(waitForEvents([&] { return readBytes("\\jilu.ini") == "11a1+mv%\r\n"; }));
    EXPECT_EQ(readBytes("\\movari.ini"), QByteArray("[a1]\r\na1*mv%1=\r\n"));
    EXPECT_TRUE(ownerOnly("\\movari.ini"));
    EXPECT_TRUE(ownerOnly("\\jilu.ini"));

    // The next start shows the password, every character of it, and signs in by itself.
    SavedAccounts again(dir(), keyring());
    bool filled = false;
    LoginFormModel form = startUp(again, &filled);
    EXPECT_TRUE(filled);
    EXPECT_EQ(form.account, QStringLiteral("a1"));
    EXPECT_EQ(form.password, NonAscii);
    EXPECT_TRUE(form.rememberPassword);
    EXPECT_TRUE(form.autoLogin);
    // Picking the entry from the box shows it too.
    form.password.clear();
    again.fillFormFromEntry(form, 0);
    EXPECT_EQ(form.password, NonAscii);

    // Signing in without "记住密码" takes it out of the keyring as well.
    LoginFormModel plain = signedInForm(QStringLiteral("a1"), NonAscii, false, false);
    again.saveAccount(plain);
    EXPECT_TRUE(waitForEvents([&] { return !inKeyring(QStringLiteral("a1*mv")).has_value(); }));
}

TEST_F(KeyringAccounts, PasswordsInTheFilesMoveToTheKeyringAtTheFirstSignIn) {
    // Saved by a client without a keyring: scrambled in the files.
    {
        SavedAccounts old(dir());
        LoginFormModel b2 = signedInForm(QStringLiteral("b2"), QStringLiteral("other pw"), true, false);
        old.saveAccount(b2);
        LoginFormModel a1 = signedInForm(QStringLiteral("a1"), QStringLiteral("first pw"), true, true);
        old.saveAccount(a1);
        ASSERT_TRUE(old.saveLastLogin(a1));
    }
    ASSERT_TRUE(readBytes("\\jilu.ini").startsWith("11a1+mv%") && readBytes("\\jilu.ini").size() > 12);

    SavedAccounts accounts(dir(), keyring());
    bool filled = true;
    LoginFormModel form = startUp(accounts, &filled);
    EXPECT_FALSE(filled); // the files' password was shown, the keyring had none
    EXPECT_EQ(form.password, QStringLiteral("first pw"));
    accounts.saveAccount(form);
    ASSERT_TRUE(accounts.saveLastLogin(form));

    ASSERT_TRUE(waitForEvents([&] {
        return readBytes("\\movari.ini") == "[b2]\r\nb2*mv%1=\r\n[a1]\r\na1*mv%1=\r\n" &&
               readBytes("\\jilu.ini") == "11a1+mv%\r\n";
    })) << readBytes("\\movari.ini").toStdString()
        << readBytes("\\jilu.ini").toStdString();
    EXPECT_EQ(inKeyring(QStringLiteral("a1*mv")), QStringLiteral("first pw"));
    EXPECT_EQ(inKeyring(QStringLiteral("b2*mv")), QStringLiteral("other pw"));

    // "清空所有记录" empties the keyring too.
    accounts.clearAccounts(form);
    EXPECT_TRUE(
        waitForEvents([&] { return !inKeyring(QStringLiteral("a1*mv")) && !inKeyring(QStringLiteral("b2*mv")); }));
}

// Declared last, so it runs last when the program runs every case in one
// process: the keyring's queue stays held by the call that never came back.
TEST_F(KeyringAccounts, AKeyringThatDoesNotAnswerTimesOutToTheFiles) {
    SavedAccounts accounts(dir(), keyring(300));
    LoginFormModel form = signedInForm(QStringLiteral("a1"), QStringLiteral("pw 1"), true, true);
    accounts.saveAccount(form);
    ASSERT_TRUE(accounts.saveLastLogin(form));
    PrivateKeyringEnvironment::keyring->freeze();

    SavedAccounts later(dir(), keyring(300));
    QElapsedTimer clock;
    clock.start();
    startUp(later);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(SecretServiceKeyring::stalled());
    EXPECT_FALSE(later.keyringInUse());
    // The sign-in goes on with the files' form, at once.
    LoginFormModel again = signedInForm(QStringLiteral("a1"), QStringLiteral("pw 2"), true, true);
    later.saveAccount(again);
    ASSERT_TRUE(later.saveLastLogin(again));
    const QByteArray scrambled = ScramblePwd(QStringLiteral("pw 2")).toLatin1();
    EXPECT_EQ(readBytes("\\movari.ini"), "[a1]\r\na1*mv%1=" + scrambled + "\r\n");
    EXPECT_EQ(readBytes("\\jilu.ini"), "11a1+mv%" + scrambled + "\r\n");
    PrivateKeyringEnvironment::keyring->thaw();
}

} // namespace
