#pragma once

#include "screenshot/CaptureSession.h"

#include <functional>

class QWidget;

namespace movari {

// A top-level widget (the console window) as the capture's host window.
class WidgetCaptureHost final : public CaptureHostWindow {
public:
    // keptOnTop: whether the agent keeps the window above the others;
    // setTopmost: puts it above the others or not.
    WidgetCaptureHost(QWidget& window, std::function<bool()> keptOnTop, std::function<void(bool)> setTopmost);

    bool keptOnTop() const override;
    void setTopmost(bool on) override;
    bool isMaximised() const override;
    bool isMinimised() const override;
    bool isShown() const override;
    bool isOutOfSight() const override;
    void minimise() override;
    void showMaximised() override;
    void showNormal() override;

private:
    QWidget& m_window;
    std::function<bool()> m_keptOnTop;
    std::function<void(bool)> m_setTopmost;
};

} // namespace movari
