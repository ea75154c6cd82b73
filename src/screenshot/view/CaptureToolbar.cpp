/*
 * Builds the capture toolbar's row of icon buttons from one table. Order sets the left-to-right
 * places and gaps, Buttons gives each Action its tooltip and object name, and iconFor draws each
 * icon in code. Every click emits triggered with the button's Action, and button() finds a button
 * again by that Action. The widget paints its own background and border.
 */
#include "screenshot/view/CaptureToolbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace movari {

namespace {
// One toolbar button's Action, tooltip and object name.
struct ButtonInfo {
    CaptureToolbar::Action action;
    const char* tip; // the button's tooltip, also the tool's caption
    const char* name;
};
// Indexed by Action.
const ButtonInfo Buttons[9] = {
    {CaptureToolbar::Action::Undo, "撤销", "undoButton"},
    {CaptureToolbar::Action::Send, "复制退出", "sendButton"},
    {CaptureToolbar::Action::Save, "保存", "saveButton"},
    {CaptureToolbar::Action::Exit, "退出截屏", "exitButton"},
    {CaptureToolbar::Action::Arrow, "添加箭头", "arrowButton"},
    {CaptureToolbar::Action::Text, "添加文字", "textButton"},
    {CaptureToolbar::Action::Ellipse, "添加椭圆", "ellipseButton"},
    {CaptureToolbar::Action::Rectangle, "添加矩形", "rectangleButton"},
    {CaptureToolbar::Action::Redo, "重做", "redoButton"},
};
// Left to right, -1 a separator.
const int Order[] = {7, 6, 5, 4, -1, 0, 8, 2, -1, 3, 1};
// Icons are 16 logical pixels square; the painter coordinates below are in this unit.
constexpr int IconSize = 16;

// A curved arrow for undo (pointing left) and redo (mirrored).
void drawTurn(QPainter& p, bool redo) {
    if (redo) {
        // Translating and then scaling maps x to 16 - x, so the undo arrow's (4,7) becomes (12,7).
        p.translate(IconSize, 0);
        p.scale(-1, 1);
    }
    QPainterPath curve;
    curve.moveTo(4, 7);
    curve.cubicTo(8, 2.5, 14, 4, 13, 10);
    curve.lineTo(11.5, 13);
    p.drawPath(curve);
    p.drawPolyline(QPolygonF{{QPointF(3.5, 3), QPointF(3.5, 7.5), QPointF(8, 7.5)}});
}

// The button's picture, drawn at twice its size so that it stays sharp at 2x.
QIcon iconFor(CaptureToolbar::Action action) {
    QPixmap pixmap(IconSize * 2, IconSize * 2);
    // With a device pixel ratio of 2, the 32-pixel pixmap takes 16-unit coordinates and reports a
    // 16-pixel size to the icon.
    pixmap.setDevicePixelRatio(2);
    // Transparent, so the toolbar's background and the hover box show around the glyph.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(CaptureToolbar::Glyph, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    using A = CaptureToolbar::Action;
    switch (action) {
    case A::Undo:
        drawTurn(p, false);
        break;
    case A::Redo:
        drawTurn(p, true);
        break;
    case A::Send:
        // Send and Exit set their own colour and a heavier pen; every other icon keeps the Glyph
        // pen.
        p.setPen(QPen(QColor(0x1B, 0x7A, 0x2E), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{{QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}});
        break;
    case A::Save:
        p.drawLine(QPointF(8, 2), QPointF(8, 10));
        p.drawPolyline(QPolygonF{{QPointF(4.5, 6.5), QPointF(8, 10), QPointF(11.5, 6.5)}});
        p.drawPolyline(QPolygonF{{QPointF(2.5, 10), QPointF(2.5, 13.5), QPointF(13.5, 13.5), QPointF(13.5, 10)}});
        break;
    case A::Exit:
        p.setPen(QPen(QColor(0xC0, 0x1C, 0x1C), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case A::Arrow:
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
        p.drawPolyline(QPolygonF{{QPointF(7, 3), QPointF(13, 3), QPointF(13, 9)}});
        break;
    case A::Text: {
        QFont font = p.font();
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        // The letter is centred in the 16-unit square.
        p.drawText(QRectF(0, 0, IconSize, IconSize), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case A::Ellipse:
        p.drawEllipse(QRectF(2, 4, 12, 8));
        break;
    case A::Rectangle:
        p.drawRect(QRectF(2.5, 4.5, 11, 7));
        break;
    }
    return QIcon(pixmap);
}
} // namespace

CaptureToolbar::CaptureToolbar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("captureToolbar"));
    // The highlight box shows behind the button under the pointer only.
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 1px; background: transparent; }"
                                 "QToolButton:hover { background: #94D9FF; border: 1px solid #248FFB; }"));
    setCursor(Qt::ArrowCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(3);
    // Order names each index 0 to 8 once, so every m_buttons entry gets a button: rectangle,
    // ellipse, text and arrow, then undo, redo and save, then exit and send.
    for (int index : Order) {
        if (index < 0) {
            // Each -1 in Order becomes an 8-pixel gap between groups.
            layout->addSpacing(8);
            continue;
        }
        const ButtonInfo& info = Buttons[index];
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setToolTip(QString::fromUtf8(info.tip));
        button->setIcon(iconFor(info.action));
        button->setIconSize(QSize(IconSize, IconSize));
        button->setFixedSize(20, 20);
        // The Action is captured by value, so each lambda emits its own button's Action.
        const Action action = info.action;
        connect(button, &QToolButton::clicked, this, [this, action] { Q_EMIT triggered(action); });
        // Stored by table index, which button() reaches by casting the Action.
        m_buttons[index] = button;
        layout->addWidget(button);
    }
    // 3620 x 390 twips at 96 dots per inch.
    setFixedSize(241, 26);
}

void CaptureToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Background);
    p.setPen(Border);
    p.setBrush(Qt::NoBrush);
    // With a 1-pixel pen, drawRect covers one pixel past the rectangle, so shrinking it by one
    // keeps the right and bottom border inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QToolButton* CaptureToolbar::button(Action action) const {
    // The cast relies on each Action's value being its index in Buttons.
    return m_buttons[static_cast<int>(action)];
}

} // namespace movari
