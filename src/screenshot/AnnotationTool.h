#pragma once

#include <QColor>
#include <QPoint>

class QPainter;

namespace movari {

// One drawing tool of the capture window. Shapes are drawn in the window's
// logical pixels; the painter maps them onto the picture.
class AnnotationTool {
public:
    virtual ~AnnotationTool() = default;
    // Draws the shape from start to end (both inside the selection), 1 pixel wide, not filled.
    virtual void paint(QPainter& painter, QPoint start, QPoint end, const QColor& colour) const = 0;
    // Whether the shape is drawn while the pointer moves (the text tool waits for its text).
    virtual bool previews() const { return true; }
};

} // namespace movari
