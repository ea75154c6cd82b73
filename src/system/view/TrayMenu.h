#pragma once

#include "core/Settings.h"
#include "system/TrayMenuState.h"

#include <QMenu>

#include <functional>

class QAction;

namespace movari {

// What the tray menu's entries ask of the client. Check marks are not changed
// by a click itself: after each command the menu shows again what the models hold.
class TrayCommands {
public:
    virtual ~TrayCommands() = default;
    virtual void online() = 0;               // "我在线上"
    virtual void away() = 0;                 // "离开状态"
    virtual void invisible() = 0;            // "隐身状态"
    virtual void onTop() = 0;                // "窗体始终置前端"
    virtual void visitorAlert() = 0;         // "访客进入提醒"
    virtual void edgeHide() = 0;             // "靠边自动隐藏"
    virtual void autoLogin() = 0;            // "打开自动登录"
    virtual void autoStart() = 0;            // "开机自动启动"
    virtual void idleNone() = 0;             // "无任何操作"
    virtual void idleInvisible() = 0;        // "5分钟无动作自动隐身" (or the leave-time caption)
    virtual void idleAway() = 0;             // "5分钟无动作切换离开" (or the leave-time caption)
    virtual void lockAway() = 0;             // "锁屏时切换离开"
    virtual void defaultSize() = 0;          // "默认窗口"
    virtual void fullScreen() = 0;           // "自动全屏"
    virtual void hotKey() = 0;               // "启用F8热键" (or the chosen key)
    virtual void sound() = 0;                // "音效开关"
    virtual void desktopNotifications() = 0; // "系统通知提醒"
    virtual void alertMode(int mode) = 0;    // "弹窗" 1, "提示" 2, "闪动" 3, "提闪" 4
    virtual void openWindow() = 0;           // "打开主窗体(F 8)" (or the chosen key)
    virtual void feedback() = 0;             // "问题反馈"
    virtual void signOut() = 0;              // "退出登录"
    virtual void exit() = 0;                 // "退出程序"
};

// The tray menu. Every entry is a QAction with an object name; check marks and
// the captions that change are taken from the settings' menu model and the
// tray menu state each time the menu is about to show and after each click.
class TrayMenu : public QMenu {
    Q_OBJECT
public:
    TrayMenu(const SettingsMenuModel& settings, const TrayMenuState& state, TrayCommands& commands,
             QWidget* parent = nullptr);

    // Takes check marks and captions from the models again.
    void refresh();

    // The entry with this object name, or null.
    QAction* entry(const QString& objectName) const;

private:
    QAction* addEntry(QMenu* menu, const QString& objectName, const QString& caption, bool checkable,
                      void (TrayCommands::*command)());
    QAction* addEntry(QMenu* menu, const QString& objectName, const QString& caption, bool checkable,
                      std::function<void()> handler);

    const SettingsMenuModel& m_settings;
    const TrayMenuState& m_state;
    TrayCommands& m_commands;

    QAction* m_online = nullptr;
    QAction* m_away = nullptr;
    QAction* m_invisible = nullptr;
    QAction* m_onTop = nullptr;
    QAction* m_visitorAlert = nullptr;
    QAction* m_edgeHide = nullptr;
    QAction* m_autoLogin = nullptr;
    QAction* m_autoStart = nullptr;
    QAction* m_lockAway = nullptr;
    QAction* m_desktopNotifications = nullptr;
    QAction* m_idleNone = nullptr;
    QAction* m_idleInvisible = nullptr;
    QAction* m_idleAway = nullptr;
    QAction* m_defaultSize = nullptr;
    QAction* m_fullScreen = nullptr;
    QAction* m_hotKey = nullptr;
    QAction* m_sound = nullptr;
    QAction* m_alertModes[4] = {};
    QAction* m_openWindow = nullptr;
};

} // namespace movari
