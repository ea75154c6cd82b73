#pragma once

#include "screenshot/AnnotationTool.h"

#include <QFont>
#include <QString>

namespace movari {

// Text typed into a box at the release point, stamped in one line at the box's
// left-top corner when the next drawing ends.
class TextTool final : public AnnotationTool {
public:
    // Nothing is drawn while the pointer moves.
    void paint(QPainter&, QPoint, QPoint, const QColor&) const override {}
    bool previews() const override { return false; }

    static void stamp(QPainter& painter, QPoint topLeft, const QString& text, const QFont& font, const QColor& colour);
};

} // namespace movari
