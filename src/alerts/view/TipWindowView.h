#pragma once

#include "alerts/TipWindow.h"

#include <QWidget>

namespace movari {

// Paints the tip window's face (event, reminder, WeChat) and turns clicks
// into the window's click targets; the opacity follows the fade.
class TipWindowView : public QWidget {
    Q_OBJECT
public:
    explicit TipWindowView(TipWindow* tip = nullptr);
    void setTip(TipWindow* tip) { m_tip = tip; }

    // The click target under a point of the widget.
    TipWindow::Target targetAt(const QPoint& p) const;
    void showAt(const QRect& place);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect reminderCloseArea() const { return QRect(width() - 33, 0, 33, 25); }

    TipWindow* m_tip;
    bool m_overClose = false;
};

} // namespace movari
