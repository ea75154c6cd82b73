/*
 * Drives the bottom-right tip window through four timers: a 1 ms fade step, the event tip's 7 s
 * life, the reminder's 6 s blink and a 50 ms hover watch. Each open first closes the previous
 * face, picks a place on the screen under the pointer and fades in from alpha 0. The life and
 * blink timers only start fades; fadeStep alone moves the alpha and hides the view once it reaches
 * 0. The view is reached only through TipSurroundings, and clicks end in the page's clear-sound
 * script and a close.
 */
#include "alerts/TipWindow.h"

#include "alerts/PageText.h"

namespace movari {

TipWindow::TipWindow(TimerSource& timers, TipSurroundings& surroundings)
    : m_out(surroundings), m_fade(timers.createTimer(FadeStepMs, false)), m_life(timers.createTimer(EventLifeMs, true)),
      m_blink(timers.createTimer(BlinkMs, false)), m_hoverWatch(timers.createTimer(HoverWatchMs, false)) {
    m_fade->onTimeout = [this] { fadeStep(); };
    // When the event tip's life ends it fades out and, at alpha 0, is hidden.
    m_life->onTimeout = [this] {
        m_fadingIn = false;
        m_fade->start();
    };
    m_blink->onTimeout = [this] { blinkTick(); };
    m_hoverWatch->onTimeout = [this] { hoverTick(); };
}

QRect TipWindow::bottomRight(QSize size, const QRect& screen) {
    // QRect::right and bottom return the last pixel, hence the +1. On a 1920×1080 screen an event
    // tip (207×54) lands at x 1705, y 991.
    return QRect(
        QPoint(screen.right() + 1 - size.width() - RightMargin, screen.bottom() + 1 - size.height() - BottomMargin),
        size);
}

void TipWindow::openEvent(TipPicture picture, const QString& text) {
    close();
    m_open = true;
    m_face = picture == TipPicture::WeChat ? Face::WeChat : Face::Event;
    m_picture = picture;
    m_text = text;
    fadeIn();
    m_life->start();
}

void TipWindow::openReminder(int count, const QString& nickname) {
    close();
    m_open = true;
    m_face = Face::Reminder;
    m_picture = TipPicture::None;
    m_text = ReminderText;
    m_count = count;
    m_nickname = NicknamePrefix + pagetext::clean(nickname);
    m_blinkSign = 1;
    m_pointerInside = false;
    m_hoverWatch->start();
    m_blink->start();
    fadeIn();
}

void TipWindow::setCount(int count) {
    m_count = count;
    m_out.tipChanged();
}

void TipWindow::close() {
    m_fade->stop();
    m_life->stop();
    m_blink->stop();
    m_hoverWatch->stop();
    const bool wasOpen = m_open;
    m_open = false;
    m_onScreen = false;
    m_alpha = 0;
    if (wasOpen)
        m_out.hideTipView();
}

void TipWindow::fadeIn() {
    const QPoint at = m_out.pointer();
    const QRect screen = m_out.screenAt(at);
    m_place = bottomRight(m_face == Face::Reminder ? ReminderSize : EventSize, screen);
    m_alpha = 0;
    m_fadingIn = true;
    applyAlpha();
    // The view is shown only when it is not already on screen; a blink that reopens it while
    // visible only restarts the fade.
    if (!m_onScreen) {
        m_onScreen = true;
        m_out.showTipAt(m_place);
    }
    m_fade->start();
}

void TipWindow::fadeStep() {
    if (m_fadingIn) {
        m_alpha += AlphaStep;
        // At 4 per step, 0 rises to 256 after 64 steps and is clamped to 255. Fading out from 255
        // passes 3 and then -1, which becomes 0.
        if (m_alpha > 254) {
            m_alpha = 255;
            m_fade->stop();
        }
    } else {
        m_alpha -= AlphaStep;
        if (m_alpha <= 0) {
            // Faded out: out of sight until the next blink brings it back.
            m_alpha = 0;
            m_fade->stop();
            m_onScreen = false;
            m_out.hideTipView();
            return;
        }
    }
    applyAlpha();
}

void TipWindow::applyAlpha() {
    m_out.setTipAlpha(m_alpha);
}

void TipWindow::blinkTick() {
    if (m_blinkSign >= 1) {
        if (!m_onScreen) {
            fadeIn();
        } else {
            m_fadingIn = true;
            m_fade->start();
        }
    } else {
        m_fadingIn = false;
        m_fade->start();
    }
    m_blinkSign = m_blinkSign >= 1 ? -1 : 1;
}

void TipWindow::hoverTick() {
    const QPoint p = m_out.pointer();
    // Strict comparisons leave the border pixels outside, and a faded-out tip never counts as
    // pointed at.
    const bool inside = m_onScreen && p.x() > m_place.left() && p.x() < m_place.right() && p.y() > m_place.top() &&
                        p.y() < m_place.bottom();
    if (inside) {
        // Pointed at: fully shown, no blinking.
        m_pointerInside = true;
        m_alpha = 255;
        m_blink->stop();
        m_fade->stop();
        applyAlpha();
    } else if (m_pointerInside) {
        m_pointerInside = false;
        // On leaving, the next blink tick fades out; the blink restarts only when no event life
        // timer is running.
        m_blinkSign = -1;
        m_alpha = 255;
        applyAlpha();
        if (!m_life->isActive())
            m_blink->start();
    }
}

void TipWindow::closeAndRunClearSound() {
    m_out.runScript(AlertCenter::ClearSoundScript);
    close();
}

void TipWindow::bringConsoleAndClose() {
    m_out.popUpConsole();
    closeAndRunClearSound();
}

void TipWindow::click(Target target) {
    switch (target) {
    // Only the body click also clears the conversation panel and stops the flash.
    case Target::Body:
        m_out.clearPanel();
        m_out.stopFlash();
        m_hoverWatch->stop();
        bringConsoleAndClose();
        break;
    case Target::NicknameOrCounter:
        bringConsoleAndClose();
        break;
    case Target::ReminderClose:
        m_out.resetAlertCount();
        closeAndRunClearSound();
        break;
    case Target::EventClose:
    case Target::WeChatClose:
    case Target::WeChatOpen:
        closeAndRunClearSound();
        break;
    }
}

} // namespace movari
