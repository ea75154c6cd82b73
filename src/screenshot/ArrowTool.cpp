#include "screenshot/ArrowTool.h"

#include "screenshot/AnnotationStyle.h"
#include "screenshot/ArrowGeometry.h"

#include <QPainter>

namespace movari {

void ArrowTool::paint(QPainter& painter, QPoint start, QPoint end, const QColor& colour) const {
    const auto lines = arrowLines(start, end, annotation::ArrowLength);
    if (!lines)
        return;
    painter.save();
    painter.setPen(QPen(colour, 1));
    // Pixel centres, so a 1-pixel pen covers whole pixels at any scale.
    painter.translate(0.5, 0.5);
    painter.drawLine(lines->leftBarb);
    painter.drawLine(lines->rightBarb);
    painter.drawLine(lines->shaft);
    painter.restore();
}

} // namespace movari
