#pragma once

#include "alerts/AlertCenter.h"
#include "platform/ManagedTimer.h"
#include "platform/TimerSource.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace movari {

// The tip window at the bottom right of the screen. Three faces: a short
// event tip that fades out by itself after 7 s, a WeChat tip, and the
// reminder "您有客户未回复,请及时处理" with the agent's nickname and an alert
// counter, which blinks (6 s shown, 6 s faded out) until the agent reacts
// and stays fully shown while the pointer is on it. This holds the timing
// and the click rules; the widget paints the face and applies the opacity.
class TipWindow {
public:
    enum class Face { Event, Reminder, WeChat };
    // Where a click landed.
    enum class Target { Body, NicknameOrCounter, ReminderClose, EventClose, WeChatClose, WeChatOpen };

    static constexpr int FadeStepMs = 1;
    static constexpr int AlphaStep = 4;
    static constexpr int EventLifeMs = 7000;
    static constexpr int BlinkMs = 6000;
    static constexpr int HoverWatchMs = 50;
    // Device-independent pixels; margins from the screen's right and bottom edges.
    static constexpr QSize EventSize{207, 54};
    static constexpr QSize ReminderSize{307, 68};
    static constexpr int RightMargin = 8;
    static constexpr int BottomMargin = 35;

    static inline const QString ReminderText = QStringLiteral("您有客户未回复,请及时处理");
    static inline const QString NicknamePrefix = QStringLiteral("MOVARI昵称：");

    struct Outlets {
        // The face is shown at a place, or hidden (faded out or closed).
        std::function<void(const QRect& place)> show;
        std::function<void()> hide;
        std::function<void(int alpha)> setAlpha;
        std::function<void()> changed;
        std::function<QPoint()> pointer;
        std::function<QRect(const QPoint& at)> screen;
        std::function<void(const QString& script)> runScript;
        // The console window comes forward ("showform1").
        std::function<void()> popUpConsole;
        // The flash stops and the tray shows the presence; the conversation panel is cleared.
        std::function<void()> stopFlash;
        std::function<void()> clearPanel;
        // The main window's alert count goes back to 1.
        std::function<void()> resetAlertCount;
    };

    TipWindow(TimerSource& timers, Outlets outlets);

    // Style 1: an event tip, or the WeChat tip for a WeChat picture.
    void openEvent(TipPicture picture, const QString& text);
    // Style 2: the reminder with the alert count and the agent's nickname.
    void openReminder(int count, const QString& nickname);
    void setCount(int count);
    void close();
    // The reminder's hover watch stops (it then no longer counts as up).
    void stopHoverWatch() { m_hoverWatch->stop(); }
    void click(Target target);

    bool isOpen() const { return m_open; }
    Face face() const { return m_face; }
    TipPicture picture() const { return m_picture; }
    QString text() const { return m_text; }
    int count() const { return m_count; }
    QString nickname() const { return m_nickname; }
    int alpha() const { return m_alpha; }
    // Shown on screen (not faded out of sight).
    bool onScreen() const { return m_onScreen; }
    QRect place() const { return m_place; }
    // The reminder is up: its blink or its hover watch runs.
    bool reminderUp() const { return m_blink->isActive() || m_hoverWatch->isActive(); }
    bool reminderBlinking() const { return m_blink->isActive(); }

    static QRect bottomRight(QSize size, const QRect& screen);

private:
    void fadeIn();
    void fadeStep();
    void blinkTick();
    void hoverTick();
    void applyAlpha();
    void closeAndRunClearSound();
    void bringConsoleAndClose();

    Outlets m_outlets;
    std::unique_ptr<ManagedTimer> m_fade;
    std::unique_ptr<ManagedTimer> m_life;
    std::unique_ptr<ManagedTimer> m_blink;
    std::unique_ptr<ManagedTimer> m_hoverWatch;
    bool m_open = false;
    bool m_onScreen = false;
    Face m_face = Face::Event;
    TipPicture m_picture = TipPicture::None;
    QString m_text;
    int m_count = 1;
    QString m_nickname;
    int m_alpha = 0;
    bool m_fadingIn = true;
    int m_blinkSign = 1;
    bool m_pointerInside = false;
    QRect m_place;
};

} // namespace movari
