// Saves of the client's files under real faults: a full disk keeps the old
// file and reports the failure; an edit keeps every byte it does not change.

#include "core/PasswordScrambler.h"
#include "core/SavedAccounts.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"

#include "ConsoleReadyFlag.h"
#include "FullDiskHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Builds a form as after a typed sign-in: nothing greyed, the password masked and the job number
// "mv". remember decides whether the password is kept.
LoginFormModel signedIn(const QString& account, const QString& password, bool remember) {
    LoginFormModel form;
    form.account = account;
    form.accountGrey = false;
    form.password = password;
    form.passwordMasked = true;
    form.passwordGrey = false;
    form.jobNumber = QStringLiteral("mv");
    form.rememberPassword = remember;
    return form;
}

// Collects the lines of the core's log category while it lives.
class CoreLogCapture {
public:
    // Clearing the list on construction keeps lines from an earlier capture out of this one. The
    // previous handler is restored on destruction.
    CoreLogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&CoreLogCapture::handle);
    }
    ~CoreLogCapture() { qInstallMessageHandler(m_previous); }
    static const QStringList& lines() { return s_lines; }

private:
    // Qt calls a plain function, which is why the list is static. Messages of other categories are
    // dropped while the capture lives, not passed on.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArray(context.category) == "movari.core")
            s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

struct SaveOutcome {
    bool ok;
    QString error;
};

using FullDisk = FullDiskHome;

TEST_F(FullDisk, FailedSavesKeepTheOldFileAndSayWhy) {
    const QString password = QStringLiteral("hunter2");
    // Every message is checked for both the password and its scrambled form.
    const QString scrambled = ScramblePwd(password);
    struct Case {
        const char* name;
        const char* file;
        QByteArray before;
        std::function<SaveOutcome()> save;
    };
    const QString home = dir();
    // Each settings case builds its own SettingsFile on the home, just as the account cases build
    // their own SavedAccounts.
    const auto settings = [&home] { return SettingsFile::inProgramDirectory(home); };
    const Case cases[] = {
        {"settings value", "peizhi.ini", "autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n",
         [&] {
             SettingsFile file = settings();
             const bool ok = file.setValue(QStringLiteral("ms"), QStringLiteral("2"));
             return SaveOutcome{ok, file.lastError()};
         }},
        {"settings defaults", "peizhi.ini", "autoys:0,OnTop:1,ShowMessage:0,HOOKS:0,AutoHide:1,ckdx:3,kjqd:1,ms:2,\r\n",
         [&] {
             SettingsFile file = settings();
             const bool ok = file.writeDefaultLine();
             return SaveOutcome{ok, file.lastError()};
         }},
        {"account saved at sign-in", "movari.ini", "[b2]\r\nb2*mv%1=\r\n",
         [&] {
             SavedAccounts accounts(home);
             LoginFormModel form = signedIn(QStringLiteral("a1"), password, true);
             const bool ok = accounts.saveAccount(form);
             return SaveOutcome{ok, accounts.lastError()};
         }},
        {"password forgotten", "movari.ini", "[a1]\r\na1*mv%1=" + scrambled.toLatin1() + "\r\n",
         [&] {
             SavedAccounts accounts(home);
             // With remember off, forgetPassword has to rewrite the line that holds the scrambled
             // password, and the full disk stops that write.
             const bool ok = accounts.forgetPassword(signedIn(QStringLiteral("a1"), password, false));
             return SaveOutcome{ok, accounts.lastError()};
         }},
        {"accounts reordered", "movari.ini", "[b2]\r\nb2*mv%1=\r\n[a1]\r\na1*mv%1=" + scrambled.toLatin1() + "\r\n",
         [&] {
             SavedAccounts accounts(home);
             const bool ok = accounts.moveAccountToTop(QStringLiteral("a1"));
             return SaveOutcome{ok, accounts.lastError()};
         }},
        {"last sign-in", "jilu.ini", "00b2+mv%\r\n",
         [&] {
             SavedAccounts accounts(home);
             LoginFormModel form = signedIn(QStringLiteral("a1"), password, true);
             form.autoLogin = true;
             const bool ok = accounts.saveLastLogin(form);
             return SaveOutcome{ok, accounts.lastError()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.file);
        // The old bytes are written while there is still room, so only the save runs on a full
        // disk.
        writeBytes(name, c.before);
        SaveOutcome outcome;
        CoreLogCapture log;
        {
            // The disk stays full while the returned object lives, which covers only the save.
            const auto full = fillUp();
            outcome = c.save();
        }
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(readBytes(name), c.before);
        // One line naming the file, for the agent and for the log; no password in either.
        EXPECT_TRUE(outcome.error.contains(QDir::toNativeSeparators(path(name)))) << outcome.error.toStdString();
        EXPECT_FALSE(outcome.error.contains(QLatin1Char('\n')));
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join('|').toStdString();
        EXPECT_TRUE(log.lines().first().contains(path(name)));
        for (const QString& secret : {password, scrambled}) {
            EXPECT_FALSE(outcome.error.contains(secret));
            EXPECT_FALSE(log.lines().first().contains(secret));
        }
        // No temporary file is left behind.
        EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // Removing the file keeps the next case's listing down to its own file.
        ASSERT_TRUE(QFile::remove(path(name)));
    }
}

TEST_F(FullDisk, SettingsThatCannotBeKeptAsideStayAsTheyAre) {
    // No settings line parses from these bytes. With room, startup would keep such a file aside
    // before writing the defaults.
    const QByteArray garbled = "\x01\x02 not a settings line \xFF";
    writeBytes("\\peizhi.ini", garbled);
    ConsoleReadyFlag console;
    Settings settings(SettingsFile::inProgramDirectory(dir()), ScaleClass::Standard, console);
    QString message;
    {
        const auto full = fillUp();
        // With no room, the file can be neither kept aside nor replaced, so the call returns false
        // and explains why in message.
        EXPECT_FALSE(Startup::restoreDefaultsIfIncomplete(settings, &message));
    }
    EXPECT_EQ(readBytes("\\peizhi.ini"), garbled);
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path("peizhi.ini")))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("left as it is"))) << message.toStdString();
}

TEST_F(FullDisk, MenuEntriesThatCannotSaveTellTheAgent) {
    const QByteArray before = "autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n";
    writeBytes("\\peizhi.ini", before);
    ConsoleReadyFlag console;
    console.ready = true;
    Settings settings(SettingsFile::inProgramDirectory(dir()), ScaleClass::Standard, console);
    QStringList reported;
    // Each failed save emits saveFailed with a message that names the file.
    QObject::connect(&settings, &Settings::saveFailed, [&reported](const QString& m) { reported << m; });
    {
        const auto full = fillUp();
        // Three menu entries give three reports, and the file keeps its old bytes through all of
        // them.
        settings.toggleOnTop();
        settings.chooseIdleAway();
        settings.restoreDefaults();
    }
    EXPECT_EQ(readBytes("\\peizhi.ini"), before);
    ASSERT_EQ(reported.size(), 3);
    for (const QString& m : reported)
        EXPECT_TRUE(m.contains(QDir::toNativeSeparators(path("peizhi.ini")))) << m.toStdString();
    // With room again the next entry saves and reports nothing.
    settings.toggleHotKey();
    EXPECT_EQ(reported.size(), 3);
    // HOOKS was 1 in the old line, so the toggle writes 0.
    EXPECT_TRUE(readBytes("\\peizhi.ini").contains("HOOKS:0,"));
}

// This is the line that every replaced settings file is expected to hold.
const QByteArray DefaultLine = "autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n";

using StartUp = TempHome;

TEST_F(StartUp, UnusableSettingsAreReplacedAndSaidSo) {
    struct Case {
        const char* name;
        QByteArray before; // empty with folder: a folder in the file's place
        bool folder;
        const char* said;     // part of the message ("" for none)
        QByteArray keptAsBad; // what "peizhi.ini.bad" holds afterwards ("" for no such file)
        QByteArray after;     // what "peizhi.ini" holds afterwards
    };
    const Case cases[] = {
        {"folder", {}, true, "is a folder", {}, {}},
        {"not a settings line", "\x01\x02junk\xFF", false, "kept as", "\x01\x02junk\xFF", DefaultLine},
        {"empty", "", false, "was empty", {}, DefaultLine},
        {"older line without ms", "autoys:0,\r\n", false, "", {}, DefaultLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder in the file's place is left as it is, and nothing is kept as .bad for it.
        if (c.folder)
            ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("peizhi.ini")));
        else
            writeBytes("\\peizhi.ini", c.before);
        ConsoleReadyFlag console;
        Settings settings(SettingsFile::inProgramDirectory(dir()), ScaleClass::Standard, console);
        QString message;
        // The call returns true in all four cases, and only the older line without ms is replaced
        // with no message.
        EXPECT_TRUE(Startup::restoreDefaultsIfIncomplete(settings, &message));
        if (*c.said) {
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.said))) << message.toStdString();
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path("peizhi.ini")))) << message.toStdString();
        } else {
            EXPECT_EQ(message, QString());
        }
        // exists is checked on its own because readBytes gives the same empty bytes for a missing
        // file as for an empty one.
        EXPECT_EQ(exists("\\peizhi.ini.bad"), !c.keptAsBad.isEmpty());
        EXPECT_EQ(readBytes("\\peizhi.ini.bad"), c.keptAsBad);
        if (c.folder)
            EXPECT_TRUE(QFileInfo(path("peizhi.ini")).isDir());
        else
            EXPECT_EQ(readBytes("\\peizhi.ini"), c.after);
        // Both removals run for every case, since the folder case leaves a directory and the
        // others leave a file.
        QDir(path("peizhi.ini")).removeRecursively();
        QFile::remove(path("peizhi.ini"));
        QFile::remove(path("peizhi.ini.bad"));
    }
}

TEST_F(StartUp, LeftoversOfInterruptedSavesAreRemoved) {
    // Each of these adds a six-character suffix to a base name, as an interrupted save leaves it,
    // and all three must be removed.
    const QStringList leftovers = {"peizhi.ini.AbC123", "movari.ini.x9Y8z7", "jilu.ini.QWERTY"};
    // These stay: the same bases with "backup", "bad" or a seven-character suffix, a suffix on
    // ldb.dll, and a plain jilu.ini.
    const QStringList kept = {"peizhi.ini.backup", "peizhi.ini.bad", "movari.ini.AbC1234", "ldb.dll.AbC123",
                              "jilu.ini"};
    for (const QString& name : leftovers + kept)
        writeBytes(name, "x");
    // ensureSettingsFile also creates peizhi.ini, which the expected list adds before sorting.
    Startup::ensureSettingsFile(dir());
    QStringList expected = kept;
    expected << QStringLiteral("peizhi.ini");
    expected.sort();
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files, QDir::Name), expected);
}

using KeptBytes = TempHome;

TEST_F(KeptBytes, SettingsWriteChangesOnlyTheEditedValue) {
    // "\x81m" is one double-byte character, so its "m" does not start the key
    // "ms"; "\xFE\x7F" and the last "\xA1" are not GBK at all.
    const QByteArray before = "autoys:1,\x81ms:0,OnTop:0,\xFF\xFE\x7F,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,"
                              "kjqd:0,ms:1,\x80\xA1\r\n";
    writeBytes("\\peizhi.ini", before);
    SettingsFile file = SettingsFile::inProgramDirectory(dir());
    // Reading ms gives 1, from the real key near the end, and not the "ms:0" after the double-byte
    // character.
    EXPECT_EQ(file.value(QStringLiteral("ms")), QStringLiteral("1"));
    ASSERT_TRUE(file.setValue(QStringLiteral("ms"), QStringLiteral("2")));
    // The only bytes that change are the value of ms. The odd bytes before and after it stay as
    // written.
    QByteArray expected = before;
    expected.replace("kjqd:0,ms:1,", "kjqd:0,ms:2,");
    EXPECT_EQ(readBytes("\\peizhi.ini"), expected);
    EXPECT_TRUE(file.lastError().isEmpty());
}

TEST_F(KeptBytes, AccountSavesChangeOnlyTheEditedLines) {
    // "\x81\x5B" is one character whose second byte is "["; "\xA1" before a
    // line end and "\x81" at a line's end are not GBK; the last section ends
    // its lines in LF alone and the file has no final line end.
    const QByteArray before = "[b2]\r\nb2*mv%1=\r\nnote=\x81\x5B\xFF\xA1\r\n"
                              "[a1]\r\na1*mv%1=old\r\n\xC4\xE3\xBA\xC3=\x81\r\n"
                              "[c3]\nc3*mv%1=\x80\xFE";
    writeBytes("\\movari.ini", before);
    SavedAccounts accounts(dir());
    LoginFormModel a1 = signedIn(QStringLiteral("a1"), QStringLiteral("pw"), false);
    // Saving a1 without remember clears its old password value in place. Its other lines and the
    // other sections stay byte for byte.
    ASSERT_TRUE(accounts.saveAccount(a1));
    QByteArray expected = before;
    expected.replace("a1*mv%1=old", "a1*mv%1=");
    EXPECT_EQ(readBytes("\\movari.ini"), expected);

    LoginFormModel d4 = signedIn(QStringLiteral("d4"), QStringLiteral("pw"), false);
    ASSERT_TRUE(accounts.saveAccount(d4));
    // The file had no final line end, so one is added before the new section, which is written
    // with CR LF.
    expected += "\r\n[d4]\r\nd4*mv%1=\r\n";
    EXPECT_EQ(readBytes("\\movari.ini"), expected);

    // Reordering moves whole sections and drops nothing but blank lines; line
    // ends become CR LF.
    ASSERT_TRUE(accounts.moveAccountToTop(QStringLiteral("a1")));
    // a1's section moves to the top with all of its lines. c3's LF line ends and the missing final
    // end become CR LF.
    EXPECT_EQ(readBytes("\\movari.ini"), QByteArray("[a1]\r\na1*mv%1=\r\n\xC4\xE3\xBA\xC3=\x81\r\n"
                                                    "[b2]\r\nb2*mv%1=\r\nnote=\x81\x5B\xFF\xA1\r\n"
                                                    "[c3]\r\nc3*mv%1=\x80\xFE\r\n[d4]\r\nd4*mv%1=\r\n"));
}

} // namespace
