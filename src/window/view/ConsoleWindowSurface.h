/*
 * Declares the twips view of ConsoleWindow that the window rules act on. It holds only a reference
 * to the window and reads the window's dpi on every conversion.
 */
#pragma once

#include "window/WindowSurface.h"

namespace movari {

class ConsoleWindow;

// The console window in twips, for its rules: converts with the window's dots per inch.
class ConsoleWindowSurface final : public WindowSurface {
public:
    // Only a reference is kept. ConsoleWindow owns this object through m_surface, so the window
    // outlives it.
    explicit ConsoleWindowSurface(ConsoleWindow& window) : m_window(window) {}

    QRect geometry() const override;
    void moveTo(QPoint topLeft) override;
    void resizeTo(QSize size) override;
    QRect screenRect() const override;
    QPoint cursorPos() const override;
    bool isMaximised() const override;
    bool isMinimised() const override;
    bool isVisible() const override;
    void show() override;
    void hide() override;
    void showNormal() override;
    void showMaximised() override;
    void raise() override;
    void raiseAndActivate() override;
    bool isForeground() const override;
    void setTopmost(bool on) override;
    bool isTopmost() const override;
    void setTaskbarButton(bool on) override;
    bool hasTaskbarButton() const override;
    void setMinimiseButton(bool on) override;
    bool showsConsole() const override;
    QPoint browserOffset() const override;
    void setBrowserOffset(QPoint offset) override;
    void focusBrowser() override;
    void showModeOverlay(QRect overlay, QRect picture) override;
    void hideModeOverlay() override;

    // The conversions are public, and each one uses the window's dpi at the time of the call.
    int toPixels(int twips) const;
    int toTwips(int pixels) const;
    // A point converts each coordinate on its own.
    QPoint toPixels(QPoint twips) const { return {toPixels(twips.x()), toPixels(twips.y())}; }
    QPoint toTwips(QPoint pixels) const { return {toTwips(pixels.x()), toTwips(pixels.y())}; }
    QRect toPixels(const QRect& twips) const;
    QRect toTwips(const QRect& pixels) const;

private:
    // Every override forwards to this window.
    ConsoleWindow& m_window;
};

} // namespace movari
