/*
 * Drives a send-file dialog over an upload page and a console page. Opening loads the upload page;
 * one timer then polls the page's chosen path and mirrors its name. Sending checks the type,
 * submits, and a second timer polls the page's answer text before hiding the dialog. A third timer
 * hands the answer to the console as a URL and runs its script. m_open and m_sending gate these
 * steps, and stopAll() halts all three timers whenever the dialog is opened anew, closed,
 * finished, or the view detaches.
 */
#include "upload/FileSending.h"

#include "upload/UploadLog.h"

namespace movari {

namespace {
// Names the console page knows.
const QString FileNameElement = QStringLiteral("file_name");
const QString FileUrlElement = QStringLiteral("capture_url");
const QString FileSentScript = QStringLiteral("sendfile()");
constexpr int TypeTailChars = 3;
} // namespace

const QString FileSending::AllowedExtensions =
    QStringLiteral("gif,jpg,png,bmp,txt,doc,docx,rar,zip,xls,xlsx,wav,wma,mp3,mid,jpeg,swf,flv");
const QString FileSending::ChooseFirstWarning = QStringLiteral("提醒：请先选择文件");
const QString FileSending::RefusedTypeSuffix = QStringLiteral("类型文件不能发送");
const QString FileSending::TooLargeAnswer = QStringLiteral("您上传的文件最大不能超过5M!!");
const QString FileSending::TooLargeMessage = QStringLiteral("您上传的文件过大");

FileSending::FileSending(TimerSource& timers)
    : m_nameWatch(timers.createTimer(NameWatchIntervalMs, false)),
      m_answerWait(timers.createTimer(AnswerWaitIntervalMs, false)),
      m_handover(timers.createTimer(HandoverIntervalMs, false)) {
    m_nameWatch->onTimeout = [this] { watchName(); };
    m_answerWait->onTimeout = [this] { waitForAnswer(); };
    m_handover->onTimeout = [this] { handOver(); };
}

FileSending::~FileSending() {
    if (m_view)
        m_view->logicGone();
}

// Example: "a.exe" gives tail "exe", which is not in the list, so the refusal reads "exe" followed
// by RefusedTypeSuffix.
QString FileSending::typeRefusal(const QString& fileName) {
    // The last three characters are looked for anywhere in the list, so
    // "docx" passes as "ocx" and "jpeg" as "peg".
    const QString tail = fileName.right(TypeTailChars).toLower();
    if (AllowedExtensions.contains(tail))
        return QString();
    return tail + RefusedTypeSuffix;
}

// Example: "C:\dir\a.png" gives "a.png"; with no backslash lastIndexOf returns -1, so the whole
// path is kept.
QString FileSending::shownName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString FileSending::answerText(const QString& documentText) {
    return documentText.trimmed();
}

// Detaching the view stops every timer, so no poll goes on without a view.
void FileSending::attach(SendFileView* view, UploadPage* page) {
    m_view = view;
    m_page = page;
    if (!m_view)
        stopAll();
}

void FileSending::openSendFileDialog(const QString& uploadAddress) {
    // m_makeDialog is expected to create the view and attach it; if it does not, the open is only
    // logged.
    if (!m_view && m_makeDialog)
        m_makeDialog(*this);
    if (!m_view || !m_page) {
        qCWarning(lcUpload) << "send-file dialog not available";
        return;
    }
    // Stops any polling left from an earlier dialog before the state is reset and the page
    // reloaded.
    stopAll();
    m_open = true;
    m_sending = false;
    m_chosenPath.clear();
    m_view->showChosenName(QString());
    m_view->showChooseWarning(false);
    m_view->showSending(false);
    const QString server = m_pictureServer ? m_pictureServer() : QString();
    // Without a picture-server callback the URL is just "/" plus the upload address.
    m_page->load(QUrl(server + QLatin1Char('/') + uploadAddress));
    m_view->showDialog();
}

void FileSending::startChoosing() {
    if (!m_view || m_sending)
        return;
    m_view->showChooseWarning(false);
    // The name watch keeps running until stopAll(); while sending, its replies are ignored rather
    // than the timer stopped.
    m_nameWatch->start();
    m_chosenPath.clear();
    m_view->showChosenName(QString());
}

void FileSending::fileChosen(const QString& path) {
    if (m_page && !m_sending && !path.isEmpty())
        m_page->chooseFile(path);
}

void FileSending::watchName() {
    if (!m_page)
        return;
    // The read is asynchronous, so the view and m_sending are checked again when the reply
    // arrives.
    m_page->readChosenPath([this](const QString& value) {
        if (!m_view || m_sending)
            return;
        m_chosenPath = value;
        const QString name = shownName(value);
        m_view->showChosenName(name);
        if (!value.isEmpty() && m_console)
            m_console->setElementValue(FileNameElement, name);
    });
}

void FileSending::sendChosen() {
    if (!m_view || !m_page || m_sending)
        return;
    if (m_chosenPath.isEmpty()) {
        m_view->showChooseWarning(true);
        return;
    }
    // A refused type is only reported; m_sending stays false, so the agent can choose another file
    // and send again.
    const QString refusal = typeRefusal(m_chosenPath);
    if (!refusal.isEmpty()) {
        m_view->tellAgent(refusal);
        return;
    }
    m_sending = true;
    m_view->showSending(true);
    // The answer wait starts before the submit, so an answer that arrives quickly is still polled.
    m_answerWait->start();
    qCInfo(lcUpload) << "sending a file through the upload page";
    m_page->submit();
}

void FileSending::waitForAnswer() {
    if (!m_page)
        return;
    m_page->readAnswerText([this](const QString& text) {
        // An empty answer means the page has not replied yet; an inactive timer means a late reply
        // after stop, which is dropped.
        if (answerText(text).isEmpty() || !m_view || !m_answerWait->isActive())
            return;
        m_answerWait->stop();
        m_sending = false;
        m_view->showSending(false);
        m_view->hideDialog();
        dialogHidden();
    });
}

// Also reached from the view; the isActive check keeps a second call from restarting a running
// handover.
void FileSending::dialogHidden() {
    if (m_open && !m_handover->isActive())
        m_handover->start();
}

void FileSending::handOver() {
    if (!m_page)
        return;
    m_page->readAnswerText([this](const QString& documentText) {
        const QString text = answerText(documentText);
        if (text.isEmpty() || !m_view || !m_handover->isActive())
            return;
        m_handover->stop();
        // Only an exact match with TooLargeAnswer is taken as a refusal; the dialog then stays
        // open and the file is cleared.
        if (text == TooLargeAnswer) {
            qCInfo(lcUpload) << "the picture server refused the file as too large";
            m_chosenPath.clear();
            m_view->showChosenName(QString());
            m_view->tellAgent(TooLargeMessage);
            return;
        }
        const QString server = m_pictureServer ? m_pictureServer() : QString();
        if (m_console) {
            m_console->setElementValue(FileUrlElement, server + QLatin1Char('/') + text);
            m_console->runScript(FileSentScript);
        }
        // m_open is cleared before the timers stop, so a later dialogHidden() does not start the
        // handover again.
        m_open = false;
        stopAll();
        m_view->closeDialog();
    });
}

void FileSending::dialogClosed() {
    // Closing the dialog by any means ends the sending; nothing is handed over.
    m_open = false;
    m_sending = false;
    stopAll();
}

// Only the timers stop here; m_open and m_sending are left to the caller.
void FileSending::stopAll() {
    m_nameWatch->stop();
    m_answerWait->stop();
    m_handover->stop();
}

} // namespace movari
