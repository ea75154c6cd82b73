/*
 * Uploads a finished screenshot and hands its address to the page: send() writes the picture, runs
 * "mvclient.uploading()" on the page and starts SocketUpload, then the handover watch polls the
 * upload for a complete answer on each tick. On success handoverTick(), on failure failed(): both
 * set "capture" to 3, run "sendcapture()" and call the handed-over callback, but only success
 * fills "capture_url".
 */
#include "upload/PictureSending.h"

#include "screenshot/PictureWriter.h"
#include "upload/SocketUpload.h"
#include "upload/UploadLog.h"

namespace movari {

namespace {
// Names the page and the picture server know.
const QString UploadPath = QStringLiteral("/upload.movari");
const QString CaptureElement = QStringLiteral("capture");
const QString CaptureUrlElement = QStringLiteral("capture_url");
const QString CaptureDoneValue = QStringLiteral("3");
const QString CaptureEndedScript = QStringLiteral("sendcapture()");
const QString UploadingScript = QStringLiteral("mvclient.uploading()");
} // namespace

PictureSending::PictureSending(TimerSource& timers, SocketUpload& upload, QString programDir)
    : m_upload(upload), m_dir(std::move(programDir)), m_handover(timers.createTimer(HandoverIntervalMs, false)) {
    m_handover->onTimeout = [this] { handoverTick(); };
    // A start() that cannot read the file emits failed() before returning false, so that case also
    // reaches failed() here and the watch is never started.
    QObject::connect(&m_upload, &SocketUpload::failed, &m_upload, [this](const QString& reason) { failed(reason); });
}

QString PictureSending::pictureAddress(const QString& server, const QString& answer) {
    return server + QLatin1Char('/') + answer.right(PathCharacters).trimmed();
}

void PictureSending::send(const QImage& picture) {
    const QString path = PictureWriter::writeForSending(picture, m_dir);
    if (path.isEmpty()) {
        failed(QStringLiteral("temp.jpg could not be written"));
        return;
    }
    if (m_page)
        m_page->runScript(UploadingScript);
    const QString server = m_pictureServer ? m_pictureServer() : QString();
    if (m_upload.start(server + UploadPath, path))
        m_handover->start();
}

void PictureSending::handoverTick() {
    const QString answer = m_upload.completeAnswer();
    if (answer.isEmpty())
        return;
    const QString address = pictureAddress(m_pictureServer ? m_pictureServer() : QString(), answer);
    // Cleared before the page is touched, so a later tick finds no answer and cannot hand the same
    // address over twice.
    m_upload.clearAnswer();
    if (m_page) {
        m_page->setElementValue(CaptureElement, CaptureDoneValue);
        m_page->setElementValue(CaptureUrlElement, address);
        m_page->runScript(CaptureEndedScript);
    }
    m_upload.close();
    if (m_handed)
        m_handed();
    m_handover->stop();
}

void PictureSending::failed(const QString& reason) {
    qCWarning(lcUpload) << "screenshot not sent:" << reason;
    m_handover->stop();
    // The page stops waiting: the capture ended without an address.
    if (m_page) {
        m_page->setElementValue(CaptureElement, CaptureDoneValue);
        m_page->runScript(CaptureEndedScript);
    }
    if (m_handed)
        m_handed();
    if (m_notice)
        m_notice(reason);
}

void PictureSending::closeUpload() {
    m_handover->stop();
    m_upload.close();
    m_upload.clearAnswer();
}

} // namespace movari
