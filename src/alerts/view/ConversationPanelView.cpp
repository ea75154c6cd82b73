/*
 * Draws the rows of a ConversationPanel it does not own, and maps the pointer back to row indices.
 * Row index 0 is the oldest and is painted lowest, so paintEvent and rowAt both convert between
 * band position and index with n - 1 - v. Mouse moves keep m_hovered (a row index, -1, or Footer)
 * for the hover colour. A left press sends a row to the panel's click, or the footer to ignoreAll.
 * With no panel set, the widget paints plain white and ignores presses.
 */
#include "alerts/view/ConversationPanelView.h"

#include "alerts/view/AlertWindowFlags.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace movari {

namespace {

const QColor HoverColour(0xC6, 0xE0, 0xF1);
const QColor LineColour(0xD8, 0xD8, 0xD8);
const QColor GreyText(0x80, 0x80, 0x80);
const QColor CountColour(0xE0, 0x30, 0x30);

// The source icon: a round badge, blue person for a visitor, green speech
// bubbles for a WeChat follower, grey person for any other source.
void paintSourceIcon(QPainter& p, const QRect& box, int source) {
    const QColor fill = source == 3 ? QColor(0x2B, 0xA2, 0x45) : source == 1 ? QColor(0x2D, 0x7D, 0xD2) : QColor(0x90, 0x90, 0x90);
    // The badge leaves 6 pixels on each side of the shorter edge of the box.
    const int d = std::min(box.width(), box.height()) - 12;
    const QRectF badge(box.center().x() - d / 2.0, box.center().y() - d / 2.0, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(badge);
    p.setBrush(Qt::white);
    if (source == 3) {
        p.drawEllipse(QRectF(badge.left() + d * 0.18, badge.top() + d * 0.25, d * 0.42, d * 0.34));
        p.drawEllipse(QRectF(badge.left() + d * 0.42, badge.top() + d * 0.42, d * 0.40, d * 0.32));
    } else {
        p.drawEllipse(QRectF(badge.center().x() - d * 0.14, badge.top() + d * 0.2, d * 0.28, d * 0.28));
        QPainterPath body;
        body.addRoundedRect(QRectF(badge.center().x() - d * 0.26, badge.top() + d * 0.52, d * 0.52, d * 0.26), d * 0.12,
                            d * 0.12);
        p.drawPath(body);
    }
}

} // namespace

ConversationPanelView::ConversationPanelView(ConversationPanel* panel) : QWidget(nullptr), m_panel(panel) {
    makeAlertWindow(*this);
    setObjectName(QStringLiteral("conversationPanel"));
    setMouseTracking(true);
    // paintEvent fills the whole rect with white first, so Qt need not clear the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(ConversationPanel::Width, ConversationPanel::OneRowHeight);
}

void ConversationPanelView::showAt(const QRect& place) {
    setGeometry(place);
    show();
    raise();
    update();
}

int ConversationPanelView::rowAt(const QPoint& pt) const {
    if (!m_panel || !rect().contains(pt))
        return -1;
    const int n = int(m_panel->rows().size());
    const int rowsHeight = n * ConversationPanel::RowStep;
    // Everything below the last row band counts as the footer, the footer area included; with no
    // rows, the whole widget does.
    if (pt.y() >= rowsHeight)
        return Footer;
    // Example with 3 rows: a point in the top band gives fromTop 0 and index 2, the newest row;
    // the bottom band gives index 0.
    const int fromTop = pt.y() / ConversationPanel::RowStep;
    return n - 1 - fromTop;
}

void ConversationPanelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    if (!m_panel)
        return;
    const auto& rows = m_panel->rows();
    const int n = int(rows.size());
    const int step = ConversationPanel::RowStep;
    const int iconWidth = 60;
    QFont nameFont = font();
    nameFont.setPixelSize(13);
    QFont smallFont = font();
    smallFont.setPixelSize(11);
    for (int v = 0; v < n; ++v) {
        const int index = n - 1 - v;
        const ConversationRow& row = rows[std::size_t(index)];
        const QRect band(0, v * step, width(), step);
        if (index == m_hovered)
            p.fillRect(band.adjusted(iconWidth + 1, 0, 0, 0), HoverColour);
        paintSourceIcon(p, QRect(band.left(), band.top(), iconWidth, step), row.source);
        p.setPen(Qt::black);
        p.setFont(nameFont);
        // Each band splits in two halves, with the name line above and the grey content line
        // below. The 40 pixels on the right stay free for the count badge.
        const QRect textArea(iconWidth + 4, band.top() + 4, width() - iconWidth - 40, step / 2 - 2);
        p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(ConversationPanel::nameLine(row), Qt::ElideRight, textArea.width()));
        p.setPen(GreyText);
        p.setFont(smallFont);
        p.drawText(textArea.translated(0, step / 2 - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   ConversationPanel::contentLine(row));
        // The unread count, white on red.
        const QRect countBox(width() - 32, band.top() + (step - 18) / 2, 24, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(CountColour);
        p.drawRoundedRect(countBox, 9, 9);
        p.setPen(Qt::white);
        // The count text is trimmed so the number centres in the 24 × 18 badge.
        p.drawText(countBox, Qt::AlignCenter, ConversationPanel::countText(row.count).trimmed());
        p.setPen(LineColour);
        p.drawLine(QPoint(iconWidth, band.bottom()), QPoint(width(), band.bottom()));
    }
    p.setPen(LineColour);
    // Vertical divider between the icon column and the text, running down to the end of the rows.
    p.drawLine(QPoint(iconWidth, 0), QPoint(iconWidth, n * step));
    // The frame is an outline only: the badges' red brush must not fill it.
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The footer takes whatever height is left below the rows.
    const QRect footer(8, n * step, width() - 16, height() - n * step);
    p.setFont(nameFont);
    p.setPen(m_hovered == Footer ? QColor(0x2D, 0x7D, 0xD2) : Qt::black);
    p.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, ConversationPanel::IgnoreAllCaption);
}

void ConversationPanelView::mouseMoveEvent(QMouseEvent* event) {
    const int at = rowAt(event->position().toPoint());
    if (at != m_hovered) {
        m_hovered = at;
        update();
    }
}

void ConversationPanelView::leaveEvent(QEvent*) {
    m_hovered = -1;
    update();
}

void ConversationPanelView::mousePressEvent(QMouseEvent* event) {
    if (!m_panel || event->button() != Qt::LeftButton)
        return;
    const int at = rowAt(event->position().toPoint());
    // Hover is cleared so the next mouse move recomputes it against the rows as they stand after
    // the click.
    m_hovered = -1;
    if (at == Footer)
        m_panel->ignoreAll();
    else if (at >= 0)
        m_panel->click(at);
}

} // namespace movari
