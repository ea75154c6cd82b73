#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace movari {

// The rectangle the agent picks on the frozen screen, driven by mouse input in
// the capture window's coordinates (logical pixels, the window covers one
// screen from 0,0). Two modes: drawing (no selection yet; the next left press
// starts one) and moving (a selection exists and a left drag inside moves it,
// kept on the screen).
class Selection {
public:
    enum class Button { Left, Right, Other };
    // What the window does after a release.
    enum class AfterRelease { Nothing, ShowToolbar, EndCapture };
    // What a double click asks for.
    enum class AfterDoubleClick { Send, EndCapture };

    explicit Selection(QSize screen);

    void press(QPoint point, Button button);
    // The pointer moved with the left button held.
    void dragTo(QPoint point);
    AfterRelease release(Button button);
    // The double click's second press (not passed to press()).
    AfterDoubleClick doubleClick(QPoint point, Button button) const;
    // Back to the state before any selection (the undo below the first picture).
    void clear();

    QRect rect() const { return m_rect; }
    bool isShown() const { return m_shown; }
    bool isMoving() const { return m_mode == Mode::Move; }
    bool contains(QPoint point) const { return m_rect.contains(point); }

    // The size label's text.
    QString sizeText() const;
    // Where the size label goes; the colour label sits 2 pixels below it. Both
    // stand 2 right of the selection's left and above it, clear of its outline
    // (the size label 33 above its top when they fit there). With no room above,
    // they go just inside its top edge. They stay on the screen.
    static QPoint labelsPosition(QRect selection, QSize sizeLabel, QSize colourLabel, QSize screen);

    // The toolbar's right edge on the selection's right edge, 4 pixels below the
    // selection, or inside it when it would leave the screen at the bottom.
    static QPoint toolbarPosition(QRect selection, QSize toolbar, QSize screen);

private:
    enum class Mode { Draw, Move };
    void discardAt(QPoint point);

    QSize m_screen;
    Mode m_mode = Mode::Draw;
    QRect m_rect;
    bool m_shown = false;
    QPoint m_anchor;
    QPoint m_pressPoint;
    bool m_lastPressRight = false;
    bool m_newSelection = false;
    bool m_dragInside = false;
};

} // namespace movari
