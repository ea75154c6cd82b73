#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"

#include "TempHome.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

const QByteArray DefaultBytes = "autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n";

// Records what the settings did to windows and timers.
class RecordingHost : public SettingsHost {
public:
    QStringList calls;
    void setMainWindowTopmost(bool on) override { calls << QStringLiteral("topmost:%1").arg(on); }
    void makeAlertWindowsTopmost() override { calls << QStringLiteral("alertsTopmost"); }
    void startEdgeWatch() override { calls << QStringLiteral("edgeWatch"); }
    void stopEdgeTimers() override { calls << QStringLiteral("stopEdge"); }
    void stopIdleTimer() override { calls << QStringLiteral("stopIdle"); }
    void startIdleTimer(int ms) override { calls << QStringLiteral("startIdle:%1").arg(ms); }
    void setLoginAutoLoginBox(bool on) override { calls << QStringLiteral("autoLoginBox:%1").arg(on); }
    void setLoginAutoStartBox(bool on) override { calls << QStringLiteral("autoStartBox:%1").arg(on); }
    void showDefaultSize(QSize s) override { calls << QStringLiteral("size:%1x%2").arg(s.width()).arg(s.height()); }
    QSize screenSizeTwips() const override { return {28800, 16200}; }
    void showTimedMessage(const QString& text, const QString& caption, int ms) override {
        calls << QStringLiteral("message:%1|%2|%3").arg(text, caption).arg(ms);
    }
};

TEST(SettingsLine, ReadsValuesBySubstringSearch) {
    const QString line = SettingsFile::DefaultLine;
    struct {
        const char* key;
        const char* value;
    } cases[] = {{"ckdx", "1"}, {"OnTop", "0"}, {"ms", "1"}, {"autoys", "1"}, {"xyz", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFile::valueIn(line, QString::fromLatin1(c.key)), QString::fromLatin1(c.value)) << c.key;
    // A remainder without a comma reads as empty.
    EXPECT_EQ(SettingsFile::valueIn(QStringLiteral("ms:2"), QStringLiteral("ms")), QString());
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
    EXPECT_FALSE(Startup::ensureSettingsFile(dir()));
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
    // An existing file is left alone.
    writeBytes("\\peizhi.ini", "ms:2,\r\n");
    EXPECT_TRUE(Startup::ensureSettingsFile(dir()));
    EXPECT_EQ(readBytes("\\peizhi.ini"), QByteArray("ms:2,\r\n"));
}

TEST_F(SettingsFileTest, SplitLineIsReadJoinedAndRewrittenAsOneLine) {
    writeBytes("\\peizhi.ini", "autoys:1,OnTop:0,Show\r\nMessage:1,HOOKS:1,AutoHide:0,ck\r\ndx:3,kjqd:0,ms:1,\r\n");
    SettingsFile file = SettingsFile::inProgramDirectory(dir());
    EXPECT_EQ(file.value(QStringLiteral("ShowMessage")), QStringLiteral("1"));
    EXPECT_EQ(file.value(QStringLiteral("ckdx")), QStringLiteral("3"));
    ASSERT_TRUE(file.setValue(QStringLiteral("HOOKS"), QStringLiteral("0")));
    EXPECT_EQ(readBytes("\\peizhi.ini"),
              QByteArray("autoys:1,OnTop:0,ShowMessage:1,HOOKS:0,AutoHide:0,ckdx:3,kjqd:0,ms:1,\r\n"));
}

TEST_F(SettingsFileTest, MissingFileReadsEmptyAndIsNotCreatedByAWrite) {
    SettingsFile missing = SettingsFile::inProgramDirectory(dir());
    EXPECT_EQ(missing.value(QStringLiteral("ms")), QString());
    EXPECT_FALSE(missing.setValue(QStringLiteral("ms"), QStringLiteral("2")));
    EXPECT_FALSE(exists("\\peizhi.ini"));
}

class SettingsLogic : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        Startup::ensureSettingsFile(dir());
    }
    Settings make(ScaleClass scale = ScaleClass::Standard, bool consoleOpen = false) {
        return Settings(SettingsFile::inProgramDirectory(dir()), host, scale, [consoleOpen] { return consoleOpen; });
    }
    RecordingHost host;
};

TEST_F(SettingsLogic, ConfigAppliesTheFileToTheMenus) {
    writeBytes("\\peizhi.ini", "autoys:2,OnTop:1,ShowMessage:0,HOOKS:1,AutoHide:0,ckdx:3,kjqd:0,ms:2,\r\n");
    Settings settings = make();
    settings.apply();
    const SettingsMenuModel& m = settings.menu();
    EXPECT_TRUE(m.onTop);
    EXPECT_FALSE(m.visitorAlert);
    EXPECT_TRUE(m.hotKey);
    EXPECT_TRUE(m.idleInvisible);
    EXPECT_FALSE(m.idleNone);
    EXPECT_TRUE(m.fullScreen);
    EXPECT_FALSE(m.defaultSize);
    EXPECT_EQ(settings.consoleSize(), QSize(28000, 15400));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("topmost:1")));
}

TEST_F(SettingsLogic, SizeValueTwoChecksNothingInTheSizeMenu) {
    writeBytes("\\peizhi.ini", "autoys:1,OnTop:0,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:2,kjqd:0,ms:1,\r\n");
    Settings settings = make();
    const QSize before = settings.consoleSize();
    settings.apply();
    EXPECT_FALSE(settings.menu().defaultSize);
    EXPECT_FALSE(settings.menu().fullScreen);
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
        Settings settings = make(c.scale);
        settings.modeNo = c.mode;
        settings.applyModeSize();
        EXPECT_EQ(settings.consoleSize(), c.expected) << c.mode;
    }
    Settings other = make();
    other.consoleWidth = 1;
    other.consoleHeight = 2;
    other.modeNo = 7;
    other.applyModeSize();
    EXPECT_EQ(other.consoleSize(), QSize(1, 2));
}

TEST_F(SettingsLogic, MenuEntriesPersistTheirKeys) {
    Settings settings = make(ScaleClass::Standard, true);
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
    Settings settings = make(ScaleClass::Standard, false);
    settings.apply();
    settings.chooseIdleInvisible();
    settings.chooseIdleAway();
    settings.chooseDefaultSize();
    settings.chooseFullScreen();
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
    EXPECT_EQ(host.calls.count(QStringLiteral("message:  \r\n 请在登录以后再进行修改!|修改失败|10000")), 4);
    EXPECT_FALSE(settings.menu().idleInvisible);
}

TEST_F(SettingsLogic, RestoreDefaultsRewritesFileAndMenus) {
    writeBytes("\\peizhi.ini", "autoys:0,OnTop:1,ShowMessage:0,HOOKS:0,AutoHide:1,ckdx:3,kjqd:1,ms:2,\r\n");
    Settings settings = make(ScaleClass::Enlarged);
    settings.apply();
    settings.menu().concise = false;
    settings.menu().autoLogin = true;
    settings.restoreDefaults();
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
    const SettingsMenuModel& m = settings.menu();
    EXPECT_FALSE(m.onTop);
    EXPECT_TRUE(m.visitorAlert && m.hotKey && m.idleNone && m.defaultSize);
    EXPECT_FALSE(m.edgeHide || m.idleAway || m.idleInvisible || m.fullScreen || m.autoLogin || m.autoStart);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("autoLoginBox:0")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("autoStartBox:0")));
    // Workbench size without display-class distinction.
    EXPECT_EQ(settings.consoleSize(), QSize(14400, 9820));
}

TEST_F(SettingsLogic, ConfigResetAnsweredNoLeavesFileUntouched) {
    const QByteArray custom = "autoys:0,OnTop:1,ShowMessage:0,HOOKS:0,AutoHide:1,ckdx:3,kjqd:1,ms:2,\r\n";
    writeBytes("\\peizhi.ini", custom);
    Settings settings = make();
    settings.confirmRestoreDefaults(false);
    EXPECT_EQ(readBytes("\\peizhi.ini"), custom);
    settings.confirmRestoreDefaults(true);
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
}

TEST_F(SettingsLogic, LineWithoutModeIsReplacedAtLoad) {
    writeBytes("\\peizhi.ini", "autoys:1,\r\n");
    Settings settings = make();
    EXPECT_TRUE(Startup::restoreDefaultsIfIncomplete(settings));
    EXPECT_EQ(readBytes("\\peizhi.ini"), DefaultBytes);
    EXPECT_FALSE(Startup::restoreDefaultsIfIncomplete(settings));
}

} // namespace
