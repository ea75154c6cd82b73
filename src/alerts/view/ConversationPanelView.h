#pragma once

#include "alerts/ConversationPanel.h"

#include <QWidget>

namespace movari {

// Paints the conversation panel: rows newest on top, each with its source
// icon, name line, content line and unread count, and the "忽略全部" footer.
// A click on a row or the footer goes to the panel's rules.
class ConversationPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int FooterHeight = ConversationPanel::OneRowHeight - ConversationPanel::RowStep;

    explicit ConversationPanelView(ConversationPanel* panel = nullptr);
    void setPanel(ConversationPanel* panel) { m_panel = panel; }

    // The row under a point of the widget (0 the oldest), -1 for none; -2 for the footer.
    int rowAt(const QPoint& p) const;
    static constexpr int Footer = -2;
    int hoveredRow() const { return m_hovered; }

    // Shows the widget at a place on the screen, without activating it.
    void showAt(const QRect& place);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ConversationPanel* m_panel;
    int m_hovered = -1;
};

} // namespace movari
