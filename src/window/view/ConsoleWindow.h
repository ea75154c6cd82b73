#pragma once

#include <QWidget>

#include <functional>

class QStackedLayout;

namespace movari {

// The client's one main window: first it shows the login view, then the
// console browser. A view: it shows what the app gives it and reports the
// close button; what a close means is decided by the app.
class ConsoleWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ConsoleWindow(QWidget* parent = nullptr);

    // The login view, shown first; the window takes its fixed size.
    void setLoginView(QWidget* view);
    void fitLoginView();
    // The console browser's view, kept behind the login view until the console layout.
    void addConsoleView(QWidget* view);
    // Switches to the console: resizable, maximisable, on top only when asked.
    void showConsoleLayout(bool onTop);
    bool consoleLayout() const { return m_consoleLayout; }

    void setTopmost(bool on);
    bool isTopmost() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    // Restored, shown, raised and activated.
    void bringToFront();
    // Normal state at this size (pixels), centred on the primary screen.
    void showCentred(QSize size);
    void centreOnScreen();
    bool isForeground() const { return isActiveWindow(); }

    // Decides what the close button does: return false to keep the window.
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setFlagsKeepingVisibility(Qt::WindowFlags flags);

    QStackedLayout* m_stack = nullptr;
    QWidget* m_login = nullptr;
    QWidget* m_console = nullptr;
    bool m_consoleLayout = false;
    std::function<bool()> m_closeHandler;
};

} // namespace movari
