#pragma once

#include "ConsoleReadiness.h"
#include "DisplayScale.h"
#include "SettingsFile.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

namespace movari {

// Check states of the menu entries that mirror the settings file. The views
// bind their QActions to these.
struct SettingsMenuModel {
    bool onTop = false;         // "窗体始终置前端"
    bool visitorAlert = false;  // "访客进入提醒"
    bool hotKey = false;        // "启用F8热键"
    bool edgeHide = false;      // "靠边自动隐藏"
    bool idleNone = false;      // "无任何操作"
    bool idleAway = false;      // "5分钟无动作切换离开"
    bool idleInvisible = false; // "5分钟无动作自动隐身"
    bool defaultSize = false;   // "默认窗口"
    bool fullScreen = false;    // "自动全屏"
    bool autoStart = false;     // "开机自动启动"
    bool concise = false;       // "简洁模式"
    bool workbench = false;     // "工作台模式"
};

// Idle choice for automatic away or invisible.
enum class AutoAwayChoice { None, Away, Invisible };

// The settings as the menus see them: applying the file at load, restoring the
// defaults, the menu entries that persist a key, and the console size.
//
// Areas follow the settings through signals: changed(key) after a key was
// applied or changed (read the new state from menu()), and a few requests for
// what is an action rather than a state (window sizes, the idle watch, the
// refusal message). Nothing here knows a window.
class Settings : public QObject {
    Q_OBJECT
public:
    // Keys of "peizhi.ini".
    static inline const QString IdleKey = QStringLiteral("autoys");
    static inline const QString OnTopKey = QStringLiteral("OnTop");
    static inline const QString VisitorAlertKey = QStringLiteral("ShowMessage");
    static inline const QString HotKeyKey = QStringLiteral("HOOKS");
    static inline const QString EdgeHideKey = QStringLiteral("AutoHide");
    static inline const QString WindowSizeKey = QStringLiteral("ckdx");
    static inline const QString AutoStartKey = QStringLiteral("kjqd");
    static inline const QString ModeKey = QStringLiteral("ms");

    static inline const QString RefusalText = QStringLiteral("  \r\n 请在登录以后再进行修改!");
    static inline const QString RefusalCaption = QStringLiteral("修改失败");
    static constexpr int RefusalMs = 10000;

    // screenSizeTwips: the primary screen's size in twips (full-screen size);
    // console: whether the console is ready (some entries need it).
    Settings(SettingsFile file, ScaleClass scale, const ConsoleReadiness& console,
             std::function<QSize()> screenSizeTwips = {}, QObject* parent = nullptr);

    SettingsFile& file() { return m_file; }
    // What the menus show; it changes only through the functions below.
    const SettingsMenuModel& menu() const { return m_menu; }

    QString value(const QString& key) const { return m_file.value(key); }
    bool setValue(const QString& key, const QString& value) { return m_file.setValue(key, value); }

    // config: applies the stored settings to the menus and windows.
    void apply();
    // restoreDefaults: writes the default line and restores menus and windows.
    void restoreDefaults();
    // "配置初始化" after the confirmation pop-up answered.
    void confirmRestoreDefaults(bool confirmed);
    // Start-up: "AutoHide" 1 checks its entry and starts the edge watch.
    void applyAutoHideAtStart();
    // Start-up: "ms" checks "工作台模式" (2) or "简洁模式".
    void applyMode();
    // The autostart entry's state, which "开机自动启动" shows.
    void showAutoStart(bool on) { m_menu.autoStart = on; }

    // The console's mode: 1 concise, 2 workbench.
    int modeNo() const { return m_modeNo; }
    void setModeNo(int mode) { m_modeNo = mode; }
    // Console size (twips) for the mode and the display class.
    void applyModeSize();
    // The console's first size at sign-in for the mode and the "ckdx" setting
    // ("1" the mode's size, "3" the screen less a margin).
    void prepareConsoleSize(int mode, const QString& sizeSetting);
    QSize consoleSize() const { return {m_consoleWidth, m_consoleHeight}; }
    QSize fullScreenSize() const;

    // Menu entries.
    void toggleOnTop(bool maximised = false);
    void toggleHotKey(bool maximised = false);
    void toggleVisitorAlert(bool maximised = false);
    void toggleEdgeHide();
    void chooseIdleNone();
    void chooseIdleAway();
    void chooseIdleInvisible();
    void chooseDefaultSize();
    void chooseFullScreen();
    void chooseConcise();
    void chooseWorkbench();
    void toggleAutoStart();

Q_SIGNALS:
    // A key was applied from the file or changed from a menu; menu() holds the new state.
    void changed(const QString& key);
    // The default line was written and the menus reset (the login window's
    // auto-login and auto-start boxes follow).
    void defaultsRestored();
    // The idle watch stops, or starts with this check interval.
    void idleWatchStopRequested();
    void idleWatchStartRequested(int checkMs);
    void autoAwayChoiceChanged(movari::AutoAwayChoice choice);
    // Edge hiding: the watch is armed again after a menu entry (when not
    // maximised). changed(EdgeHideKey) starts or stops edge hiding; when the
    // menu turns it off, edgeHideTurnedOff() follows (the window remembers
    // whether it is maximised).
    void edgeWatchRearmRequested();
    void edgeHideTurnedOff();
    // The window takes the default size of the mode, or fills the screen.
    void defaultSizeRequested(QSize twips);
    void fullScreenRequested();
    // The login window's auto-start box is flipped (its own handler persists it).
    void autoStartFlipRequested();
    // A message for the agent, shown for ms milliseconds.
    void messageRequested(const QString& text, const QString& caption, int ms);
    // The settings file could not be written; the old file is unchanged. One line naming the file.
    void saveFailed(const QString& message);

private:
    bool requireConsole();
    void checkIdle(bool none, bool away, bool invisible);
    void store(const QString& key, const QString& value);
    void save(const QString& key, const QString& value);

    SettingsFile m_file;
    ScaleClass m_scale;
    const ConsoleReadiness& m_console;
    std::function<QSize()> m_screenSizeTwips;
    SettingsMenuModel m_menu;
    int m_modeNo = 1;
    int m_consoleWidth = 10610;
    int m_consoleHeight = 8820;
};

} // namespace movari
