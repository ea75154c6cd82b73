#pragma once

#include "core/Settings.h"
#include "system/TrayMenuState.h"

#include <QMenu>

#include <functional>

class QAction;

namespace movari {

// What each tray menu entry does; the composition root fills these in. An
// empty handler makes its entry do nothing. Check marks are not changed by a
// click itself: after each handler the menu shows again what the models hold.
struct TrayMenuHandlers {
    std::function<void()> online;               // "我在线上"
    std::function<void()> away;                 // "离开状态"
    std::function<void()> invisible;            // "隐身状态"
    std::function<void()> onTop;                // "窗体始终置前端"
    std::function<void()> visitorAlert;         // "访客进入提醒"
    std::function<void()> edgeHide;             // "靠边自动隐藏"
    std::function<void()> autoLogin;            // "打开自动登录"
    std::function<void()> autoStart;            // "开机自动启动"
    std::function<void()> idleNone;             // "无任何操作"
    std::function<void()> idleInvisible;        // "5分钟无动作自动隐身" (or the leave-time caption)
    std::function<void()> idleAway;             // "5分钟无动作切换离开" (or the leave-time caption)
    std::function<void()> lockAway;             // "锁屏时切换离开"
    std::function<void()> defaultSize;          // "默认窗口"
    std::function<void()> fullScreen;           // "自动全屏"
    std::function<void()> hotKey;               // "启用F8热键" (or the chosen key)
    std::function<void()> sound;                // "音效开关"
    std::function<void()> desktopNotifications; // "系统通知提醒"
    std::function<void(int)> alertMode;         // "弹窗" 1, "提示" 2, "闪动" 3, "提闪" 4
    std::function<void()> openWindow;           // "打开主窗体(F 8)" (or the chosen key)
    std::function<void()> feedback;             // "问题反馈"
    std::function<void()> signOut;              // "退出登录"
    std::function<void()> exit;                 // "退出程序"
};

// The tray menu. Every entry is a QAction with an object name; check marks and
// the captions that change are taken from the settings' menu model and the
// tray menu state each time the menu is about to show and after each click.
class TrayMenu : public QMenu {
    Q_OBJECT
public:
    TrayMenu(const SettingsMenuModel& settings, const TrayMenuState& state, TrayMenuHandlers handlers,
             QWidget* parent = nullptr);

    // Takes check marks and captions from the models again.
    void refresh();

    // The entry with this object name, or null.
    QAction* entry(const QString& objectName) const;

private:
    QAction* addEntry(QMenu* menu, const QString& objectName, const QString& caption, bool checkable,
                      std::function<void()> handler);

    const SettingsMenuModel& m_settings;
    const TrayMenuState& m_state;
    TrayMenuHandlers m_handlers;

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
