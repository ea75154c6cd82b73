/*
 * Runs one screenshot from request to result. startCapture either opens the capture tool at once,
 * or minimises the host and leaves the minimise timer to open the tool once the host is out of
 * sight. The watch timer notices when the tool closes by itself and tells the page. sendPicture,
 * savePicture and endWithoutResult end a run; restoreHost puts back the host's topmost and
 * maximised state, for savePicture only once its callback calls finish.
 */
#include "screenshot/CaptureSession.h"

#include "screenshot/CaptureLog.h"

namespace movari {

namespace {
// Page names of the screenshot hand-over.
const QString CaptureElement = QStringLiteral("capture");
const QString CaptureDoneValue = QStringLiteral("3");
const QString CaptureEndedScript = QStringLiteral("sendcapture()");
} // namespace

CaptureSession::CaptureSession(TimerSource& timers, CaptureHostWindow& host)
    : m_timers(timers), m_host(host), m_watch(timers.createTimer(WatchIntervalMs, false)),
      m_showWhenMinimised(timers.createTimer(ShowWhenMinimisedIntervalMs, false)) {
    m_watch->onTimeout = [this] { watchTick(); };
    m_showWhenMinimised->onTimeout = [this] {
        // One more tick once the window is gone, so the windows it covered have repainted.
        if (!m_host.isOutOfSight()) {
            m_outOfSightTicks = 0;
            return;
        }
        // The first out-of-sight tick only counts; the tool opens on the second, and seeing the
        // window again resets the count.
        if (++m_outOfSightTicks < 2)
            return;
        m_showWhenMinimised->stop();
        openTool();
    };
}

void CaptureSession::startCapture(Mode mode) {
    // Nothing starts until a tool has been set.
    if (!m_tool)
        return;
    if (m_tool->isOpen() || m_showWhenMinimised->isActive()) {
        // A second request while one capture runs would freeze the capture window itself.
        qCInfo(lcCapture) << "capture already running; request ignored";
        return;
    }
    m_running = true;
    m_resultHanded = false;
    // KeepWindow lowers a kept-on-top host, opens the tool at once and starts watching. The other
    // mode minimises the host and leaves the opening to the minimise timer.
    if (mode == Mode::KeepWindow) {
        if (m_host.keptOnTop()) {
            m_host.setTopmost(false);
            if (m_raiseAlertWindows)
                m_raiseAlertWindows();
        }
        openTool();
        m_watch->start();
        closeUpload();
        return;
    }
    // Remembered so that restoreHost brings the window back maximised.
    if (m_host.isMaximised())
        m_wasMaximised = true;
    m_watch->start();
    closeUpload();
    m_host.minimise();
    m_outOfSightTicks = 0;
    m_showWhenMinimised->start();
}

void CaptureSession::closeUpload() {
    if (m_closeUpload)
        m_closeUpload();
}

void CaptureSession::openTool() {
    m_toolShown = true;
    m_tool->open();
}

void CaptureSession::watchTick() {
    if (m_toolShown && !m_tool->isOpen()) {
        // The capture window went away without ending the capture.
        qCInfo(lcCapture) << "capture window gone; capture ended";
        m_toolShown = false;
        m_running = false;
        tellPageEnded();
        closeUpload();
        m_tool->close();
        m_watch->stop();
    }
    // Whenever the host is shown and the tool is not open, close is called again on every tick.
    if (m_host.isShown() && !m_tool->isOpen())
        m_tool->close();
}

void CaptureSession::tellPageEnded() {
    // Set even when no page is attached.
    m_resultHanded = true;
    if (!m_page)
        return;
    m_page->setElementValue(CaptureElement, CaptureDoneValue);
    m_page->runScript(CaptureEndedScript);
}

void CaptureSession::endWithoutResult() {
    tellPageEnded();
    finish();
}

void CaptureSession::finish() {
    m_toolShown = false;
    m_running = false;
    m_showWhenMinimised->stop();
    m_watch->stop();
    restoreHost();
}

void CaptureSession::sendPicture(const QImage& picture) {
    // Without a sender, the page is still told that the capture ended.
    if (!m_sendPicture) {
        qCWarning(lcCapture) << "no sender for the picture; capture ended without result";
        endWithoutResult();
        return;
    }
    m_toolShown = false;
    m_running = false;
    restoreHost();
    m_watch->stop();
    m_sendPicture(picture);
}

void CaptureSession::savePicture(const QImage& picture) {
    m_toolShown = false;
    m_watch->stop();
    // The page hears once that the capture is over, before the dialog opens.
    tellPageEnded();
    if (!m_savePicture) {
        finish();
        return;
    }
    // The session finishes, and the host is restored, only when the save callback calls back.
    m_savePicture(picture, [this] { finish(); });
}

void CaptureSession::restoreHost() {
    if (m_host.keptOnTop())
        m_host.setTopmost(true);
    // Only a minimised host is shown again; m_wasMaximised is cleared on every call.
    if (m_host.isMinimised()) {
        if (m_wasMaximised)
            m_host.showMaximised();
        else
            m_host.showNormal();
    }
    m_wasMaximised = false;
}

} // namespace movari
