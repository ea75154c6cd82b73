/*
 * Stores snapshots counted from 1: m_current counts the snapshots up to the one shown, and m_top
 * is the furthest point redo can reach.
 */
#include "screenshot/AnnotationHistory.h"

namespace movari {

void AnnotationHistory::reset(const QImage& frozen) {
    m_snapshots.assign(1, frozen);
    m_current = 1;
    m_top = 1;
}

void AnnotationHistory::push(const QImage& picture) {
    // Truncating to m_current drops the redo tail: size 3 at current 2 becomes size 2, then size 3
    // again with the new picture.
    m_snapshots.resize(m_current);
    m_snapshots.push_back(picture);
    m_current = m_top = static_cast<int>(m_snapshots.size());
}

AnnotationHistory::Undo AnnotationHistory::undo() {
    if (m_current - 1 < 1) {
        m_current = 1;
        return Undo::BackToSelection;
    }
    --m_current;
    return Undo::ShowSnapshot;
}

bool AnnotationHistory::redo() {
    if (m_current + 1 > m_top)
        return false;
    ++m_current;
    return true;
}

} // namespace movari
