#pragma once

#include "screenshot/AnnotationTool.h"

namespace movari {

// An arrow from the start to the tip at the end, barbs 10 pixels long.
class ArrowTool final : public AnnotationTool {
public:
    void paint(QPainter& painter, QPoint start, QPoint end, const QColor& colour) const override;
};

} // namespace movari
