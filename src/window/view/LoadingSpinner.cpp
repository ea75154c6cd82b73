#include "window/view/LoadingSpinner.h"

#include <QPainter>
#include <QtMath>

namespace movari {

LoadingSpinner::LoadingSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingSpinner"));
    m_timer.setInterval(FrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % Dots;
        update();
    });
}

void LoadingSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void LoadingSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

void LoadingSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The ring fits the height; the picture's area is wide and low.
    const qreal radius = qMax(4.0, height() / 2.0 - 2.0);
    const qreal dot = qMax(1.5, radius / 5.0);
    const QPointF centre(width() / 2.0, height() / 2.0);
    for (int i = 0; i < Dots; ++i) {
        // The dot at the current frame is darkest; the ones behind it fade.
        const int age = (m_frame - i + Dots) % Dots;
        QColor colour(0x2b, 0x7c, 0xd3);
        colour.setAlphaF(1.0 - age / qreal(Dots) * 0.85);
        painter.setBrush(colour);
        const qreal angle = 2 * M_PI * i / Dots - M_PI / 2;
        painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * (radius - dot), dot, dot);
    }
}

} // namespace movari
