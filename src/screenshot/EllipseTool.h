#pragma once

#include "screenshot/AnnotationTool.h"

namespace movari {

// The outline of the ellipse inscribed in the rectangle with corners at the two points.
class EllipseTool final : public AnnotationTool {
public:
    void paint(QPainter& painter, QPoint start, QPoint end, const QColor& colour) const override;
};

} // namespace movari
