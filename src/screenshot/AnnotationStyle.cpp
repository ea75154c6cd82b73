/*
 * Parses the font size, places the options panel and tests presses against the selection.
 */
#include "screenshot/AnnotationStyle.h"

#include <algorithm>

namespace movari::annotation {

int fontSizeFrom(const QString& text) {
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // Non-numbers such as "abc", and sizes outside 1 to 200, give the initial size.
    if (!ok || size < 1 || size > 200)
        return initialFontSize().toInt();
    return size;
}

QPoint optionsPanelPosition(QRect toolbar, QSize panel, QSize screen) {
    const int below = toolbar.top() + toolbar.height() + 3;
    // Toolbar top 500, height 30, a panel 80 high and a screen 600 high: 533 + 80 exceeds 600, so
    // y becomes 417.
    if (below + panel.height() > screen.height())
        return {toolbar.left(), toolbar.top() - 3 - panel.height()};
    return {toolbar.left(), below};
}

QPoint clampInto(QRect selection, QPoint point) {
    return {std::clamp(point.x(), selection.left(), selection.left() + std::max(0, selection.width() - 1)),
            std::clamp(point.y(), selection.top(), selection.top() + std::max(0, selection.height() - 1))};
}

bool startsDrawing(QRect selection, QPoint press) {
    // The test is strict on the left and top edges, but the last column, left + width - 1, still
    // counts.
    return press.x() > selection.left() && press.x() < selection.left() + selection.width() &&
           press.y() > selection.top() && press.y() < selection.top() + selection.height();
}

} // namespace movari::annotation
