/*
 * Checks the settings line in peizhi.ini: comma-ended key:value pairs on one line ending in CRLF.
 * SettingsFile reads and rewrites single values by whole key. Startup creates the default line or
 * restores it when it is incomplete. Settings applies the line to a SettingsMenuModel, persists
 * menu choices and emits signals for windows and timers. RecordingHost turns those signals into
 * strings that the tests search. The SettingsLogic fixture writes the default file before each
 * test, so a test that needs other contents overwrites it before calling make().
 */
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"

#include "ConsoleReadyFlag.h"
#include "TempHome.h"

#include <QFile>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// SettingsFile::DefaultLine followed by CRLF. The file is compared against it byte for byte.
const QByteArray DefaultBytes = "autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n";

// Records what the settings asked of windows and timers, as the areas that
// follow the settings' signals would see it.
class RecordingHost {
public:
    QStringList calls;
    // Only the OnTop and edge-hide keys of the changed signal are recorded. Turning OnTop off also
    // records alertsTopmost, so the notice windows stay above other windows.
    void follow(Settings& settings) {
        QObject::connect(&settings, &Settings::changed, [this, &settings](const QString& key) {
            if (key == Settings::OnTopKey) {
                calls << QStringLiteral("topmost:%1").arg(settings.menu().onTop);
                if (!settings.menu().onTop)
                    calls << QStringLiteral("alertsTopmost");
            } else if (key == Settings::EdgeHideKey) {
                calls << (settings.menu().edgeHide ? QStringLiteral("edgeWatch") : QStringLiteral("stopEdge"));
            }
        });
        QObject::connect(&settings, &Settings::idleWatchStopRequested, [this] { calls << QStringLiteral("stopIdle"); });
        QObject::connect(&settings, &Settings::idleWatchStartRequested,
                         [this](int ms) { calls << QStringLiteral("startIdle:%1").arg(ms); });
        QObject::connect(&settings, &Settings::defaultsRestored,
                         [this] { calls << QStringLiteral("autoLoginBox:0") << QStringLiteral("autoStartBox:0"); });
        QObject::connect(&settings, &Settings::defaultSizeRequested,
                         [this](QSize s) { calls << QStringLiteral("size:%1x%2").arg(s.width()).arg(s.height()); });
        QObject::connect(&settings, &Settings::messageRequested,
                         [this](const QString& text, const QString& caption, int ms) {
                             // One string per message: text, caption and display time in ms,
                             // joined by '|'.
                             calls << QStringLiteral("message:%1|%2|%3").arg(text, caption).arg(ms);
                         });
    }
};

TEST(SettingsLine, ReadsValuesByWholeKey) {
    const QString line = SettingsFile::DefaultLine;
    struct {
        const char* key;
        const char* value;
    } cases[] = {{"ckdx", "1"}, {"OnTop", "0"}, {"ms", "1"}, {"autoys", "1"}, {"xyz", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFile::valueIn(line, QString::fromLatin1(c.key)), QString::fromLatin1(c.value)) << c.key;
    // A remainder without a comma reads as empty.
    EXPECT_EQ(SettingsFile::valueIn(QStringLiteral("ms:2"), QStringLiteral("ms")), QString());
    // A key inside another key is not that key.
    EXPECT_EQ(SettingsFile::valueIn(QStringLiteral("NotOnTop:1,OnTop:0,"), QStringLiteral("OnTop")),
              QStringLiteral("0"));
    // "OnTopX" starts with "OnTop", but the key must end at the colon, so nothing is found.
    EXPECT_EQ(SettingsFile::valueIn(QStringLiteral("OnTopX:1,"), QStringLiteral("OnTop")), QString());
}

TEST(SettingsLine, WriterFindsTheWholeKey) {
    EXPECT_EQ(
        SettingsFile::withValue(QStringLiteral("NotOnTop:1,OnTop:0,"), QStringLiteral("OnTop"), QStringLiteral("1")),
        QStringLiteral("NotOnTop:1,OnTop:1,"));
    // No whole-key match exists in "OnTopX:1,", so the key is appended as a new pair.
    EXPECT_EQ(SettingsFile::withValue(QStringLiteral("OnTopX:1,"), QStringLiteral("OnTop"), QStringLiteral("1")),
              QStringLiteral("OnTopX:1,OnTop:1,"));
}

TEST(SettingsLine, WriterChangesOnlyTheOneValue) {
    const QString line = SettingsFile::DefaultLine;
    EXPECT_EQ(SettingsFile::withValue(line, QStringLiteral("OnTop"), QStringLiteral("1")),
              QStringLiteral("autoys:1,OnTop:1,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,"));
    EXPECT_EQ(SettingsFile::withValue(line, QStringLiteral("ms"), QStringLiteral("2")),
              QStringLiteral("autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:2,"));
    // Values that are not one character (hand-edited files) are replaced whole.
    EXPECT_EQ(SettingsFile::withValue(QStringLiteral("a:,b:1,"), QStringLiteral("a"), QStringLiteral("3")),
              QStringLiteral("a:3,b:1,"));
    EXPECT_EQ(SettingsFile::withValue(QStringLiteral("a:10,b:1,"), QStringLiteral("a"), QStringLiteral("3")),
              QStringLiteral("a:3,b:1,"));
    // A key missing from the line is appended rather than corrupting the start of the line.
    EXPECT_EQ(SettingsFile::withValue(QStringLiteral("autoys:1,"), QStringLiteral("ms"), QStringLiteral("2")),
              QStringLiteral("autoys:1,ms:2,"));
}

using SettingsFileTest = TempHome;

TEST_F(SettingsFileTest, StartupCreatesTheDefaultLineByteForByte) {
    // false means the file was missing and has just been created with the default line. true means
    // it was already there.
    EXPECT_FALSE(Startup::ensureSettingsFile(dir()));
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
    // An existing file is left alone.
    writeBytes("\\peizhi.ini", "ms:2,\r\n");
    EXPECT_TRUE(Startup::ensureSettingsFile(dir()));
    EXPECT_EQ(readBytes("\\peizhi.ini"), QByteArray("ms:2,\r\n"));
}

TEST_F(SettingsFileTest, SplitLineIsReadJoinedAndRewrittenAsOneLine) {
    // The line is broken across CRLFs. Reading joins the pieces, so "Show"/"Message" reads as
    // ShowMessage and "ck"/"dx" as ckdx. A write puts the whole line back as one line.
    writeBytes("\\peizhi.ini", "autoys:1,OnTop:0,Show\r\nMessage:1,HOOKS:1,AutoHide:0,ck\r\ndx:3,kjqd:0,ms:1,\r\n");
    SettingsFile file = SettingsFile::inProgramDirectory(dir());
    EXPECT_EQ(file.value(QStringLiteral("ShowMessage")), QStringLiteral("1"));
    EXPECT_EQ(file.value(QStringLiteral("ckdx")), QStringLiteral("3"));
    ASSERT_TRUE(file.setValue(QStringLiteral("HOOKS"), QStringLiteral("0")));
    EXPECT_EQ(readBytes("\\peizhi.ini"),
              QByteArray("autoys:1,OnTop:0,ShowMessage:1,HOOKS:0,AutoHide:0,ckdx:3,kjqd:0,ms:1,\r\n"));
}

// A line cut short is never edited into something else: the write is refused
// with a message, and the file stays as it was.
TEST_F(SettingsFileTest, LinesCutShortAreNotEdited) {
    const struct {
        const char* line;
        const char* key;
    } cases[] = {
        {"autoys:1,OnT", "OnTop"},
        {"autoys:1,OnTop:0,ShowMessage:1,HOOKS", "HOOKS"},
        {"autoys:1,ms:1", "ms"},
        {"autoys", "autoys"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = QByteArray(c.line) + "\r\n";
        writeBytes("\\peizhi.ini", bytes);
        SettingsFile file = SettingsFile::inProgramDirectory(dir());
        EXPECT_FALSE(file.setValue(QString::fromLatin1(c.key), QStringLiteral("1"))) << c.line;
        EXPECT_TRUE(file.lastError().contains(QStringLiteral("not a sound settings line"))) << c.line;
        EXPECT_EQ(readBytes("\\peizhi.ini"), bytes) << c.line;
    }
}

TEST_F(SettingsFileTest, MissingFileReadsEmptyAndIsNotCreatedByAWrite) {
    SettingsFile missing = SettingsFile::inProgramDirectory(dir());
    EXPECT_EQ(missing.value(QStringLiteral("ms")), QString());
    // A write to a missing file fails and does not create it.
    EXPECT_FALSE(missing.setValue(QStringLiteral("ms"), QStringLiteral("2")));
    EXPECT_FALSE(exists("\\peizhi.ini"));
}

class SettingsLogic : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        Startup::ensureSettingsFile(dir());
    }
    std::unique_ptr<Settings> make(ScaleClass scale = ScaleClass::Standard, bool consoleOpen = false) {
        auto settings = std::make_unique<Settings>(SettingsFile::inProgramDirectory(dir()), scale, console,
                                                   [] { return QSize(28800, 16200); });
        // Set after construction, so only the menu choices made later see whether the console is
        // open.
        console.ready = consoleOpen;
        host.follow(*settings);
        return settings;
    }
    RecordingHost host;
    ConsoleReadyFlag console;
};

TEST_F(SettingsLogic, ConfigAppliesTheFileToTheMenus) {
    writeBytes("\\peizhi.ini", "autoys:2,OnTop:1,ShowMessage:0,HOOKS:1,AutoHide:0,ckdx:3,kjqd:0,ms:2,\r\n");
    auto settingsPtr = make();
    Settings& settings = *settingsPtr;
    settings.apply();
    const SettingsMenuModel& m = settings.menu();
    EXPECT_TRUE(m.onTop);
    EXPECT_FALSE(m.visitorAlert);
    EXPECT_TRUE(m.hotKey);
    EXPECT_TRUE(m.idleInvisible);
    EXPECT_FALSE(m.idleNone);
    EXPECT_TRUE(m.fullScreen);
    EXPECT_FALSE(m.defaultSize);
    // ckdx:3 selects full screen: 28800x16200 less 800 on each side gives 28000x15400.
    EXPECT_EQ(settings.consoleSize(), QSize(28000, 15400));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("topmost:1")));
}

TEST_F(SettingsLogic, SizeValueTwoChecksNothingInTheSizeMenu) {
    writeBytes("\\peizhi.ini", "autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:2,kjqd:0,ms:1,\r\n");
    auto settingsPtr = make();
    Settings& settings = *settingsPtr;
    const QSize before = settings.consoleSize();
    settings.apply();
    EXPECT_FALSE(settings.menu().defaultSize);
    EXPECT_FALSE(settings.menu().fullScreen);
    // With ckdx:2, neither size entry is checked and the console size is left as it was.
    EXPECT_EQ(settings.consoleSize(), before);
    // OnTop 0 makes the notice and tip windows topmost.
    EXPECT_TRUE(host.calls.contains(QStringLiteral("alertsTopmost")));
}

TEST_F(SettingsLogic, ModeSizeFollowsModeAndDisplayClass) {
    struct {
        int mode;
        ScaleClass scale;
        QSize expected;
    } cases[] = {
        {1, ScaleClass::Standard, {10610, 8820}},
        {1, ScaleClass::Enlarged, {8580, 6880}},
        {2, ScaleClass::Standard, {14400, 9820}},
        {2, ScaleClass::Enlarged, {11000, 7880}},
    };
    for (const auto& c : cases) {
        auto settingsPtr = make(c.scale);
        Settings& settings = *settingsPtr;
        settings.setModeNo(c.mode);
        settings.applyModeSize();
        // Mode 2 gives the larger size. Enlarged scale gives the smaller size in both modes, for
        // example 11000x7880 against 14400x9820 for mode 2.
        EXPECT_EQ(settings.consoleSize(), c.expected) << c.mode;
    }
    auto otherPtr = make();
    Settings& other = *otherPtr;
    other.setModeNo(2);
    other.applyModeSize();
    other.setModeNo(7);
    other.applyModeSize();
    // Mode 7 is unknown, so applyModeSize keeps the mode 2 size from the call before.
    EXPECT_EQ(other.consoleSize(), QSize(14400, 9820)) << "an unknown mode keeps the size";
}

TEST_F(SettingsLogic, MenuEntriesPersistTheirKeys) {
    // The console is open, so the idle and size entries are allowed to write.
    auto settingsPtr = make(ScaleClass::Standard, true);
    Settings& settings = *settingsPtr;
    settings.apply();
    settings.toggleOnTop();
    settings.toggleHotKey();
    settings.toggleEdgeHide();
    settings.chooseWorkbench();
    settings.chooseIdleInvisible();
    settings.chooseFullScreen();
    EXPECT_EQ(readBytes("\\peizhi.ini"),
              QByteArray("autoys:2,OnTop:1,ShowMessage:1,HOOKS:0,AutoHide:1,ckdx:3,kjqd:0,ms:2,\r\n"));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("startIdle:4000")));
    EXPECT_TRUE(settings.menu().workbench);
    EXPECT_FALSE(settings.menu().concise);
}

TEST_F(SettingsLogic, EntriesThatNeedTheConsoleRefuseBeforeSignIn) {
    auto settingsPtr = make(ScaleClass::Standard, false);
    Settings& settings = *settingsPtr;
    settings.apply();
    settings.chooseIdleInvisible();
    settings.chooseIdleAway();
    settings.chooseDefaultSize();
    settings.chooseFullScreen();
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
    // The console is not ready, so the two idle choices and the two size choices each refuse once
    // with the same message, caption and 10000 ms. None of them writes the file.
    EXPECT_EQ(host.calls.count(QStringLiteral("message:  \r\n 请在登录以后再进行修改!|修改失败|10000")), 4);
    EXPECT_FALSE(settings.menu().idleInvisible);
}

TEST_F(SettingsLogic, RestoreDefaultsRewritesFileAndMenus) {
    writeBytes("\\peizhi.ini", "autoys:0,OnTop:1,ShowMessage:0,HOOKS:0,AutoHide:1,ckdx:3,kjqd:1,ms:2,\r\n");
    auto settingsPtr = make(ScaleClass::Enlarged);
    Settings& settings = *settingsPtr;
    settings.apply();
    settings.applyMode();
    // Checked before the reset, so a concise flag left over from the custom line cannot hide what
    // restoreDefaults changes.
    ASSERT_FALSE(settings.menu().concise);
    settings.restoreDefaults();
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
    const SettingsMenuModel& m = settings.menu();
    EXPECT_FALSE(m.onTop);
    EXPECT_TRUE(m.visitorAlert && m.hotKey && m.idleNone && m.defaultSize);
    EXPECT_FALSE(m.edgeHide || m.idleAway || m.idleInvisible || m.fullScreen || m.autoStart);
    // defaultsRestored is emitted, and the host records it as unchecking the auto-login and
    // auto-start boxes.
    EXPECT_TRUE(host.calls.contains(QStringLiteral("autoLoginBox:0")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("autoStartBox:0")));
    // Workbench size without display-class distinction.
    EXPECT_EQ(settings.consoleSize(), QSize(14400, 9820));
}

TEST_F(SettingsLogic, ConfigResetAnsweredNoLeavesFileUntouched) {
    const QByteArray custom = "autoys:0,OnTop:1,ShowMessage:0,HOOKS:0,AutoHide:1,ckdx:3,kjqd:1,ms:2,\r\n";
    writeBytes("\\peizhi.ini", custom);
    auto settingsPtr = make();
    Settings& settings = *settingsPtr;
    // false is the answer No: the file keeps the custom line. true then restores the default line.
    settings.confirmRestoreDefaults(false);
    EXPECT_EQ(readBytes("\\peizhi.ini"), custom);
    settings.confirmRestoreDefaults(true);
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
}

TEST_F(SettingsLogic, LineWithoutModeIsReplacedAtLoad) {
    writeBytes("\\peizhi.ini", "autoys:1,\r\n");
    auto settingsPtr = make();
    Settings& settings = *settingsPtr;
    // A line holding only autoys is rewritten to the default line, and the call returns true. The
    // second call returns false because the line is now complete.
    EXPECT_TRUE(Startup::restoreDefaultsIfIncomplete(settings));
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
    EXPECT_FALSE(Startup::restoreDefaultsIfIncomplete(settings));
}

} // namespace
