/*
 * Paints the login window's own parts with a QPainter. paintBox draws the framed or top-lined
 * boxes that Boxed widgets put under their content, and SignInButton draws its own face for three
 * states. The two proxy styles change only the password mask character and the combo box frame,
 * and pass every other request to the base style.
 */
#include "signin/view/LoginChrome.h"

#include <QLinearGradient>
#include <QStyleOptionComplex>

#include <algorithm>

namespace movari {

// A top-line box fills its whole rectangle square and strokes only its upper edge; any other box
// is a rounded rectangle. Antialiasing is on only when there is a radius, so square edges stay
// sharp.
void paintBox(QPainter& p, const QRect& area, const BoxLook& look) {
    p.setRenderHint(QPainter::Antialiasing, look.radius > 0);
    if (look.topLineOnly) {
        p.fillRect(area, look.fill);
        if (look.border.isValid()) {
            p.setPen(look.border);
            p.drawLine(area.topLeft(), area.topRight());
        }
        return;
    }
    // Half a pixel in, so that a one-pixel border falls on whole pixels.
    const QRectF box = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(look.border.isValid() ? QPen(look.border) : QPen(Qt::NoPen));
    p.setBrush(look.fill);
    p.drawRoundedRect(box, look.radius, look.radius);
}

// WA_Hover makes the button repaint when the pointer enters or leaves it, and the underMouse()
// face in paintEvent depends on that.
SignInButton::SignInButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAttribute(Qt::WA_Hover);
}

void SignInButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QBrush face;
    QColor border(0x2a, 0x66, 0xa2);
    // The disabled test comes first, so a disabled button never shows the hover face, even with
    // the pointer over it.
    if (!isEnabled()) {
        face = QColor(0x9b, 0xb9, 0xd8);
        border = QColor(0x8a, 0xa8, 0xc8);
    } else if (underMouse()) {
        face = QColor(0x4a, 0x93, 0xd8);
    } else {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, QColor(0x4a, 0x93, 0xd8));
        gradient.setColorAt(1, QColor(0x2f, 0x74, 0xb8));
        face = gradient;
    }
    p.setPen(border);
    p.setBrush(face);
    p.drawRoundedRect(box, 4, 4);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

int AsteriskPasswordStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                     QStyleHintReturn* returnData) const {
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void BareComboStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const {
    // Only the combo box control is replaced, and its frame and edit field are never drawn, so the
    // painted frame behind the box shows through.
    if (control != CC_ComboBox) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOption arrow(*option);
    arrow.rect = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
    // A small arrow in the middle of the button area, as on a flat box.
    const int side = std::min(arrow.rect.width(), arrow.rect.height()) / 2;
    // For an arrow area 20 by 30 pixels, side is 10, and a 10 by 10 square is centred in that
    // area.
    arrow.rect = QRect(arrow.rect.center() - QPoint(side / 2, side / 2), QSize(side, side));
    drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace movari
