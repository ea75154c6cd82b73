/*
 * Checks the tray menu's layout and its ticks. A fixture builds a TrayMenu over a
 * SettingsMenuModel, a TrayMenuState and a RecordingTrayCommands recorder. Entries are found by
 * object name and triggered, and the recorder's call list shows which command ran. Ticks are
 * refreshed from the settings model and the menu state when aboutToShow fires, and a click ticks
 * nothing unless its command changed a model. The last test loads a settings file through
 * Settings, so the ticks mirror the file and two toggles write back to it.
 */
#include "system/view/TrayMenu.h"

#include "ConsoleReadyFlag.h"
#include "RecordingTrayCommands.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Records which handler ran.
class TrayMenuTest : public ::testing::Test {
protected:
    // The menu is declared last, so it is built after, and destroyed before, the recorder and the
    // models it reads.
    TrayMenuTest() { menu = std::make_unique<TrayMenu>(settings, state, recorder); }

    // A missing object name is recorded as a failure that carries the name, and null is still
    // returned to the caller.
    QAction* entry(const char* name) {
        QAction* action = menu->entry(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    RecordingTrayCommands recorder;
    SettingsMenuModel settings;
    TrayMenuState state;
    std::unique_ptr<TrayMenu> menu;
};

// One row per menu entry; handler is the name the recorder stores when that entry's command runs.
struct EntryCase {
    const char* objectName;
    const char* parentMenu; // object name of the menu holding it
    QString caption;
    const char* handler;
};

// Parent names tell which submenu holds an entry; the four alert modes map by position to the
// handlers alertMode1 to alertMode4.
const EntryCase Entries[] = {
    {"presenceOnline", "trayMenu", QStringLiteral("我在线上"), "online"},
    {"presenceAway", "trayMenu", QStringLiteral("离开状态"), "away"},
    {"presenceInvisible", "trayMenu", QStringLiteral("隐身状态"), "invisible"},
    {"onTop", "trayMenu", QStringLiteral("窗体始终置前端"), "onTop"},
    {"visitorAlert", "trayMenu", QStringLiteral("访客进入提醒"), "visitorAlert"},
    {"edgeHide", "trayMenu", QStringLiteral("靠边自动隐藏"), "edgeHide"},
    {"autoLogin", "trayMenu", QStringLiteral("打开自动登录"), "autoLogin"},
    {"autoStart", "trayMenu", QStringLiteral("开机自动启动"), "autoStart"},
    {"idleNone", "idleMenu", QStringLiteral("无任何操作"), "idleNone"},
    {"idleInvisible", "idleMenu", QStringLiteral("5分钟无动作自动隐身"), "idleInvisible"},
    {"idleAway", "idleMenu", QStringLiteral("5分钟无动作切换离开"), "idleAway"},
    {"defaultSize", "windowSizeMenu", QStringLiteral("默认窗口"), "defaultSize"},
    {"fullScreen", "windowSizeMenu", QStringLiteral("自动全屏"), "fullScreen"},
    {"hotKey", "trayMenu", QStringLiteral("启用F8热键"), "hotKey"},
    {"sound", "trayMenu", QStringLiteral("音效开关"), "sound"},
    {"alertPopup", "alertModeMenu", QStringLiteral("弹窗"), "alertMode1"},
    {"alertTip", "alertModeMenu", QStringLiteral("提示"), "alertMode2"},
    {"alertFlash", "alertModeMenu", QStringLiteral("闪动"), "alertMode3"},
    {"alertTipFlash", "alertModeMenu", QStringLiteral("提闪"), "alertMode4"},
    {"openWindow", "trayMenu", QStringLiteral("打开主窗体(F 8)"), "openWindow"},
    {"feedback", "trayMenu", QStringLiteral("问题反馈"), "feedback"},
    {"signOut", "trayMenu", QStringLiteral("退出登录"), "signOut"},
    {"exit", "trayMenu", QStringLiteral("退出程序"), "exit"},
};

} // namespace

// For each row, the action must belong to exactly one menu with the given object name. Calls are
// cleared before the trigger, so the list holds only this trigger's call, and it must be that one
// handler.
TEST_F(TrayMenuTest, EveryEntryHasItsCaptionAndCallsOnlyItsHandler) {
    for (const EntryCase& c : Entries) {
        SCOPED_TRACE(c.objectName);
        QAction* action = entry(c.objectName);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), c.caption);
        ASSERT_EQ(action->associatedObjects().size(), 1);
        EXPECT_EQ(action->associatedObjects().first()->objectName(), QString::fromLatin1(c.parentMenu));
        recorder.calls.clear();
        action->trigger();
        EXPECT_EQ(recorder.calls, QStringList{QString::fromLatin1(c.handler)});
    }
}

// Separators are written as "-". Captions with no row in Entries, such as 不在电脑旁自动, are the texts
// of actions that only show up at the top level.
TEST_F(TrayMenuTest, TopLevelOrderWithSeparatorsAndSubmenus) {
    QStringList shown;
    for (QAction* action : menu->actions())
        shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    const QStringList expected = {
        QStringLiteral("我在线上"),
        QStringLiteral("离开状态"),
        QStringLiteral("隐身状态"),
        QStringLiteral("-"),
        QStringLiteral("窗体始终置前端"),
        QStringLiteral("访客进入提醒"),
        QStringLiteral("靠边自动隐藏"),
        QStringLiteral("打开自动登录"),
        QStringLiteral("开机自动启动"),
        QStringLiteral("不在电脑旁自动"),
        QStringLiteral("默认窗口大小"),
        QStringLiteral("启用F8热键"),
        QStringLiteral("-"),
        QStringLiteral("音效开关"),
        QStringLiteral("系统通知提醒"),
        QStringLiteral("当前来消息时"),
        QStringLiteral("打开主窗体(F 8)"),
        QStringLiteral("问题反馈"),
        QStringLiteral("退出登录"),
        QStringLiteral("退出程序"),
    };
    EXPECT_EQ(shown, expected);
}

TEST_F(TrayMenuTest, ChecksFollowTheSettingsModelWhenTheMenuShows) {
    // A pointer to a bool member lets one loop set any of the ten settings fields.
    struct Case {
        const char* entry;
        bool SettingsMenuModel::*field;
    };
    const Case cases[] = {
        {"onTop", &SettingsMenuModel::onTop},
        {"visitorAlert", &SettingsMenuModel::visitorAlert},
        {"edgeHide", &SettingsMenuModel::edgeHide},
        {"autoStart", &SettingsMenuModel::autoStart},
        {"idleNone", &SettingsMenuModel::idleNone},
        {"idleAway", &SettingsMenuModel::idleAway},
        {"idleInvisible", &SettingsMenuModel::idleInvisible},
        {"defaultSize", &SettingsMenuModel::defaultSize},
        {"fullScreen", &SettingsMenuModel::fullScreen},
        {"hotKey", &SettingsMenuModel::hotKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each round resets the model to its defaults and turns on exactly one field. Comparing
        // member pointers then expects only that entry ticked; for the onTop round, onTop is
        // ticked and the other nine are not.
        settings = SettingsMenuModel{};
        settings.*c.field = true;
        // Ticks are read from the model only when the menu is about to show, so the signal is
        // emitted by hand.
        Q_EMIT menu->aboutToShow();
        for (const Case& other : cases)
            EXPECT_EQ(entry(other.entry)->isChecked(), other.field == c.field) << other.entry;
    }
}

TEST_F(TrayMenuTest, AutoLoginEntryFollowsItsOwnerWhenTheMenuShows) {
    for (const bool on : {true, false}) {
        // The auto-login tick comes from TrayMenuState, not from the settings model, and is
        // checked for both values.
        state.setAutoLogin(on);
        Q_EMIT menu->aboutToShow();
        EXPECT_EQ(entry("autoLogin")->isChecked(), on);
    }
}

TEST_F(TrayMenuTest, ClickDoesNotTickAnEntryTheModelDidNotChange) {
    // The presence tick waits for the page's answer; "窗体始终置前端" follows the settings.
    entry("presenceAway")->trigger();
    EXPECT_FALSE(entry("presenceAway")->isChecked());
    EXPECT_TRUE(entry("presenceOnline")->isChecked());

    RecordingTrayCommands commands;
    // This command flips settings.onTop as a side effect, standing in for a model change made by
    // the handler.
    commands.also = [this](const QString& name) {
        if (name == QLatin1String("onTop"))
            settings.onTop = !settings.onTop;
    };
    // A second menu over the same settings and state, but with the flipping commands; its onTop
    // tick follows the model right after each trigger, with no aboutToShow.
    TrayMenu bound(settings, state, commands);
    bound.entry(QStringLiteral("onTop"))->trigger();
    EXPECT_TRUE(bound.entry(QStringLiteral("onTop"))->isChecked());
    bound.entry(QStringLiteral("onTop"))->trigger();
    EXPECT_FALSE(bound.entry(QStringLiteral("onTop"))->isChecked());
    // An entry whose command changes no model stays unticked.
    bound.entry(QStringLiteral("edgeHide"))->trigger();
    EXPECT_FALSE(bound.entry(QStringLiteral("edgeHide"))->isChecked());
}

TEST_F(TrayMenuTest, PresenceAlertModeSoundAndCaptionsFollowTheMenuState) {
    // Presence "0" should tick only Invisible, and alert mode 3 should tick the third alert entry
    // (alertFlash, index 2).
    state.setPresence(QStringLiteral("0"));
    state.setAlertMode(3);
    state.setSound(true);
    // Hot-key number "5" and leave minutes "15" are written into the captions, which are rebuilt
    // when aboutToShow fires.
    state.setHotKeyNumber(QStringLiteral("5"));
    state.setLeaveMinutes(QStringLiteral("15"));
    Q_EMIT menu->aboutToShow();

    EXPECT_FALSE(entry("presenceOnline")->isChecked());
    EXPECT_FALSE(entry("presenceAway")->isChecked());
    EXPECT_TRUE(entry("presenceInvisible")->isChecked());
    const char* modes[] = {"alertPopup", "alertTip", "alertFlash", "alertTipFlash"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entry(modes[i])->isChecked(), i == 2) << modes[i];
    EXPECT_TRUE(entry("sound")->isChecked());
    EXPECT_EQ(entry("openWindow")->text(), QStringLiteral("打开主窗体(F5)"));
    EXPECT_EQ(entry("hotKey")->text(), QStringLiteral("启用F5热键"));
    EXPECT_EQ(entry("idleAway")->text(), QStringLiteral("15分钟无动作自动离开"));
    EXPECT_EQ(entry("idleInvisible")->text(), QStringLiteral("15分钟无动作自动隐身"));
}

TEST(TrayMenuWithSettings, MirrorsTheFileAndItsTogglesWriteIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("peizhi.ini"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The settings file is one line of key:value pairs separated by commas; the ticks expected
    // below are what Settings derives from it.
    out.write("autoys:2,OnTop:1,ShowMessage:0,HOOKS:1,AutoHide:0,ckdx:3,kjqd:0,ms:1,\r\n");
    out.close();

    ConsoleReadyFlag console;
    console.ready = true;
    Settings settings(SettingsFile(path), ScaleClass::Standard, console, [] { return QSize(20000, 15000); });
    // Settings are applied before the menu is built, so settings.menu() already holds the file's
    // values when aboutToShow fires.
    settings.apply();
    TrayMenuState state;
    RecordingTrayCommands commands;
    // The onTop and idleNone commands go to the real Settings toggles, so triggering them changes
    // both the model and the stored values.
    commands.also = [&settings](const QString& name) {
        if (name == QLatin1String("onTop"))
            settings.toggleOnTop();
        else if (name == QLatin1String("idleNone"))
            settings.chooseIdleNone();
    };
    TrayMenu menu(settings.menu(), state, commands);
    Q_EMIT menu.aboutToShow();

    const auto checked = [&menu](const char* name) { return menu.entry(QString::fromLatin1(name))->isChecked(); };
    EXPECT_TRUE(checked("onTop"));
    EXPECT_FALSE(checked("visitorAlert"));
    EXPECT_TRUE(checked("hotKey"));
    EXPECT_TRUE(checked("idleInvisible"));
    EXPECT_FALSE(checked("idleNone"));
    EXPECT_TRUE(checked("fullScreen"));
    EXPECT_FALSE(checked("defaultSize"));

    menu.entry(QStringLiteral("onTop"))->trigger();
    menu.entry(QStringLiteral("idleNone"))->trigger();
    // Choosing idleNone also clears idleInvisible, so the idle choices are ticked one at a time.
    EXPECT_FALSE(checked("onTop"));
    EXPECT_TRUE(checked("idleNone"));
    EXPECT_FALSE(checked("idleInvisible"));
    // After the toggles, the stored values read back as "0" for on-top and "1" for idle.
    EXPECT_EQ(settings.value(Settings::OnTopKey), QStringLiteral("0"));
    EXPECT_EQ(settings.value(Settings::IdleKey), QStringLiteral("1"));
}
