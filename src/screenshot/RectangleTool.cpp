#include "screenshot/RectangleTool.h"

#include <QPainter>

#include <algorithm>

namespace movari {

void RectangleTool::paint(QPainter& painter, QPoint start, QPoint end, const QColor& colour) const {
    painter.setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Corners on the two points whichever way they lie (QRect::normalized would shift them).
    const QRect box(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                    QPoint(std::max(start.x(), end.x()), std::max(start.y(), end.y())));
    // A 1-pixel outline of a w x h rectangle covers w + 1 columns: corners land on the points.
    // Pixel centres, so a 1-pixel pen covers whole pixels at any scale.
    painter.drawRect(QRectF(QPointF(box.topLeft()) + QPointF(0.5, 0.5), QSizeF(box.width() - 1, box.height() - 1)));
}

} // namespace movari
