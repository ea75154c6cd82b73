/*
 * Draws a TipWindow it does not own in one of its faces, and turns presses into TipWindow targets.
 * The reminder face shows a message badge with a red counter, the nickname and the text; its close
 * cross appears only while the pointer is over the close area. The event and WeChat faces share
 * one layout: a kind badge, elided text and a cross at the right. targetAt holds the hit areas,
 * and mousePressEvent passes the result to the tip's click. mouseMoveEvent and leaveEvent keep
 * m_overClose for the hover cross.
 */
#include "alerts/view/TipWindowView.h"

#include "alerts/view/AlertWindowFlags.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace movari {

namespace {

// The event picture: a round badge with a sign for the kind of event.
void paintEventBadge(QPainter& p, const QRectF& box, TipPicture picture) {
    // Blue stays for NewMessage and None; only Visitor, Call and WeChat change the fill.
    QColor fill(0x2D, 0x7D, 0xD2);
    if (picture == TipPicture::Visitor)
        fill = QColor(0xF0, 0x8C, 0x00);
    else if (picture == TipPicture::Call)
        fill = QColor(0xD8, 0x3B, 0x3B);
    else if (picture == TipPicture::WeChat)
        fill = QColor(0x2B, 0xA2, 0x45);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(box);
    p.setBrush(Qt::white);
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    switch (picture) {
    case TipPicture::NewMessage: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(c.x() - r * 0.55, c.y() - r * 0.4, r * 1.1, r * 0.7), r * 0.15, r * 0.15);
        bubble.moveTo(c.x() - r * 0.2, c.y() + r * 0.3);
        bubble.lineTo(c.x() - r * 0.35, c.y() + r * 0.55);
        bubble.lineTo(c.x() + r * 0.05, c.y() + r * 0.3);
        p.drawPath(bubble);
        break;
    }
    case TipPicture::Visitor:
        p.drawEllipse(QRectF(c.x() - r * 0.2, c.y() - r * 0.55, r * 0.4, r * 0.4));
        p.drawRoundedRect(QRectF(c.x() - r * 0.4, c.y() - r * 0.05, r * 0.8, r * 0.5), r * 0.2, r * 0.2);
        break;
    case TipPicture::Call:
        // The handset is drawn as a thick, round-capped arc rather than a filled shape.
        p.setPen(QPen(Qt::white, r * 0.22, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: a 140-degree arc starting at 200 degrees.
        p.drawArc(QRectF(c.x() - r * 0.5, c.y() - r * 0.5, r, r), 200 * 16, 140 * 16);
        break;
    case TipPicture::WeChat:
        p.drawEllipse(QRectF(c.x() - r * 0.6, c.y() - r * 0.45, r * 0.8, r * 0.6));
        p.drawEllipse(QRectF(c.x() - r * 0.1, c.y() - r * 0.1, r * 0.7, r * 0.5));
        break;
    case TipPicture::None:
        p.drawEllipse(QRectF(c.x() - r * 0.12, c.y() - r * 0.12, r * 0.24, r * 0.24));
        break;
    }
}

} // namespace

TipWindowView::TipWindowView(TipWindow* tip) : QWidget(nullptr), m_tip(tip) {
    makeAlertWindow(*this);
    setObjectName(QStringLiteral("tipWindow"));
    setMouseTracking(true);
    resize(TipWindow::EventSize);
}

void TipWindowView::showAt(const QRect& place) {
    setGeometry(place);
    show();
    raise();
    update();
}

TipWindow::Target TipWindowView::targetAt(const QPoint& pt) const {
    // With no tip, every point is body.
    if (!m_tip)
        return TipWindow::Target::Body;
    switch (m_tip->face()) {
    case TipWindow::Face::Reminder:
        if (reminderCloseArea().contains(pt))
            return TipWindow::Target::ReminderClose;
        // Once the close area is ruled out, the top 24-pixel strip is the nickname and counter
        // line.
        if (pt.y() < 24)
            return TipWindow::Target::NicknameOrCounter;
        return TipWindow::Target::Body;
    case TipWindow::Face::Event:
        // The rightmost 40 pixels close an event or WeChat face; on WeChat the rest of the window
        // opens it.
        return pt.x() >= width() - 40 ? TipWindow::Target::EventClose : TipWindow::Target::Body;
    case TipWindow::Face::WeChat:
        return pt.x() >= width() - 40 ? TipWindow::Target::WeChatClose : TipWindow::Target::WeChatOpen;
    }
    return TipWindow::Target::Body;
}

void TipWindowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel frame falls on whole pixels with antialiasing on.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QColor(0xB0, 0xC4, 0xDE));
    p.setBrush(QColor(0xF4, 0xF8, 0xFD));
    p.drawRect(frame);
    if (!m_tip)
        return;
    QFont f = font();
    f.setPixelSize(13);
    p.setFont(f);
    if (m_tip->face() == TipWindow::Face::Reminder) {
        paintEventBadge(p, QRectF(10, 14, 40, 40), TipPicture::NewMessage);
        // The counter on the badge, white on red.
        const QRectF counter(36, 8, 22, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x30, 0x30));
        p.drawRoundedRect(counter, 8, 8);
        p.setPen(Qt::white);
        QFont small = f;
        small.setPixelSize(10);
        p.setFont(small);
        p.drawText(counter, Qt::AlignCenter, QString::number(m_tip->count()));
        p.setFont(f);
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.drawText(QRect(66, 4, width() - 100, 20), Qt::AlignLeft | Qt::AlignVCenter, m_tip->nickname());
        p.setPen(Qt::black);
        p.drawText(QRect(66, 30, width() - 70, 30), Qt::AlignLeft | Qt::AlignVCenter, m_tip->text());
        // The reminder's cross appears only on hover; the other faces always draw theirs.
        if (m_overClose) {
            p.setPen(QPen(QColor(0x66, 0x66, 0x66), 1.5));
            const QRectF x = QRectF(reminderCloseArea()).adjusted(12, 7, -12, -9);
            p.drawLine(x.topLeft(), x.bottomRight());
            p.drawLine(x.topRight(), x.bottomLeft());
        }
        return;
    }
    // The badge is a square of height minus 16. The text starts at x = height and leaves 36 pixels
    // on the right for the cross centred 18 pixels from the edge.
    paintEventBadge(p, QRectF(8, 8, height() - 16, height() - 16), m_tip->picture());
    p.setPen(Qt::black);
    p.drawText(QRect(height(), 0, width() - height() - 36, height()), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m_tip->text(), Qt::ElideRight, width() - height() - 36));
    p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1.5));
    const QPointF c(width() - 18, height() / 2.0);
    p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
    p.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
}

void TipWindowView::mousePressEvent(QMouseEvent* event) {
    if (m_tip && event->button() == Qt::LeftButton)
        m_tip->click(targetAt(event->position().toPoint()));
}

void TipWindowView::mouseMoveEvent(QMouseEvent* event) {
    // Only the reminder face has a hover state, and update() runs only when that state changes.
    const bool over = m_tip && m_tip->face() == TipWindow::Face::Reminder &&
                      reminderCloseArea().contains(event->position().toPoint());
    if (over != m_overClose) {
        m_overClose = over;
        update();
    }
}

void TipWindowView::leaveEvent(QEvent*) {
    m_overClose = false;
    update();
}

} // namespace movari
