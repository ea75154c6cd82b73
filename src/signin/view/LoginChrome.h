#pragma once

#include <QColor>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace movari {

// The login window's boxes, labels and button draw themselves with a painter
// rather than through style sheets: a style sheet brings the whole style sheet
// engine into memory for the rest of the day, for a window shown for seconds.

// A box: fill, optional border, rounded corners; or a fill with a line along its top.
struct BoxLook {
    QColor fill;
    QColor border; // invalid: no border
    qreal radius = 0;
    bool topLineOnly = false;
};

void paintBox(QPainter& painter, const QRect& area, const BoxLook& look);

// A widget over a painted box: the box first, then the widget's own painting
// (a line edit or combo box over it needs a transparent base).
template <class Widget> class Boxed final : public Widget {
public:
    template <class... Args>
    explicit Boxed(const BoxLook& look, Args&&... args) : Widget(std::forward<Args>(args)...), m_look(look) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            paintBox(painter, this->rect(), m_look);
        }
        Widget::paintEvent(event);
    }

private:
    BoxLook m_look;
};

// The sign-in button: white caption on a blue gradient, lighter under the
// pointer, grey-blue while disabled.
class SignInButton final : public QPushButton {
public:
    SignInButton(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shows a password as asterisks, as the agent's other programs do.
class AsteriskPasswordStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Draws a combo box as its drop-down arrow alone, for a box inside a painted frame.
class BareComboStyle final : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// Gives a label a text colour.
void setTextColour(QWidget* widget, const QColor& colour);

} // namespace movari
