#pragma once

#include "platform/AsyncScreenGrabber.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "screenshot/CaptureSession.h"
#include "screenshot/view/CaptureWindowOnDemand.h"
#include "screenshot/view/WidgetCaptureHost.h"
#include "upload/FileSending.h"
#include "upload/PictureSending.h"
#include "upload/SocketUpload.h"

#include <QObject>
#include <QString>

#include <memory>

namespace movari {

class ConsoleWindow;
class MessagePresenter;
class Page;
class PortalScreenGrabber;
class Settings;
class SignIn;
class TimerSource;
struct ServiceConfig;

// Screenshots and files for the conversation: the screen grab (the desktop's
// screenshot service on a Wayland session, else the X server), the capture
// window built for the first capture, the session that serves the page's
// "jietu1", the picture's upload and the send-file dialog.
//
// alertWindowsRaiseRequested() leaves the desk while a capture keeps the
// console window up: the tip and notice windows go above it.
class ScreenshotDesk final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TimerSource& timers;
        const QString& programDir;
        const ServiceConfig& config;
        // The agent's server, whose picture server takes the uploads.
        SignIn& signIn;
        ConsoleWindow& window;
        Settings& settings;
        MessagePresenter& messages;
    };
    explicit ScreenshotDesk(Parts parts, QObject* parent = nullptr);
    ~ScreenshotDesk() override;

    // The console page the capture, the picture and the files report to (nullptr: none).
    void setPage(Page* page);

    CaptureSession& capture() { return m_capture; }
    FileSending& files() { return m_fileSending; }
    // The capture window, built now if no capture has opened yet.
    CaptureWindow& captureWindow() { return m_captureTool.window(); }
    bool captureWindowBuilt() const { return m_captureTool.built(); }

Q_SIGNALS:
    void alertWindowsRaiseRequested();

private:
    void setUpCaptureWindow(CaptureWindow& window);
    // No picture of the screen: the agent is told and the capture ends.
    void captureUnreadable(const QString& message);
    QString pictureServer() const;

    Parts m_parts;
    X11ScreenGrabber m_screenGrabber;
    // Each capture's screen: the desktop's screenshot service on a Wayland
    // session (the X server cannot read other programs' windows there), else the X server.
    std::unique_ptr<PortalScreenGrabber> m_portalScreen;
    SyncScreenGrabberAdapter m_x11Screen{m_screenGrabber};
    CaptureWindowOnDemand m_captureTool;
    WidgetCaptureHost m_captureHost;
    CaptureSession m_capture;
    // A sent screenshot goes up to the picture server over a socket; its address goes to the page.
    SocketUpload m_pictureUpload;
    PictureSending m_pictureSending;
    FileSending m_fileSending;
};

} // namespace movari
