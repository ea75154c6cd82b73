#pragma once

#include "screenshot/view/CaptureWindow.h"

#include <functional>
#include <memory>

namespace movari {

// The capture tool as the session sees it, with the capture window built when
// the first capture opens. The window carries a toolbar, an options panel and a
// text box, memory that an agent who takes no screenshot would hold all day.
class CaptureWindowOnDemand final : public CaptureTool {
public:
    // setUp runs once on the new window (its handlers).
    CaptureWindowOnDemand(ScreenGrabber& grabber, std::function<void(CaptureWindow&)> setUp)
        : m_grabber(grabber), m_setUp(std::move(setUp)) {}

    // The window, built now if no capture has opened yet.
    CaptureWindow& window() {
        if (!m_window) {
            m_window = std::make_unique<CaptureWindow>(m_grabber);
            if (m_setUp)
                m_setUp(*m_window);
        }
        return *m_window;
    }
    bool built() const { return m_window != nullptr; }

    void open() override { window().open(); }
    bool isOpen() const override { return m_window && m_window->isOpen(); }
    void close() override {
        if (m_window)
            m_window->close();
    }

private:
    ScreenGrabber& m_grabber;
    std::function<void(CaptureWindow&)> m_setUp;
    std::unique_ptr<CaptureWindow> m_window;
};

} // namespace movari
