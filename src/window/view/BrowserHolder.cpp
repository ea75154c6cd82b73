/*
 * Keeps the browser view as a child of the holder, at the holder's size and shifted by m_offset.
 * It is placed again on every resize and on every offset change.
 */
#include "window/view/BrowserHolder.h"

namespace movari {

BrowserHolder::BrowserHolder(QWidget* view, QWidget* parent) : QWidget(parent), m_view(view) {
    setObjectName(QStringLiteral("consoleBrowserHolder"));
    m_view->setParent(this);
    place();
}

void BrowserHolder::setOffset(QPoint offset) {
    if (offset == m_offset)
        return;
    m_offset = offset;
    place();
}

void BrowserHolder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void BrowserHolder::place() {
    // m_view is a QPointer, so it reads null once the view has been destroyed.
    if (!m_view)
        return;
    m_view->setGeometry(QRect(m_offset, size()));
}

} // namespace movari
