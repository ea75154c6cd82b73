#pragma once

#include <QString>

namespace movari {

// The tray menu's own state, beside the settings' check marks: which presence
// and alert mode the page last reported, the sound switch, and the captions
// that follow the page's hot key and leave time.
class TrayMenuState {
public:
    static inline const QString OpenWindowCaption = QStringLiteral("打开主窗体(F 8)");
    static inline const QString HotKeyCaption = QStringLiteral("启用F8热键");
    static inline const QString IdleAwayCaption = QStringLiteral("5分钟无动作切换离开");
    static inline const QString IdleInvisibleCaption = QStringLiteral("5分钟无动作自动隐身");

    // Presence the page reported: "1", "2" or "0"; another code changes nothing.
    // Returns whether it was taken.
    bool setPresence(const QString& code);
    QString presence() const { return m_presence; }

    // Alert mode 1 pop-up, 2 tip, 3 flash, 4 tip and flash; 0 until the page
    // reports one. Other values change nothing. Returns whether it was taken.
    bool setAlertMode(int mode);
    int alertMode() const { return m_alertMode; }

    void setSound(bool on) { m_sound = on; }
    bool sound() const { return m_sound; }
    // The tray entry "打开自动登录" follows the auto-login owner.
    void setAutoLogin(bool on) { m_autoLogin = on; }
    bool autoLogin() const { return m_autoLogin; }
    // "锁屏时切换离开": the screen lock makes an online agent away.
    void setAwayWhenLocked(bool on) { m_awayWhenLocked = on; }
    bool awayWhenLocked() const { return m_awayWhenLocked; }
    // "系统通知提醒": conversations also as desktop notifications.
    void setDesktopNotifications(bool on) { m_desktopNotifications = on; }
    bool desktopNotifications() const { return m_desktopNotifications; }

    // The page's hot key number "1" to "12" renames the open and hot-key
    // entries after that function key; another text changes nothing.
    bool setHotKeyNumber(const QString& number);
    // No way to hold the key on this desktop: the entry's caption says so.
    static inline const QString UnavailableMark = QStringLiteral("(不可用)");
    void setHotKeyUnavailable(bool unavailable);
    bool hotKeyUnavailable() const { return m_hotKeyUnavailable; }
    // The page's leave time in minutes renames the two idle entries.
    void setLeaveMinutes(const QString& minutes);

    QString openWindowCaption() const { return m_openWindowCaption; }
    QString hotKeyCaption() const { return m_hotKeyCaption; }
    QString idleAwayCaption() const { return m_idleAwayCaption; }
    QString idleInvisibleCaption() const { return m_idleInvisibleCaption; }

private:
    QString m_presence = QStringLiteral("1");
    int m_alertMode = 0;
    bool m_sound = false;
    bool m_autoLogin = false;
    bool m_awayWhenLocked = true;
    bool m_desktopNotifications = false;
    QString m_openWindowCaption = OpenWindowCaption;
    QString m_hotKeyCaption = HotKeyCaption;
    bool m_hotKeyUnavailable = false;
    QString m_idleAwayCaption = IdleAwayCaption;
    QString m_idleInvisibleCaption = IdleInvisibleCaption;
};

} // namespace movari
