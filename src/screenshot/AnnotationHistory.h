#pragma once

#include <QImage>

#include <vector>

namespace movari {

// Pictures of the capture after each drawing, for undo and redo. Snapshot 1
// is the frozen screen; a new drawing drops every snapshot after the current one.
class AnnotationHistory {
public:
    // What an undo leads to.
    enum class Undo { ShowSnapshot, BackToSelection };

    // Starts over with the frozen screen as snapshot 1.
    void reset(const QImage& frozen);
    // The picture after a new drawing.
    void push(const QImage& picture);
    // One step back: the picture to show, or (below snapshot 1) back to choosing a selection.
    Undo undo();
    // One step forward; false when there is none (nothing changes).
    bool redo();

    const QImage& current() const { return m_snapshots[m_current - 1]; }
    int currentIndex() const { return m_current; }
    int topIndex() const { return m_top; }

private:
    std::vector<QImage> m_snapshots;
    int m_current = 1;
    int m_top = 1;
};

} // namespace movari
