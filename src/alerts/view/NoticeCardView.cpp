/*
 * Paints a fixed-size notice card from a NoticeCardContent copied in by showCard, which also
 * places the card at the bottom right of the screen under a given point. The same linkArea
 * rectangles are used to paint the links and to hit-test presses, so a change to one affects the
 * other. They are sized from the captions in the 14-pixel text font. A press is checked first
 * against the close area, then against the links, which go through the link handler; anywhere else
 * it starts a system move.
 */
#include "alerts/view/NoticeCardView.h"

#include "alerts/view/AlertWindowFlags.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace movari {

namespace {

// Tops of the four text lines; paintEvent draws each line with its baseline at its top plus 14, so
// the content holds at most four lines, one per entry.
constexpr std::array<int, 4> LineTops{70, 94, 117, 138};
const QColor LinkColour(0x1A, 0x5F, 0xB4);

} // namespace

NoticeCardView::NoticeCardView() : QWidget(nullptr) {
    makeAlertWindow(*this);
    setObjectName(QStringLiteral("noticeCard"));
    resize(CardSize);
}

QFont NoticeCardView::textFont() const {
    QFont f = font();
    f.setPixelSize(14);
    return f;
}

int NoticeCardView::textWidth(const QString& text) const {
    return QFontMetrics(textFont()).horizontalAdvance(text);
}

QRect NoticeCardView::linkArea(NoticeCard::Link link) const {
    const QFontMetrics fm(textFont());
    const QString caption = link == NoticeCard::Link::Left ? m_content.leftLink : m_content.rightLink;
    // Example: a caption 56 pixels wide gives w 60, so on the 305-wide card the right link spans x
    // 229 to 288.
    const int w = fm.horizontalAdvance(caption) + 4;
    return link == NoticeCard::Link::Left ? QRect(16, 172, w, 22) : QRect(width() - 16 - w, 172, w, 22);
}

void NoticeCardView::showCard(const NoticeCardContent& content, const QPoint& screenPoint) {
    m_content = content;
    QScreen* screen = QGuiApplication::screenAt(screenPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a 1024 × 768 area at the origin is used.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(QRect(
        QPoint(area.right() + 1 - CardSize.width() - RightMargin, area.bottom() + 1 - CardSize.height() - BottomMargin),
        CardSize));
    show();
    raise();
    update();
}

void NoticeCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, height());
    back.setColorAt(0, QColor(0xE8, 0xF1, 0xFB));
    // The stops at 0.18 and 0.181 make a hard edge: the top 18% of the card is a tinted band and
    // the rest is white.
    back.setColorAt(0.18, QColor(0xE8, 0xF1, 0xFB));
    back.setColorAt(0.181, Qt::white);
    back.setColorAt(1, Qt::white);
    p.setPen(QColor(0x9F, 0xB8, 0xD6));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

    QFont heading = font();
    heading.setPixelSize(13);
    p.setFont(heading);
    p.setPen(QColor(0x33, 0x44, 0x66));
    p.drawText(QRect(14, 6, width() - 60, 24), Qt::AlignLeft | Qt::AlignVCenter, m_content.heading);
    // Close cross.
    p.setPen(QPen(QColor(0x66, 0x66, 0x66), 1.5));
    const QRectF x = QRectF(closeArea()).adjusted(11, 9, -11, -9);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());

    // The title is bold the way the desktop draws a face that has no bold of its
    // own: the regular face struck twice, one pixel apart, each letter a pixel
    // wider. A bold face proper would be a second Chinese face in memory (about 2 MiB).
    QFont title = textFont();
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(title);
    p.setPen(Qt::black);
    const QRect titleArea(8, 36, width() - 16, 24);
    for (int shift : {0, 1})
        p.drawText(titleArea.translated(shift, 0), Qt::AlignHCenter | Qt::AlignVCenter, m_content.title);

    p.setFont(textFont());
    for (std::size_t i = 0; i < m_content.lines.size(); ++i)
        p.drawText(QPoint(i == 0 ? 23 : 17, LineTops[i] + 14), m_content.lines[i]);

    QFont link = textFont();
    link.setUnderline(true);
    p.setFont(link);
    p.setPen(LinkColour);
    p.drawText(linkArea(NoticeCard::Link::Left), Qt::AlignCenter, m_content.leftLink);
    p.drawText(linkArea(NoticeCard::Link::Right), Qt::AlignCenter, m_content.rightLink);
}

void NoticeCardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pt = event->position().toPoint();
    if (closeArea().contains(pt)) {
        hide();
        return;
    }
    for (NoticeCard::Link link : {NoticeCard::Link::Left, NoticeCard::Link::Right}) {
        if (linkArea(link).contains(pt)) {
            if (m_onLink)
                m_onLink(link);
            return;
        }
    }
    // Anywhere else the card is dragged.
    if (windowHandle())
        windowHandle()->startSystemMove();
}

} // namespace movari
