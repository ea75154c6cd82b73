#pragma once

#include "platform/ManagedTimer.h"
#include "platform/Page.h"
#include "platform/TimerSource.h"
#include "upload/FileSendingOperations.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace movari {

// The picture server's upload page hosted by the send-file dialog, as the
// logic drives it. Reads answer asynchronously; "" when there is nothing.
class UploadPage {
public:
    virtual ~UploadPage() = default;
    virtual void load(const QUrl& address) = 0;
    // Lets the page's file field take the given path (the agent's choice).
    virtual void chooseFile(const QString& path) = 0;
    // The value of the page's file field ("" while none is chosen).
    virtual void readChosenPath(std::function<void(QString)> done) = 0;
    // Submits the page's form.
    virtual void submit() = 0;
    // The text of the server's answer document: "" until a document has
    // finished loading after the submit.
    virtual void readAnswerText(std::function<void(QString)> done) = 0;
};

// The dialog's face as the logic sees it.
class SendFileView {
public:
    virtual ~SendFileView() = default;
    virtual void showDialog() = 0;
    virtual void hideDialog() = 0;
    virtual void closeDialog() = 0;
    virtual void showChosenName(const QString& name) = 0;
    virtual void showChooseWarning(bool shown) = 0;
    // Sending: the "sending" note and progress shown, the controls disabled.
    virtual void showSending(bool sending) = 0;
    // A message box for the agent.
    virtual void tellAgent(const QString& text) = 0;
    // The sending logic is going away: the dialog must not call it again.
    virtual void logicGone() = 0;
};

// Sending a file into the conversation through the picture server's upload
// page: the agent chooses a file, its type is checked, the page's form goes
// up, and once the dialog has gone the server's answer is turned into the
// file's address and handed to the console page ("capture_url",
// "sendfile()"), or a size refusal is shown.
class FileSending final : public FileSendingOperations {
public:
    static constexpr int NameWatchIntervalMs = 200;
    static constexpr int AnswerWaitIntervalMs = 300;
    static constexpr int HandoverIntervalMs = 500;

    static const QString AllowedExtensions;
    static const QString ChooseFirstWarning;
    static const QString RefusedTypeSuffix;
    static const QString TooLargeAnswer;
    static const QString TooLargeMessage;

    explicit FileSending(TimerSource& timers);
    ~FileSending() override;

    void setConsolePage(Page* page) { m_console = page; }
    // The picture server's address for the agent's server ("http://host:port").
    void setPictureServer(std::function<QString()> address) { m_pictureServer = std::move(address); }
    // Makes the dialog when it is first needed; it lives until closed.
    void setDialogFactory(std::function<void(FileSending&)> make) { m_makeDialog = std::move(make); }
    // The dialog's parts, given by the factory (or a test).
    void attach(SendFileView* view, UploadPage* page);

    // FileSendingOperations
    void openSendFileDialog(const QString& uploadAddress) override;

    // From the dialog.
    void fileChosen(const QString& path);
    void startChoosing();
    void sendChosen();
    void dialogHidden();
    void dialogClosed();

    bool isOpen() const { return m_open; }
    QString chosenPath() const { return m_chosenPath; }

    // "" when the file's type may be sent, else the refusal message.
    static QString typeRefusal(const QString& fileName);
    // The file name after the last "\" (the engine reports "C:\fakepath\name").
    static QString shownName(const QString& path);
    // The upload answer: the answer document's text without the white space
    // around it. The server answers the bare address (or its refusal) as
    // text/plain or text/html; the engine shows either as the document's text.
    static QString answerText(const QString& documentText);

private:
    void watchName();
    void waitForAnswer();
    void handOver();
    void stopAll();

    std::function<QString()> m_pictureServer;
    std::function<void(FileSending&)> m_makeDialog;
    Page* m_console = nullptr;
    SendFileView* m_view = nullptr;
    UploadPage* m_page = nullptr;
    QString m_chosenPath;
    bool m_open = false;
    bool m_sending = false;
    std::unique_ptr<ManagedTimer> m_nameWatch;
    std::unique_ptr<ManagedTimer> m_answerWait;
    std::unique_ptr<ManagedTimer> m_handover;
};

} // namespace movari
