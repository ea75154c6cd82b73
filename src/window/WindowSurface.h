#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace movari {

// The console window as its rules see it. Every length is in twips (1440 to
// the inch); the view converts to pixels. Geometry is the outer frame, in
// screen coordinates.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    virtual QRect geometry() const = 0;
    virtual void moveTo(QPoint topLeft) = 0;
    // Outer size; the browser follows it.
    virtual void resizeTo(QSize size) = 0;
    // The screen the window is on, and the mouse pointer.
    virtual QRect screenRect() const = 0;
    virtual QPoint cursorPos() const = 0;

    virtual bool isMaximised() const = 0;
    virtual bool isMinimised() const = 0;
    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void showNormal() = 0;
    virtual void showMaximised() = 0;
    // Raised above other windows; the second also takes the keyboard focus.
    virtual void raise() = 0;
    virtual void raiseAndActivate() = 0;
    virtual bool isForeground() const = 0;

    virtual void setTopmost(bool on) = 0;
    virtual bool isTopmost() const = 0;
    // Taskbar button and minimise button. Changing the taskbar button needs a
    // hidden window; callers hide it first.
    virtual void setTaskbarButton(bool on) = 0;
    virtual bool hasTaskbarButton() const = 0;
    virtual void setMinimiseButton(bool on) = 0;

    // True once the window shows the console rather than the login view.
    virtual bool showsConsole() const = 0;
    // The console browser fills the window's client area, shifted by this
    // offset (a shake of a maximised window moves the browser instead).
    virtual QPoint browserOffset() const = 0;
    virtual void setBrowserOffset(QPoint offset) = 0;
    virtual void focusBrowser() = 0;

    // The overlay shown while the console changes mode: its rectangle and
    // the loading picture's rectangle, both in client coordinates.
    virtual void showModeOverlay(QRect overlay, QRect picture) = 0;
    virtual void hideModeOverlay() = 0;
};

} // namespace movari
