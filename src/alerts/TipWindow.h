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

// What the tip window asks of the rest of the client: its widget, the
// pointer and screens, the page, the console window, the flash and the panel.
class TipSurroundings {
public:
    virtual ~TipSurroundings() = default;

    // The tip window is shown at a place, or hidden (faded out or closed); its opacity; a repaint.
    virtual void showTipAt(const QRect& place) = 0;
    virtual void hideTipView() = 0;
    virtual void setTipAlpha(int alpha) = 0;
    virtual void tipChanged() = 0;
    // Where the pointer is, and the full area of the screen holding a point.
    virtual QPoint pointer() = 0;
    virtual QRect screenAt(const QPoint& at) = 0;
    virtual void runScript(const QString& script) = 0;
    // The console window comes forward ("showform1").
    virtual void popUpConsole() = 0;
    // The flash stops and the tray shows the presence; the conversation panel is cleared.
    virtual void stopFlash() = 0;
    virtual void clearPanel() = 0;
    // The main window's alert count goes back to 1.
    virtual void resetAlertCount() = 0;
};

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

    TipWindow(TimerSource& timers, TipSurroundings& surroundings);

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

    TipSurroundings& m_out;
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
