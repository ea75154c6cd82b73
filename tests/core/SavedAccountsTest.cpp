/*
 * Covers the account store as it runs without a keyring: the password scrambler, the profile
 * writer and reader, and SavedAccounts. SavedAccounts keeps one section per account in movari.ini,
 * under a key of the form account*job%1. It keeps the last sign-in as a single line in jilu.ini.
 * At start-up, loadAccounts fills a LoginFormModel from both files. At sign-in, saveAccount writes
 * the section and saveLastLogin writes the last-login line. Each test works in the temporary
 * directory that TempHome provides, and reads the files back byte for byte.
 */
#include "core/PasswordScrambler.h"
#include "core/ProfileFile.h"
#include "core/SavedAccounts.h"
#include "core/SecretServiceKeyring.h"

#include "EventWait.h"
#include "SignedInForm.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <optional>

using namespace movari;

namespace {

TEST(PasswordScrambler, RoundTripsEveryPrintableAsciiCharacter) {
    QString all;
    // Every code from 32 to 126, the printable ASCII range, is fed to the scrambler.
    for (char16_t c = 32; c <= 126; ++c)
        all += QChar(c);
    // Several lengths, so every position of the generator's sequence is used.
    for (const QString& text : {all, all.mid(40), QStringLiteral("p@ss w0rd!"), QStringLiteral("~~~~~~~~")}) {
        const QString scrambled = ScramblePwd(text);
        EXPECT_EQ(scrambled.size(), text.size());
        // Scrambling must change the text, so no input in this list comes out as itself.
        EXPECT_NE(scrambled, text);
        for (const QChar ch : scrambled)
            EXPECT_TRUE(ch.unicode() >= 32 && ch.unicode() <= 127);
        EXPECT_EQ(UnscramblePwd(scrambled), text);
    }
}

TEST(PasswordScrambler, DropsWhatItCannotStoreAndDecodesCode127) {
    // Characters outside the storable range, here a CJK character and a tab, are dropped before
    // scrambling. The result therefore equals the scrambling of "abc", and decoding gives back
    // only "abc".
    EXPECT_EQ(ScramblePwd(QStringLiteral("a密b\tc")), ScramblePwd(QStringLiteral("abc")));
    EXPECT_EQ(UnscramblePwd(ScramblePwd(QStringLiteral("a密b\tc"))), QStringLiteral("abc"));
    // A scrambled code 127 is a stored character, decoded like any other.
    const QString decoded = UnscramblePwd(QString(QChar(127)));
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(ScramblePwd(decoded), QString(QChar(127)));
    // A code below 32 decodes to nothing: the result is empty, not one character.
    EXPECT_EQ(UnscramblePwd(QString(QChar(20))), QString());
}

TEST(PasswordScrambler, IsTheSameSequenceEveryTime) {
    // Fixed output: files written by one build must unscramble in another.
    EXPECT_EQ(ScramblePwd(QStringLiteral("aaaa")), ScramblePwd(QStringLiteral("aaaa")));
    // The same character at two positions scrambles differently, so the encoding depends on
    // position and not only on the character.
    EXPECT_NE(ScramblePwd(QStringLiteral("aaaa")).at(0), ScramblePwd(QStringLiteral("aaaa")).at(1));
}

class Accounts : public TempHome {
protected:
    // Built with only the directory, so every read and write goes to the files.
    SavedAccounts store() { return SavedAccounts(dir()); }
    static LoginFormModel signedIn(const QString& account, const QString& password, bool remember, bool autoLogin) {
        return signedInForm(account, password, remember, autoLogin);
    }
};

// Section and key names match without regard to case, and the stored spelling is kept. Trace:
// "A1"/"A1*MV%1" overwrites x with y under the lowercase names. The new key "other" is appended to
// the end of [a1], ahead of [b2]. Lines end in CRLF.
TEST_F(Accounts, ProfileWriterCreatesAndReplaces) {
    const QString file = path("\\p.ini");
    ASSERT_TRUE(writeProfileString(file, QStringLiteral("a1"), QStringLiteral("a1*mv%1"), QStringLiteral("x")));
    ASSERT_TRUE(writeProfileString(file, QStringLiteral("b2"), QStringLiteral("b2*mv%1"), QString()));
    ASSERT_TRUE(writeProfileString(file, QStringLiteral("A1"), QStringLiteral("A1*MV%1"), QStringLiteral("y")));
    ASSERT_TRUE(writeProfileString(file, QStringLiteral("a1"), QStringLiteral("other"), QStringLiteral("z")));
    EXPECT_EQ(readBytes("\\p.ini"), QByteArray("[a1]\r\na1*mv%1=y\r\nother=z\r\n[b2]\r\nb2*mv%1=\r\n"));
    EXPECT_EQ(readProfileString(file, QStringLiteral("A1"), QStringLiteral("OTHER")), QStringLiteral("z"));
}

TEST_F(Accounts, SignInSavesAccountAndLastLogin) {
    SavedAccounts accounts = store();
    LoginFormModel form = signedIn(QStringLiteral("a1"), QStringLiteral("secret+%"), true, true);
    // Deleting a last-login file that does not exist yet must not stop the sign-in that follows.
    accounts.deleteLastLogin();
    accounts.saveAccount(form);
    ASSERT_TRUE(accounts.saveLastLogin(form));
    const QString scrambled = ScramblePwd(QStringLiteral("secret+%"));
    // The section key carries the job number (mv). The value is the scrambled password, so its '+'
    // and '%' never reach the file as separators.
    EXPECT_EQ(readBytes("\\movari.ini"), ("[a1]\r\na1*mv%1=" + scrambled + "\r\n").toLatin1());
    EXPECT_EQ(readBytes("\\jilu.ini"), ("11a1+mv%" + scrambled + "\r\n").toLatin1());
    // saveAccount also puts the account into the form's drop-down list.
    EXPECT_EQ(form.accounts, QStringList{QStringLiteral("a1")});

    // Without "记住密码" neither file holds the password.
    LoginFormModel plain = signedIn(QStringLiteral("a1"), QStringLiteral("secret"), false, false);
    accounts.saveAccount(plain);
    accounts.saveLastLogin(plain);
    EXPECT_EQ(readBytes("\\movari.ini"), QByteArray("[a1]\r\na1*mv%1=\r\n"));
    // The first two digits of the last-login line record the two check boxes: 00 here, against 11
    // above. Then come the account, '+', the job number, '%' and the scrambled password.
    EXPECT_EQ(readBytes("\\jilu.ini"), QByteArray("00a1+mv%\r\n"));
}

TEST_F(Accounts, WriteiniIgnoresPlaceholdersAndEmptyInput) {
    SavedAccounts accounts = store();
    LoginFormModel form;
    // Placeholder text in a box counts as no input, so nothing is written while the account or the
    // password is still a placeholder.
    form.showPlaceholders();
    form.jobNumber = QStringLiteral("mv");
    accounts.saveAccount(form);
    EXPECT_FALSE(exists("\\movari.ini"));
    form.account = QStringLiteral("a1");
    accounts.saveAccount(form); // password still the placeholder
    EXPECT_FALSE(exists("\\movari.ini"));
}

TEST_F(Accounts, StartUpFillsTheFormAndStartsAutoLogin) {
    const QString pw = ScramblePwd(QStringLiteral("pw1"));
    writeBytes("\\movari.ini", ("[a1]\r\na1*mv%1=" + pw + "\r\n[b2]\r\nb2*mv%1=\r\n").toLatin1());
    // Only the first line of jilu.ini is read, so the second line has no effect.
    writeBytes("\\jilu.ini", ("11a1+mv%" + pw + "\r\nignored\r\n").toLatin1());
    LoginFormModel form;
    // true means the last-login line asks for automatic sign-in. The account and the job number
    // come from that line and the key a1*mv%1.
    EXPECT_TRUE(store().loadAccounts(form));
    EXPECT_EQ(form.accounts, (QStringList{QStringLiteral("a1"), QStringLiteral("b2")}));
    EXPECT_EQ(form.account, QStringLiteral("a1"));
    EXPECT_EQ(form.password, QStringLiteral("pw1"));
    EXPECT_TRUE(form.passwordMasked);
    EXPECT_TRUE(form.rememberPassword);
    EXPECT_TRUE(form.autoLogin);
    EXPECT_EQ(form.jobNumber, QStringLiteral("mv"));
}

TEST_F(Accounts, EmptyStoredPasswordShowsThePlaceholder) {
    writeBytes("\\movari.ini", "[a1]\r\na1*mv%1=\r\n");
    LoginFormModel form;
    // With an empty stored password and no last-login file, the password box falls back to the
    // grey, unmasked placeholder, and both boxes stay unchecked.
    EXPECT_FALSE(store().loadAccounts(form));
    EXPECT_EQ(form.account, QStringLiteral("a1"));
    EXPECT_EQ(form.password, LoginFormModel::PasswordPlaceholder);
    EXPECT_TRUE(form.passwordGrey);
    EXPECT_FALSE(form.passwordMasked);
    EXPECT_FALSE(form.rememberPassword);
    EXPECT_FALSE(form.autoLogin);
}

TEST_F(Accounts, LastLoginWithoutPasswordStillStartsAutoLogin) {
    writeBytes("\\movari.ini", "[a1]\r\na1*mv%1=\r\n");
    writeBytes("\\jilu.ini", "11a1+mv%\r\n");
    LoginFormModel form;
    // The auto-login digit alone is enough: an empty password still returns true.
    EXPECT_TRUE(store().loadAccounts(form));
    EXPECT_EQ(form.account, QStringLiteral("a1"));
    EXPECT_EQ(form.password, QString());
    EXPECT_TRUE(form.autoLogin);
}

TEST_F(Accounts, LastLoginWithPlusInAccountAndPassword) {
    const QString scrambled = ScramblePwd(QStringLiteral("a+b%c"));
    writeBytes("\\movari.ini", "[x+y@m.cn]\r\nx+y@m.cn*mv%1=\r\n");
    // 10 means remember without auto-login, so loadAccounts returns false. The account itself
    // contains '+', yet it reads back whole, so the split cannot fall at the first '+'.
    writeBytes("\\jilu.ini", ("10x+y@m.cn+mv%" + scrambled + "\r\n").toLatin1());
    LoginFormModel form;
    EXPECT_FALSE(store().loadAccounts(form));
    EXPECT_EQ(form.account, QStringLiteral("x+y@m.cn"));
    EXPECT_EQ(form.password, QStringLiteral("a+b%c"));
    EXPECT_TRUE(form.rememberPassword);
}

TEST_F(Accounts, NoAutoLoginWithoutTheAccountStore) {
    writeBytes("\\jilu.ini", "11a1+mv%\r\n");
    LoginFormModel form;
    // A last-login line without movari.ini fills nothing and starts nothing.
    EXPECT_FALSE(store().loadAccounts(form));
    EXPECT_TRUE(form.accounts.isEmpty());
}

TEST_F(Accounts, PickingAnEntryFillsFromItsSection) {
    const QString pw = ScramblePwd(QStringLiteral("pw2"));
    writeBytes("\\movari.ini", ("[a1]\r\na1*mv%1=\r\n[b2]\r\nb2*j7%1=" + pw + "\r\n").toLatin1());
    SavedAccounts accounts = store();
    LoginFormModel form;
    accounts.loadAccounts(form);
    // The index counts entries in the order of form.accounts. The job number (j7) and the password
    // come from the picked section's key line.
    accounts.fillFormFromEntry(form, 1);
    EXPECT_EQ(form.account, QStringLiteral("b2"));
    EXPECT_EQ(form.jobNumber, QStringLiteral("j7"));
    EXPECT_EQ(form.password, QStringLiteral("pw2"));
    EXPECT_TRUE(form.rememberPassword);
    accounts.fillFormFromEntry(form, 0);
    EXPECT_EQ(form.account, QStringLiteral("a1"));
    EXPECT_EQ(form.jobNumber, QStringLiteral("mv"));
    EXPECT_FALSE(form.rememberPassword);
    // hiddenLines holds the picked section's body lines, here its one key line with the empty
    // value.
    EXPECT_EQ(form.hiddenLines, QStringList{QStringLiteral("a1*mv%1=")});
}

TEST_F(Accounts, MoveAccountToTopPutsEveryMatchingSectionFirst) {
    writeBytes("\\movari.ini", "[9]\r\n9*mv%1=\r\n[123]\r\n123*mv%1=x\r\n\r\n[1234]\r\n1234*mv%1=\r\n  \r\n");
    // Sections match when their name contains the account, so [123] and [1234] both match and [9]
    // does not. Matches are taken in file order, and each is moved to the top in turn, so the
    // later [1234] ends up first.
    ASSERT_TRUE(store().moveAccountToTop(QStringLiteral("123")));
    // Both sections contain "123"; the one that came later comes first; blank lines go.
    EXPECT_EQ(readBytes("\\movari.ini"), QByteArray("[1234]\r\n1234*mv%1=\r\n[123]\r\n123*mv%1=x\r\n[9]\r\n9*mv%1=\r\n"));
    // An empty account changes nothing.
    EXPECT_FALSE(store().moveAccountToTop(QString()));
}

TEST_F(Accounts, ClearAccountsLeavesNothingBehind) {
    writeBytes("\\movari.ini", "[a1]\r\na1*mv%1=x\r\n");
    writeBytes("\\jilu.ini", "11a1+mv%x\r\n");
    SavedAccounts accounts = store();
    LoginFormModel form;
    accounts.loadAccounts(form);
    // Both files are deleted, and the form goes back to the placeholders with both boxes cleared.
    accounts.clearAccounts(form);
    EXPECT_FALSE(exists("\\movari.ini"));
    EXPECT_FALSE(exists("\\jilu.ini"));
    EXPECT_TRUE(form.accounts.isEmpty());
    EXPECT_EQ(form.account, LoginFormModel::AccountPlaceholder);
    EXPECT_EQ(form.password, LoginFormModel::PasswordPlaceholder);
    EXPECT_FALSE(form.rememberPassword || form.autoLogin);
}

TEST_F(Accounts, LoadIniFileCountsSectionLinesAndCreatesMissingFile) {
    writeBytes("\\x.ini", "stray\r\n[a]\r\n k=1 \r\n\r\n[b]\r\n");
    // lineCount counts every line, including the stray line before any section. A section's count
    // includes the blank line after " k=1 ", giving 2 for [a] and 0 for the empty [b]. lines[2] is
    // the key line, counted as stray 0, [a] 1, key 2.
    IniListing listing = store().readListing(path("\\x.ini"));
    EXPECT_EQ(listing.lineCount, 5);
    ASSERT_EQ(listing.sections.size(), 2);
    EXPECT_EQ(listing.sections[0].header, QStringLiteral("[a]"));
    EXPECT_EQ(listing.sections[0].lineCount, 2);
    EXPECT_EQ(listing.sections[1].lineCount, 0);
    // Leading blanks go, trailing ones stay: a scrambled password may end in a space.
    EXPECT_EQ(listing.lines[2], QStringLiteral("k=1 "));

    // Reading a missing file creates it.
    store().readListing(path("\\new.ini"));
    EXPECT_TRUE(exists("\\new.ini"));
}

TEST_F(Accounts, WithoutAKeyringRunningTheFilesKeepThePassword) {
    // No session bus to reach: the keyring answers that it is not there.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/movari-test-bus");
    {
        SavedAccounts old(dir());
        LoginFormModel a1 = signedIn(QStringLiteral("a1"), QStringLiteral("pw 1"), true, true);
        old.saveAccount(a1);
        ASSERT_TRUE(old.saveLastLogin(a1));
    }
    // Uses the default timeout. With the bus address pointing nowhere, the keyring fails at once
    // instead of stalling.
    SavedAccounts accounts(dir(), std::make_unique<SecretServiceKeyring>(SecretServiceKeyring::serviceFor(dir())));
    LoginFormModel form;
    EXPECT_TRUE(accounts.loadAccounts(form));
    std::optional<bool> filled;
    accounts.readKeyring(form, [&](bool f) { filled = f; });
    ASSERT_TRUE(waitForEvents([&] { return filled.has_value(); }));
    // false means the keyring filled nothing. The password already read from the files stays in
    // the form.
    EXPECT_FALSE(*filled);
    EXPECT_FALSE(accounts.keyringInUse());
    EXPECT_EQ(form.password, QStringLiteral("pw 1"));

    // The next sign-in keeps the files' form.
    form.password = QStringLiteral("pw 2");
    accounts.saveAccount(form);
    ASSERT_TRUE(accounts.saveLastLogin(form));
    const QByteArray scrambled = ScramblePwd(QStringLiteral("pw 2")).toLatin1();
    EXPECT_EQ(readBytes("\\movari.ini"), "[a1]\r\na1*mv%1=" + scrambled + "\r\n");
    // When the keyring cannot be used, the password is scrambled into both files, as in the
    // files-only store.
    EXPECT_EQ(readBytes("\\jilu.ini"), "11a1+mv%" + scrambled + "\r\n");
}

} // namespace
