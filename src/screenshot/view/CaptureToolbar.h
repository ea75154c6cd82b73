#pragma once

#include <QWidget>

class QToolButton;

namespace movari {

// The bar under the selection: drawing tools, undo and redo, save, exit and send.
class CaptureToolbar final : public QWidget {
    Q_OBJECT
public:
    enum class Action { Undo, Send, Save, Exit, Arrow, Text, Ellipse, Rectangle, Redo };

    explicit CaptureToolbar(QWidget* parent);

    QToolButton* button(Action action) const;

Q_SIGNALS:
    void triggered(Action action);

private:
    QToolButton* m_buttons[9] = {};
};

} // namespace movari
