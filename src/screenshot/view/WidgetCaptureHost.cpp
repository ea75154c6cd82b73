/*
 * Adapts a top-level QWidget to the capture's host-window interface: state queries and changes go
 * straight to the widget, while the on-top flag is read and set through the two callbacks given at
 * construction.
 */
#include "screenshot/view/WidgetCaptureHost.h"

#include <QWidget>
#include <QWindow>

namespace movari {

WidgetCaptureHost::WidgetCaptureHost(QWidget& window, std::function<bool()> keptOnTop,
                                     std::function<void(bool)> setTopmost)
    : m_window(window), m_keptOnTop(std::move(keptOnTop)), m_setTopmost(std::move(setTopmost)) {}

bool WidgetCaptureHost::keptOnTop() const {
    // With no callback the window counts as not kept on top; with no setter, setTopmost does
    // nothing.
    return m_keptOnTop && m_keptOnTop();
}

void WidgetCaptureHost::setTopmost(bool on) {
    if (m_setTopmost)
        m_setTopmost(on);
}

bool WidgetCaptureHost::isMaximised() const {
    return m_window.isMaximized();
}

bool WidgetCaptureHost::isMinimised() const {
    return m_window.isMinimized();
}

bool WidgetCaptureHost::isOutOfSight() const {
    // The window manager unmaps a minimised window a little later; until then it is still on the screen.
    const QWindow* handle = m_window.windowHandle();
    // Out of sight when hidden, or when minimised and no longer exposed; a minimised widget with
    // no native window counts as out of sight.
    return !m_window.isVisible() || (m_window.isMinimized() && !(handle && handle->isExposed()));
}

bool WidgetCaptureHost::isShown() const {
    return m_window.isVisible() && !m_window.isMinimized();
}

void WidgetCaptureHost::minimise() {
    m_window.showMinimized();
}

void WidgetCaptureHost::showMaximised() {
    m_window.showMaximized();
}

void WidgetCaptureHost::showNormal() {
    m_window.showNormal();
}

} // namespace movari
