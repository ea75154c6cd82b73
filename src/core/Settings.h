#pragma once

#include "DisplayScale.h"
#include "SettingsFile.h"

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
    bool autoLogin = false;     // "打开自动登录"
    bool concise = false;       // "简洁模式"
    bool workbench = false;     // "工作台模式"
};

// Idle choice for automatic away or invisible.
enum class AutoAwayChoice { None, Away, Invisible };

// What changing a setting does to windows and timers. The views implement it;
// every method has a do-nothing default so a host overrides what it owns.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    virtual void setMainWindowTopmost(bool) {}
    virtual void makeAlertWindowsTopmost() {} // notice and tip windows
    virtual void startEdgeWatch() {}          // edge watch
    virtual void stopEdgeTimers() {}          // edge slide and edge watch
    virtual void rearmEdgeWatch() {}          // OpenHide, when not maximised
    virtual void setMinimiseBox(bool) {}
    virtual void setTaskbarButton(bool) {}
    virtual void revealIfHiddenAtEdge() {} // normal window with top <= -6 twips: top 0, shown
    virtual void rememberMaximised() {}
    virtual void stopIdleTimer() {} // idle watch
    virtual void startIdleTimer(int /*ms*/) {}
    virtual void setAutoAwayChoice(AutoAwayChoice) {}
    virtual void setLoginAutoLoginBox(bool) {} // runs the box's own handler
    virtual void setLoginAutoStartBox(bool) {} // runs the box's own handler
    virtual void flipLoginAutoStartBox() {}
    virtual void showModeIcons(int /*mode*/) {}
    virtual void showDefaultSize(QSize /*twips*/) {} // restore to normal, show, size
    virtual void showFullScreen() {}                 // restore to normal, then maximise and show
    virtual QSize screenSizeTwips() const { return {19200, 10800}; }
    virtual void showTimedMessage(const QString& /*text*/, const QString& /*caption*/, int /*ms*/) {}
};

// The settings as the menus see them: applying the file at load, restoring the
// defaults, the menu entries that persist a key, and the console size.
class Settings {
public:
    static inline const QString RefusalText = QStringLiteral("  \r\n 请在登录以后再进行修改!");
    static inline const QString RefusalCaption = QStringLiteral("修改失败");
    static constexpr int RefusalMs = 10000;

    Settings(SettingsFile file, SettingsHost& host, ScaleClass scale, std::function<bool()> consoleOpen);

    SettingsFile& file() { return m_file; }
    SettingsMenuModel& menu() { return m_menu; }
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

    // Console size (twips) for modeNo and the display class.
    void applyModeSize();
    int modeNo = 1;
    int consoleWidth = 10610;
    int consoleHeight = 8820;
    QSize consoleSize() const { return {consoleWidth, consoleHeight}; }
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

private:
    bool requireConsole();
    void checkIdle(bool none, bool away, bool invisible);

    SettingsFile m_file;
    SettingsHost& m_host;
    ScaleClass m_scale;
    std::function<bool()> m_consoleOpen;
    SettingsMenuModel m_menu;
};

} // namespace movari
