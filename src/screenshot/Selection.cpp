/*
 * Turns presses, drags, releases and double clicks into a selection rectangle, and tells the
 * caller what follows. Draw mode builds the rectangle from an anchor corner. A left release
 * switches to Move mode, where the anchor becomes the rectangle's top-left and a left drag started
 * inside shifts it by the pointer's travel, kept on the screen. m_newSelection records whether a
 * selection was just discarded, so a right release can tell clearing from ending. The static
 * helpers only compute label and toolbar positions.
 */
#include "screenshot/Selection.h"

#include <algorithm>

namespace movari {

Selection::Selection(QSize screen) : m_screen(screen) {}

void Selection::discardAt(QPoint point) {
    // Setting m_newSelection here makes the right release that follows a discard return Nothing
    // instead of ending the capture.
    m_rect = QRect(point, QSize(0, 0));
    m_shown = false;
    m_mode = Mode::Draw;
    m_anchor = point;
    m_newSelection = true;
}

void Selection::press(QPoint point, Button button) {
    m_lastPressRight = button == Button::Right;
    m_dragInside = false;
    if (m_mode == Mode::Move) {
        if (!m_rect.contains(point)) {
            // Any press outside drops the selection and starts a new one there.
            discardAt(point);
        } else if (button == Button::Right) {
            discardAt(point);
        } else {
            // A press with any other button inside neither moves nor drops the selection.
            m_dragInside = button == Button::Left;
        }
    } else {
        m_anchor = point;
        m_rect = QRect(point, QSize(0, 0));
        m_shown = true;
        if (button == Button::Right)
            m_newSelection = false;
    }
    m_pressPoint = point;
}

void Selection::dragTo(QPoint point) {
    if (m_mode == Mode::Draw) {
        // The anchor stays a corner whichever way the pointer lies.
        const int left = std::min(m_anchor.x(), point.x());
        const int top = std::min(m_anchor.y(), point.y());
        // Example: anchor (100,50) and pointer (60,80) give a 40 x 30 rectangle at (60,50).
        m_rect = QRect(left, top, std::abs(point.x() - m_anchor.x()), std::abs(point.y() - m_anchor.y()));
        m_shown = true;
        return;
    }
    if (!m_dragInside)
        return;
    // m_anchor is the top-left from the last release, so the offset is measured from the press
    // point each time rather than added up move by move.
    int left = m_anchor.x() + point.x() - m_pressPoint.x();
    int top = m_anchor.y() + point.y() - m_pressPoint.y();
    // Example: on a screen 1920 wide, a selection 300 wide keeps its left in 0..1620. A selection
    // wider than the screen is held at 0.
    left = std::max(0, std::min(left, m_screen.width() - m_rect.width()));
    top = std::max(0, std::min(top, m_screen.height() - m_rect.height()));
    m_rect.moveTo(left, top);
}

Selection::AfterRelease Selection::release(Button button) {
    if (button == Button::Left) {
        m_mode = Mode::Move;
        // The anchor becomes the base that the next move drag offsets from.
        m_anchor = m_rect.topLeft();
        m_dragInside = false;
        return AfterRelease::ShowToolbar;
    }
    // A right click on a selection only clears it; one with no selection ends the tool.
    return m_newSelection ? AfterRelease::Nothing : AfterRelease::EndCapture;
}

Selection::AfterDoubleClick Selection::doubleClick(QPoint point, Button button) const {
    // An empty selection contains no point, so a plain double click sends nothing.
    if (m_lastPressRight || button != Button::Left || m_mode != Mode::Move || !m_rect.contains(point))
        return AfterDoubleClick::EndCapture;
    return AfterDoubleClick::Send;
}

void Selection::clear() {
    m_mode = Mode::Draw;
    // The top-left is kept; m_newSelection and m_anchor keep their values too.
    m_rect = QRect(m_rect.topLeft(), QSize(0, 0));
    m_shown = false;
    m_dragInside = false;
}

QString Selection::sizeText() const {
    return QStringLiteral("%1x%2").arg(m_rect.width()).arg(m_rect.height());
}

QPoint Selection::labelsPosition(QRect selection, QSize sizeLabel, QSize colourLabel, QSize screen) {
    const int height = sizeLabel.height() + 2 + colourLabel.height();
    const int width = std::max(sizeLabel.width(), colourLabel.width());
    // The outline is drawn one pixel outside the selection: keep one more clear.
    const int lowestAbove = selection.top() - 2 - height;
    // Example: with the selection's top at 200 and labels 20 and 18 high (height 40), lowestAbove
    // is 158 and top is min(167,158) = 158. With the top at 30 both are negative, so the labels go
    // to 31.
    int top = std::min(selection.top() - 33, lowestAbove);
    if (top < 0)
        top = selection.top() + 1;
    // The max with 0 keeps clamp's upper bound from falling below its lower bound when the labels
    // are taller than the screen.
    top = std::clamp(top, 0, std::max(0, screen.height() - height));
    const int left = std::clamp(selection.left() + 2, 0, std::max(0, screen.width() - width));
    return {left, top};
}

QPoint Selection::toolbarPosition(QRect selection, QSize toolbar, QSize screen) {
    // One past the selection's last row.
    const int bottom = selection.top() + selection.height();
    int top = bottom + 4;
    if (top + toolbar.height() > screen.height())
        top = bottom - toolbar.height() - 4;
    // Example: a selection at (100,100), 300 x 200, with a toolbar 241 wide has its right edge at
    // 400, so the toolbar's left is 159 and its top is 304.
    const int left = std::max(0, selection.left() + selection.width() - toolbar.width());
    return {left, top};
}

} // namespace movari
