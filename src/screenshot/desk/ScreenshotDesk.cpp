/*
 * Builds and wires the screenshot parts for the console. The constructor picks the screen source,
 * hands the capture session its tool, host window and callbacks, and points picture and file
 * sending at the picture server. Control runs from the capture window's cancel, send and save
 * handlers into the CaptureSession, and from there into PictureSending or the save dialog.
 * PictureSending reports back through setResultHanded. setPage passes one page to all three users,
 * and the destructor clears it.
 */
#include "screenshot/desk/ScreenshotDesk.h"

#include "core/ServiceConfig.h"
#include "core/Settings.h"
#include "platform/DialogFolders.h"
#include "platform/portal/PortalScreenGrabber.h"
#include "screenshot/view/PictureSaveDialog.h"
#include "signin/MessagePresenter.h"
#include "signin/SignIn.h"
#include "upload/view/SendFileDialog.h"
#include "window/view/ConsoleWindow.h"

#include <QMessageBox>

namespace movari {

namespace {

std::unique_ptr<PortalScreenGrabber> portalOnWaylandSession() {
    // An unset or empty WAYLAND_DISPLAY means no portal, and the X server grabber is used.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    return std::make_unique<PortalScreenGrabber>();
}

} // namespace

// The header's member order matters here: the grabbers exist before m_captureTool takes them, and
// m_pictureUpload exists before m_pictureSending.
ScreenshotDesk::ScreenshotDesk(Parts parts, QObject* parent)
    : QObject(parent), m_parts(parts), m_portalScreen(portalOnWaylandSession()),
      m_captureTool(
          m_screenGrabber, m_portalScreen ? static_cast<AsyncScreenGrabber&>(*m_portalScreen) : m_x11Screen,
          [this](CaptureWindow& w) { setUpCaptureWindow(w); },
          [this](const QString& message) { captureUnreadable(message); }),
      m_captureHost(
          m_parts.window, [this] { return m_parts.settings.menu().onTop; },
          [this](bool on) { m_parts.window.setTopmost(on); }),
      m_capture(m_parts.timers, m_captureHost), m_pictureSending(m_parts.timers, m_pictureUpload, m_parts.programDir),
      m_fileSending(m_parts.timers) {
    m_capture.setTool(&m_captureTool);
    // The session raises the tip and notice windows only through the desk's signal, so whoever is
    // connected to it decides how.
    m_capture.setAlertWindowsRaiser([this] { Q_EMIT alertWindowsRaiseRequested(); });
    m_capture.setPictureSaver([this](const QImage& picture, std::function<void()> done) {
        PictureSaveDialog::open(DialogFolders::pictures(m_parts.programDir), picture, std::move(done));
    });
    m_capture.setPictureSender([this](const QImage& picture) { m_pictureSending.send(picture); });
    m_capture.setUploadCloser([this] { m_pictureSending.closeUpload(); });
    // A picture handed to the page marks the capture's result as handed.
    m_pictureSending.setHandedOver([this] { m_capture.setResultHanded(); });
    m_pictureSending.setPictureServer([this] { return pictureServer(); });
    m_pictureSending.setFailureNotice([this](const QString& reason) {
        auto* box =
            new QMessageBox(QMessageBox::Critical, QStringLiteral("ERROR"), reason, QMessageBox::Ok, &m_parts.window);
        // open() returns at once and the box deletes itself when closed, so the call that reports
        // the failure is not held up.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    m_fileSending.setPictureServer([this] { return pictureServer(); });
    m_fileSending.setDialogFactory([this](FileSending& sending) { new SendFileDialog(sending, &m_parts.window); });
}

ScreenshotDesk::~ScreenshotDesk() {
    // No part keeps a page pointer once the desk is gone.
    setPage(nullptr);
}

void ScreenshotDesk::setPage(Page* page) {
    m_capture.setPage(page);
    m_pictureSending.setPage(page);
    m_fileSending.setConsolePage(page);
}

QString ScreenshotDesk::pictureServer() const {
    // Looked up on each use, so it follows the server of the current sign-in.
    return m_parts.config.pictureServerFor(m_parts.signIn.consoleServer());
}

void ScreenshotDesk::setUpCaptureWindow(CaptureWindow& window) {
    // Run on the capture window when m_captureTool builds it, so each of its outcomes reaches the
    // session.
    window.setCancelHandler([this] { m_capture.endWithoutResult(); });
    window.setSendHandler([this](const QImage& picture) { m_capture.sendPicture(picture); });
    window.setSaveHandler([this](const QImage& picture) { m_capture.savePicture(picture); });
}

void ScreenshotDesk::captureUnreadable(const QString& message) {
    m_parts.messages.showTimedMessage(message, QStringLiteral("MOVARI"), MessagePresenter::Icon::Exclamation, 0);
    // After the message, the session ends just as it does when the agent cancels.
    m_capture.endWithoutResult();
}

} // namespace movari
