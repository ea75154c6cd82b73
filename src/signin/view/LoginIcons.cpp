/*
 * Paints the login window's small icons at run time rather than loading image files. Every icon
 * goes through paintedIcon, which hands a drawing function a logical square of the requested size
 * on a pixmap with twice as many pixels each way. The presence icon's look is picked from its
 * ynoline string and the mode icon's look from its number.
 */
#include "signin/view/LoginIcons.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace movari::LoginIcons {

namespace {

// The blue of the mode icon's outline and title bar.
const QColor Brand(0x2f, 0x74, 0xb8);

// An icon painted at twice its size so it stays crisp on 2x displays.
QIcon paintedIcon(int size, const std::function<void(QPainter&, QRectF)>& draw) {
    // Size 16 gives a 32 by 32 pixmap; with the device pixel ratio set to 2, the drawing code
    // still works in a 16 by 16 rectangle.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, QRectF(0, 0, size, size));
    return QIcon(pixmap);
}

} // namespace

// "0" gives a hollow grey ring, "2" an orange dot with clock hands, and any other value, "1"
// included, a green dot with a tick. The dot is inset 18% on each side, so at size 16 it is about
// 10.2 pixels across.
QIcon presenceIcon(int size, const QString& ynoline) {
    return paintedIcon(size, [ynoline](QPainter& p, QRectF r) {
        const QRectF dot = r.adjusted(r.width() * 0.18, r.height() * 0.18, -r.width() * 0.18, -r.height() * 0.18);
        if (ynoline == QLatin1String("0")) { // invisible: a hollow grey ring
            p.setPen(QPen(QColor(0x8a, 0x95, 0xa1), r.width() * 0.12));
            p.setBrush(Qt::white);
            p.drawEllipse(dot);
            return;
        }
        const QColor fill = ynoline == QLatin1String("2") ? QColor(0xf5, 0xa6, 0x23) : QColor(0x3c, 0xb3, 0x71);
        p.setPen(QPen(fill.darker(125), 1));
        p.setBrush(fill);
        p.drawEllipse(dot);
        p.setPen(QPen(Qt::white, r.width() * 0.09, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = dot.center();
        if (ynoline == QLatin1String("2")) { // away: clock hands
            p.drawLine(c, c + QPointF(0, -dot.height() * 0.28));
            p.drawLine(c, c + QPointF(dot.width() * 0.22, 0));
        } else { // online: a tick
            p.drawLine(c + QPointF(-dot.width() * 0.22, 0), c + QPointF(-dot.width() * 0.05, dot.height() * 0.18));
            p.drawLine(c + QPointF(-dot.width() * 0.05, dot.height() * 0.18),
                       c + QPointF(dot.width() * 0.25, -dot.height() * 0.18));
        }
    });
}

QIcon gearIcon(int size) {
    return paintedIcon(size, [](QPainter& p, QRectF r) {
        const QPointF c = r.center();
        const qreal outer = r.width() * 0.45, inner = r.width() * 0.32;
        QPainterPath path;
        // The sixteen points are 22.5 degrees apart. Even points lie on the outer radius and odd
        // points on the inner one, which gives eight teeth; at size 20 the radii are 9 and 6.4.
        for (int i = 0; i < 16; ++i) {
            const qreal a = i * M_PI / 8.0;
            const qreal rad = (i % 2 == 0) ? outer : inner;
            const QPointF pt = c + QPointF(std::cos(a) * rad, std::sin(a) * rad);
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        path.closeSubpath();
        // Under the odd-even rule, the added circle (radius 14% of the width) is cut out of the
        // gear as a hole rather than filled.
        path.addEllipse(c, r.width() * 0.14, r.width() * 0.14);
        path.setFillRule(Qt::OddEvenFill);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5b, 0x6f, 0x85));
        p.drawPath(path);
    });
}

QIcon modeIcon(int size, int mode) {
    return paintedIcon(size, [mode](QPainter& p, QRectF r) {
        const QRectF box = r.adjusted(r.width() * 0.1, r.height() * 0.15, -r.width() * 0.1, -r.height() * 0.15);
        p.setPen(QPen(Brand, 1.2));
        p.setBrush(QColor(0xe8, 0xf1, 0xfb));
        p.drawRoundedRect(box, 1.5, 1.5);
        // The top 22% of the box is filled solid as a title bar. For any mode other than 2, the
        // icon ends here.
        p.fillRect(QRectF(box.left(), box.top(), box.width(), box.height() * 0.22), Brand);
        if (mode == 2) { // workbench: columns of panels
            p.setPen(QPen(Brand, 1));
            const qreal y = box.top() + box.height() * 0.3;
            // Lines at one third and two thirds of the width, running from 30% of the box height
            // down to its bottom, split the body into three columns.
            p.drawLine(QPointF(box.left() + box.width() / 3, y), QPointF(box.left() + box.width() / 3, box.bottom()));
            p.drawLine(QPointF(box.left() + box.width() * 2 / 3, y),
                       QPointF(box.left() + box.width() * 2 / 3, box.bottom()));
        }
    });
}

QIcon keyboardIcon(int size) {
    return paintedIcon(size, [](QPainter& p, QRectF r) {
        const QRectF body = r.adjusted(1, r.height() * 0.22, -1, -r.height() * 0.22);
        p.setPen(QPen(QColor(0x5b, 0x6f, 0x85), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(body, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5b, 0x6f, 0x85));
        // k is a seventh of the body width. Two rows of five keys are centred on k, 2k and so on
        // up to 5k, each key 0.6k wide, and the space bar runs from 1.7k to 5.3k.
        const qreal k = body.width() / 7;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 5; ++col)
                p.drawRect(QRectF(body.left() + k * (col + 1) - k * 0.3,
                                  body.top() + body.height() * (0.25 + 0.3 * row), k * 0.6, body.height() * 0.18));
        p.drawRect(QRectF(body.left() + k * 1.7, body.bottom() - body.height() * 0.22, k * 3.6, body.height() * 0.12));
    });
}

} // namespace movari::LoginIcons
