#pragma once

#include <QColor>
#include <QWidget>

class QToolButton;

namespace movari {

// The bar under the selection: drawing tools, undo and redo, save, exit and send.
// It paints its own light background and border, and its buttons carry dark
// drawn pictures, so the bar reads the same over any screen.
class CaptureToolbar final : public QWidget {
    Q_OBJECT
public:
    enum class Action { Undo, Send, Save, Exit, Arrow, Text, Ellipse, Rectangle, Redo };

    static inline const QColor Background{0xDE, 0xEE, 0xFF};
    static inline const QColor Border{0x80, 0x80, 0xFF};
    static inline const QColor Glyph{0x1F, 0x2A, 0x44};

    explicit CaptureToolbar(QWidget* parent);

    QToolButton* button(Action action) const;

Q_SIGNALS:
    void triggered(Action action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_buttons[9] = {};
};

} // namespace movari
