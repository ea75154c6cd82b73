#pragma once

#include "window/view/ConsoleWindowSurface.h"

#include <QWidget>

#include <climits>
#include <functional>
#include <memory>

class QStackedLayout;

namespace movari {

class BrowserHolder;
class ConsoleWindowController;
class ModeSwitchOverlay;

// The client's one main window: first it shows the login view, then the
// console browser. A view: it applies what the console window's rules decide
// (through surface()) and reports moves, resizes, state changes and presses
// on its background to them; what a close means is decided by the app.
class ConsoleWindow final : public QWidget {
    Q_OBJECT
public:
    // programDir: where "loading.gif" is looked for.
    explicit ConsoleWindow(QWidget* parent = nullptr, const QString& programDir = QString());
    ~ConsoleWindow() override;

    // The rules this window reports to; without them the window only shows.
    void setController(ConsoleWindowController* controller) { m_controller = controller; }
    // The window as the rules see it (twips).
    WindowSurface& surface() { return *m_surface; }
    // Dots per inch for twips; by default the screen's logical dots per inch.
    void setDpi(double dpi) { m_dpi = dpi; }
    double dpi() const;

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
    // Restored, shown, raised and activated (by the rules when they are set).
    void bringToFront();
    // Normal state at this size (pixels), centred on the primary screen.
    void showCentred(QSize size);
    void centreOnScreen();
    // The window has the keyboard: the toolkit's active window, or the window
    // that holds the desktop's focus (after the window was shown again with
    // new flags, the toolkit's active window stays empty until the focus
    // moves, although the window has it).
    bool isForeground() const;

    // Decides what the close button does: return false to keep the window.
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }

    // What the rules apply, in pixels.
    void moveWindow(QPoint frameTopLeft);
    void resizeFrame(QSize frameSize);
    void setTaskbarButton(bool on);
    bool hasTaskbarButton() const { return m_taskbarButton; }
    void setMinimiseButton(bool on);
    QPoint browserOffset() const;
    void setBrowserOffset(QPoint offset);
    void focusBrowser();
    void showModeOverlay(QRect overlay, QRect picture);
    void hideModeOverlay();
    ModeSwitchOverlay* modeSwitchOverlay() const { return m_overlay; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setFlagsKeepingVisibility(Qt::WindowFlags flags);

    QStackedLayout* m_stack = nullptr;
    QWidget* m_login = nullptr;
    BrowserHolder* m_console = nullptr;
    ModeSwitchOverlay* m_overlay = nullptr;
    std::unique_ptr<ConsoleWindowSurface> m_surface;
    ConsoleWindowController* m_controller = nullptr;
    bool m_consoleLayout = false;
    bool m_taskbarButton = true;
    bool m_minimiseButton = true;
    double m_dpi = 0;
    // Where this window last moved itself (pixels); other moves are the agent's.
    QPoint m_requestedPos{INT_MIN, INT_MIN};
    std::function<bool()> m_closeHandler;
};

} // namespace movari
