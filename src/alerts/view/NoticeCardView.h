#pragma once

#include "alerts/NoticeCard.h"

#include <QWidget>

#include <functional>

namespace movari {

// A notice card at the bottom right of the screen: heading, title, four text
// lines, the two links and a close area; pressed elsewhere it can be dragged.
class NoticeCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize CardSize{305, 209};
    static constexpr int RightMargin = 8;
    static constexpr int BottomMargin = 35;

    NoticeCardView();

    // The width of a text line in the card's text font (for the line flow).
    int textWidth(const QString& text) const;
    // Fills the card and shows it at the bottom right of the screen that holds the point.
    void showCard(const NoticeCardContent& content, const QPoint& screenPoint);
    const NoticeCardContent& content() const { return m_content; }

    void setLinkHandler(std::function<void(NoticeCard::Link)> handler) { m_onLink = std::move(handler); }
    QRect linkArea(NoticeCard::Link link) const;
    QRect closeArea() const { return QRect(width() - 33, 0, 33, 29); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont textFont() const;

    NoticeCardContent m_content;
    std::function<void(NoticeCard::Link)> m_onLink;
};

} // namespace movari
