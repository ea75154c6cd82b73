#pragma once

#include "upload/FileSending.h"
#include "upload/view/WebUploadPage.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace movari {

// "文件传送": the agent picks a file and sends it; the picture server's upload
// page does the sending, hosted in a browser outside the visible area.
class SendFileDialog final : public QDialog, public SendFileView {
    Q_OBJECT
public:
    // Placed below and right of the anchor window (the console) when shown.
    SendFileDialog(FileSending& sending, QWidget* anchor);
    ~SendFileDialog() override;

    // The next file choice is answered with this path instead of asking the
    // agent; for tests. An empty path answers as a cancelled choice.
    static void setNextChoiceForTesting(const QString& path);

    WebUploadPage& uploadPage() { return m_page; }
    QString chosenNameShown() const;
    bool warningShown() const;
    bool sendingShown() const;

    // SendFileView
    void showDialog() override;
    void hideDialog() override;
    void closeDialog() override;
    void showChosenName(const QString& name) override;
    void showChooseWarning(bool shown) override;
    void showSending(bool sending) override;
    void tellAgent(const QString& text) override;
    void logicGone() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseClicked();

    FileSending* m_sending;
    QPointer<QWidget> m_anchor;
    WebUploadPage m_page;
    QPushButton* m_choose;
    QLineEdit* m_name;
    QLabel* m_warning;
    QLabel* m_sendingNote;
    QProgressBar* m_progress;
    QPushButton* m_send;
};

} // namespace movari
