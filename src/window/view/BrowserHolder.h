#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace movari {

// Holds the console browser's view: the view always has the holder's size,
// shifted by an offset (a shake of a maximised window jolts the browser).
class BrowserHolder final : public QWidget {
    Q_OBJECT
public:
    explicit BrowserHolder(QWidget* view, QWidget* parent = nullptr);

    QWidget* view() const { return m_view; }
    QPoint offset() const { return m_offset; }
    void setOffset(QPoint offset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    // The browser may go before the window does.
    QPointer<QWidget> m_view;
    QPoint m_offset;
};

} // namespace movari
