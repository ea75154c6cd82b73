#include "screenshot/TextTool.h"

#include <QPainter>

namespace movari {

void TextTool::stamp(QPainter& painter, QPoint topLeft, const QString& text, const QFont& font, const QColor& colour) {
    painter.setPen(colour);
    painter.setFont(font);
    // One line: line breaks of the box become spaces.
    painter.drawText(QRect(topLeft, QSize(100000, 1000)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace movari
