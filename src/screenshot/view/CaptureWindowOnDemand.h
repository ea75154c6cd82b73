#pragma once

#include "platform/AsyncScreenGrabber.h"
#include "screenshot/CaptureLog.h"
#include "screenshot/view/CaptureWindow.h"

#include <QCursor>

#include <functional>
#include <memory>

namespace movari {

// The capture tool as the session sees it, with the capture window built when
// the first capture opens. The window carries a toolbar, an options panel and a
// text box, memory that an agent who takes no screenshot would hold all day.
//
// The screen comes from a screen source (the X server at once, the desktop's
// screenshot service a moment later); while it comes the tool counts as open.
// A screen that cannot be read is never shown as if it were the screen: the
// agent is told instead (unreadable).
class CaptureWindowOnDemand final : public CaptureTool {
public:
    // grabber: the window's own; source: where each capture's screen comes from;
    // setUp runs once on the new window (its handlers).
    CaptureWindowOnDemand(ScreenGrabber& grabber, AsyncScreenGrabber& source, std::function<void(CaptureWindow&)> setUp,
                          std::function<void(const QString& agentMessage)> unreadable)
        : m_grabber(grabber), m_source(source), m_setUp(std::move(setUp)), m_unreadable(std::move(unreadable)) {}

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

    void open() override {
        m_waiting = true;
        m_source.requestScreen(QCursor::pos(), [this](const ScreenAnswer& answer) {
            m_waiting = false;
            if (!answer.ok()) {
                qCWarning(lcCapture).noquote() << "no capture:" << answer.reason;
                if (m_unreadable)
                    m_unreadable(answer.agentMessage);
                return;
            }
            window().openWith(answer.picture);
        });
    }
    bool isOpen() const override { return m_waiting || (m_window && m_window->isOpen()); }
    void close() override {
        if (m_waiting) {
            m_source.cancelRequest();
            m_waiting = false;
        }
        if (m_window)
            m_window->close();
    }

private:
    ScreenGrabber& m_grabber;
    AsyncScreenGrabber& m_source;
    std::function<void(CaptureWindow&)> m_setUp;
    std::function<void(const QString&)> m_unreadable;
    std::unique_ptr<CaptureWindow> m_window;
    bool m_waiting = false;
};

} // namespace movari
