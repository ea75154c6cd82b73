#pragma once

#include "platform/ManagedTimer.h"
#include "platform/Page.h"
#include "platform/TimerSource.h"
#include "screenshot/CaptureOperations.h"

#include <QImage>

#include <functional>
#include <memory>

namespace movari {

// The console window as a screenshot sees it.
class CaptureHostWindow {
public:
    virtual ~CaptureHostWindow() = default;
    // The agent keeps the window above all others ("窗体始终置前端").
    virtual bool keptOnTop() const = 0;
    virtual void setTopmost(bool on) = 0;
    virtual bool isMaximised() const = 0;
    virtual bool isMinimised() const = 0;
    // Shown on the screen (visible and not minimised).
    virtual bool isShown() const = 0;
    // Minimised and gone from the screen, so a screen picture no longer shows it.
    virtual bool isOutOfSight() const { return isMinimised(); }
    virtual void minimise() = 0;
    virtual void showMaximised() = 0;
    virtual void showNormal() = 0;
};

// The capture window: freezes the screen under the pointer when opened.
class CaptureTool {
public:
    virtual ~CaptureTool() = default;
    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
};

// One screenshot from the page's request to the result handed on: hides the
// console window when asked, opens the capture window, watches for a capture
// window that went away without a word, tells the page when a capture ends
// without a picture, and puts the console window back afterwards.
class CaptureSession final : public CaptureOperations {
public:
    static constexpr int WatchIntervalMs = 500;
    static constexpr int ShowWhenMinimisedIntervalMs = 100;

    CaptureSession(TimerSource& timers, CaptureHostWindow& host);

    void setPage(Page* page) { m_page = page; }
    void setTool(CaptureTool* tool) { m_tool = tool; }
    // Closes the upload's socket (and forgets an answer not yet handed over).
    void setUploadCloser(std::function<void()> closer) { m_closeUpload = std::move(closer); }
    // Takes a finished picture on for sending. Without one, a picture cannot
    // be sent and the capture ends as cancelled.
    void setPictureSender(std::function<void(const QImage&)> sender) { m_sendPicture = std::move(sender); }
    // Asks where to save a picture and writes it; done runs once the agent chose or cancelled.
    void setPictureSaver(std::function<void(const QImage&, std::function<void()> done)> saver) {
        m_savePicture = std::move(saver);
    }
    // The tip and notice windows go above the console window while it is not on top.
    void setAlertWindowsRaiser(std::function<void()> raise) { m_raiseAlertWindows = std::move(raise); }

    // The page's "jietu1".
    void startCapture(Mode mode) override;
    // The page's "closejietu".
    void closeUpload() override;

    // The capture window ended without a picture (Esc, "退出截屏", right click,
    // double click outside): the page is told and the console comes back.
    void endWithoutResult();
    // The capture window hands its finished picture on for sending.
    void sendPicture(const QImage& picture);
    // "保存": the page hears the capture ended, the picture is saved, then the
    // capture ends without result (the page hears of it once more).
    void savePicture(const QImage& picture);

    // A result or a cancellation has been handed to the page since the last start.
    bool resultHanded() const { return m_resultHanded; }
    void setResultHanded() { m_resultHanded = true; }
    bool running() const { return m_running; }

private:
    void openTool();
    void watchTick();
    void tellPageEnded();
    void restoreHost();
    // The capture is over: watches stop and the console comes back.
    void finish();

    TimerSource& m_timers;
    CaptureHostWindow& m_host;
    Page* m_page = nullptr;
    CaptureTool* m_tool = nullptr;
    std::function<void()> m_closeUpload;
    std::function<void(const QImage&)> m_sendPicture;
    std::function<void()> m_raiseAlertWindows;
    std::function<void(const QImage&, std::function<void()>)> m_savePicture;
    std::unique_ptr<ManagedTimer> m_watch;
    std::unique_ptr<ManagedTimer> m_showWhenMinimised;
    bool m_running = false;
    bool m_toolShown = false;
    bool m_wasMaximised = false;
    int m_outOfSightTicks = 0;
    bool m_resultHanded = false;
};

} // namespace movari
