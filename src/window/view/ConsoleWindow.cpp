#include "window/view/ConsoleWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>

namespace movari {

namespace {
// The login window is not maximisable and starts on top.
constexpr Qt::WindowFlags LoginFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                                       Qt::WindowStaysOnTopHint;
} // namespace

ConsoleWindow::ConsoleWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("consoleWindow"));
    setWindowTitle(QStringLiteral("movari"));
    setWindowFlags(LoginFlags);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
}

void ConsoleWindow::setLoginView(QWidget* view) {
    m_login = view;
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
    fitLoginView();
}

void ConsoleWindow::fitLoginView() {
    if (m_consoleLayout || !m_login)
        return;
    setFixedSize(m_login->size());
}

void ConsoleWindow::addConsoleView(QWidget* view) {
    m_console = view;
    m_stack->addWidget(view);
    if (m_login)
        m_stack->setCurrentWidget(m_login);
}

void ConsoleWindow::showConsoleLayout(bool onTop) {
    if (m_consoleLayout || !m_console)
        return;
    m_consoleLayout = true;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Qt::WindowFlags flags = Qt::Window;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    setFlagsKeepingVisibility(flags);
    m_stack->setCurrentWidget(m_console);
}

void ConsoleWindow::setTopmost(bool on) {
    if (isTopmost() == on)
        return;
    setFlagsKeepingVisibility(on ? windowFlags() | Qt::WindowStaysOnTopHint
                                 : windowFlags() & ~Qt::WindowStaysOnTopHint);
}

void ConsoleWindow::setFlagsKeepingVisibility(Qt::WindowFlags flags) {
    // Changing flags hides a shown window; show it again.
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible)
        show();
}

void ConsoleWindow::bringToFront() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void ConsoleWindow::showCentred(QSize size) {
    showNormal();
    resize(size);
    centreOnScreen();
}

void ConsoleWindow::centreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    if (m_closeHandler && !m_closeHandler()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace movari
