#pragma once

#include <QTimer>
#include <QWidget>

namespace movari {

// The animated sign-in picture behind the login panel: a ring of dots that
// chase each other around a connecting line, drawn with QPainter so it stays
// crisp at any scale. It plays from the moment it is created.
class SignInAnimation : public QWidget {
    Q_OBJECT
public:
    explicit SignInAnimation(QWidget* parent = nullptr);
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};

} // namespace movari
