/*
 * Draws a looping sign-in picture: the constructor starts a 40 ms timer that advances a frame
 * counter and repaints, and paintEvent derives every moving part from that counter, so the picture
 * plays from creation.
 */
#include "signin/view/SignInAnimation.h"

#include <QPainter>
#include <QtMath>

namespace movari {

SignInAnimation::SignInAnimation(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("signinAnimation"));
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The counter wraps at 3600, a multiple of 50, so the 50-frame dot cycle carries on
        // without a jump.
        m_frame = (m_frame + 1) % 3600;
        update();
    });
    m_timer.start();
}

void SignInAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(0xf7, 0xfb, 0xff));
    bg.setColorAt(1, QColor(0xe4, 0xef, 0xfa));
    p.fillRect(rect(), bg);

    // Two nodes (agent and service) joined by a line along which pulses travel.
    const qreal cy = height() * 0.5;
    const QPointF left(width() * 0.2, cy), right(width() * 0.8, cy);
    p.setPen(QPen(QColor(0xb5, 0xcd, 0xe8), 2));
    p.drawLine(left, right);
    // The dot phase repeats every 50 frames (2 s at 40 ms); frame 75 gives t = 0.5.
    const qreal t = (m_frame % 50) / 50.0;
    for (int i = 0; i < 3; ++i) {
        // The three dots sit a third of the line apart; at t = 0.5 they are at 0.5, 0.833 and
        // 0.167, and fmod wraps a dot past the right node back to the left.
        const qreal u = std::fmod(t + i / 3.0, 1.0);
        const QPointF at = left + (right - left) * u;
        QColor c(0x2f, 0x80, 0xd1);
        // Each dot is faintest (0.35) at the nodes and fully opaque midway.
        c.setAlphaF(0.35 + 0.65 * qSin(u * M_PI));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(at, 3.5, 3.5);
    }
    auto node = [&p](QPointF c, qreal r, QColor color) {
        p.setPen(QPen(color.darker(115), 1.5));
        p.setBrush(color);
        p.drawEllipse(c, r, r);
    };
    const qreal pulse = 1.0 + 0.12 * qSin(m_frame * 0.2);
    node(left, 11 * pulse, QColor(0x4a, 0x93, 0xd8));
    node(right, 11, QColor(0x3c, 0xb3, 0x71));
    p.setPen(QColor(0x3a, 0x5a, 0x7c));
    p.drawText(QRectF(0, cy + 14, width(), height() - cy - 14), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("正在登录…"));
}

} // namespace movari
