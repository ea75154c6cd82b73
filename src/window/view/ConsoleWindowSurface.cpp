/*
 * Adapts ConsoleWindow to WindowSurface. Every length that crosses it is converted between twips
 * and pixels with the window's dpi at the time of the call, so a new dpi takes effect on the next
 * call. The geometry it reads is the outer frame, and its moves and resizes go through moveWindow
 * and resizeFrame, which also work on the frame. The remaining calls pass straight to the window.
 */
#include "window/view/ConsoleWindowSurface.h"

#include "core/DisplayScale.h"
#include "window/view/ConsoleWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace movari {

int ConsoleWindowSurface::toPixels(int twips) const {
    return twipsToPixels(twips, m_window.dpi());
}

int ConsoleWindowSurface::toTwips(int pixels) const {
    return pixelsToTwips(pixels, m_window.dpi());
}

QRect ConsoleWindowSurface::toPixels(const QRect& twips) const {
    // The top-left corner and the size are converted separately, so the size does not depend on
    // where the rectangle lies.
    return {toPixels(twips.topLeft()), QSize(toPixels(twips.width()), toPixels(twips.height()))};
}

QRect ConsoleWindowSurface::toTwips(const QRect& pixels) const {
    return {toTwips(pixels.topLeft()), QSize(toTwips(pixels.width()), toTwips(pixels.height()))};
}

QRect ConsoleWindowSurface::geometry() const {
    // frameGeometry is used rather than geometry because the rules' rectangle includes the window
    // manager's frame.
    return toTwips(m_window.frameGeometry());
}

void ConsoleWindowSurface::moveTo(QPoint topLeft) {
    m_window.moveWindow(toPixels(topLeft));
}

void ConsoleWindowSurface::resizeTo(QSize size) {
    m_window.resizeFrame(QSize(toPixels(size.width()), toPixels(size.height())));
}

QRect ConsoleWindowSurface::screenRect() const {
    // Before the window has a screen, the primary screen is used; with no screen at all the
    // rectangle is empty.
    const QScreen* screen = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    // This is the screen's full geometry, unlike the available area that centreOnScreen uses.
    return screen ? toTwips(screen->geometry()) : QRect();
}

QPoint ConsoleWindowSurface::cursorPos() const {
    // QCursor::pos gives global screen pixels, the same coordinates as the frame geometry.
    return toTwips(QCursor::pos());
}

bool ConsoleWindowSurface::isMaximised() const {
    return m_window.isMaximized();
}

bool ConsoleWindowSurface::isMinimised() const {
    return m_window.isMinimized();
}

bool ConsoleWindowSurface::isVisible() const {
    return m_window.isVisible();
}

void ConsoleWindowSurface::show() {
    m_window.show();
}

void ConsoleWindowSurface::hide() {
    m_window.hide();
}

void ConsoleWindowSurface::showNormal() {
    // Only a minimised or maximised window is restored; a normal window is left untouched.
    if (m_window.isMinimized() || m_window.isMaximized())
        m_window.showNormal();
}

void ConsoleWindowSurface::showMaximised() {
    m_window.showMaximized();
}

void ConsoleWindowSurface::raise() {
    m_window.raise();
}

void ConsoleWindowSurface::raiseAndActivate() {
    m_window.raise();
    m_window.activateWindow();
}

bool ConsoleWindowSurface::isForeground() const {
    return m_window.isForeground();
}

void ConsoleWindowSurface::setTopmost(bool on) {
    m_window.setTopmost(on);
}

bool ConsoleWindowSurface::isTopmost() const {
    return m_window.isTopmost();
}

void ConsoleWindowSurface::setTaskbarButton(bool on) {
    m_window.setTaskbarButton(on);
}

bool ConsoleWindowSurface::hasTaskbarButton() const {
    return m_window.hasTaskbarButton();
}

void ConsoleWindowSurface::setMinimiseButton(bool on) {
    m_window.setMinimiseButton(on);
}

bool ConsoleWindowSurface::showsConsole() const {
    return m_window.consoleLayout();
}

QPoint ConsoleWindowSurface::browserOffset() const {
    // The holder stores the offset in pixels, so it is converted back to twips here.
    return toTwips(m_window.browserOffset());
}

void ConsoleWindowSurface::setBrowserOffset(QPoint offset) {
    m_window.setBrowserOffset(toPixels(offset));
}

void ConsoleWindowSurface::focusBrowser() {
    m_window.focusBrowser();
}

void ConsoleWindowSurface::showModeOverlay(QRect overlay, QRect picture) {
    m_window.showModeOverlay(toPixels(overlay), toPixels(picture));
}

void ConsoleWindowSurface::hideModeOverlay() {
    m_window.hideModeOverlay();
}

} // namespace movari
