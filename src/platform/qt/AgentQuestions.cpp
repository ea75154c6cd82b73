/*
 * Implements the agent's questions with Qt widgets, each window parented to the top-level window
 * of the asking widget. pageDialog, saveFile and choosePrinter run their dialog with exec and
 * return only once it is closed. certificate and tell open a message box that deletes itself on
 * close and return at once; certificate answers later through its callback. Object names are set
 * on the windows and controls so that they can be found by name.
 */
#include "platform/qt/AgentQuestions.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace movari {

namespace {

// Texts shared by the dialogs below; Ok is also the button of tell's notices.
const QString Ok = QStringLiteral("确定");
const QString Cancel = QStringLiteral("取消");
const QString StopText = QStringLiteral("禁止此页再显示对话框");

} // namespace

AgentQuestions::DialogAnswer WidgetAgentQuestions::pageDialog(QWidget* owner, DialogKind kind, const QString& title,
                                                              const QString& text, const QString& value,
                                                              bool offerStop) {
    // Window-modal on the page's window: the page waits, other windows go on.
    QDialog dialog(owner ? owner->window() : nullptr);
    dialog.setObjectName(QStringLiteral("pageDialog"));
    dialog.setWindowTitle(title);
    // Without an owner the dialog blocks every window of the application.
    dialog.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(text, &dialog);
    message->setObjectName(QStringLiteral("message"));
    // Plain text, so markup in the page's text is shown as written, not rendered.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message);
    QLineEdit* input = nullptr;
    // Only a prompt has an input field, prefilled with value.
    if (kind == DialogKind::Prompt) {
        input = new QLineEdit(value, &dialog);
        input->setObjectName(QStringLiteral("input"));
        layout->addWidget(input);
    }
    QCheckBox* stop = nullptr;
    if (offerStop) {
        stop = new QCheckBox(StopText, &dialog);
        stop->setObjectName(QStringLiteral("stopDialogs"));
        layout->addWidget(stop);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(Ok, QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("okButton"));
    // An alert gets only the accept button.
    if (kind != DialogKind::Alert)
        buttons->addButton(Cancel, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    DialogAnswer answer;
    // exec runs a nested event loop until a button or closing the window ends the dialog; closing
    // counts as not accepted.
    answer.accepted = dialog.exec() == QDialog::Accepted;
    // The typed text is returned even when the prompt was cancelled, so the caller must check
    // accepted.
    if (input)
        answer.text = input->text();
    // Always false when the checkbox was not offered.
    answer.stopPage = stop && stop->isChecked();
    return answer;
}

void WidgetAgentQuestions::certificate(QWidget* owner, const CertificateQuestion& question,
                                       std::function<void(bool)> answer) {
    // Allocated on the heap, since the box outlives this call.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("证书错误"), question.text(), QMessageBox::NoButton,
                                owner ? owner->window() : nullptr);
    box->setObjectName(QStringLiteral("certificateQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without an owner the box blocks no window.
    box->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    QPushButton* trust = box->addButton(QStringLiteral("信任此证书"), QMessageBox::AcceptRole);
    trust->setObjectName(QStringLiteral("trustButton"));
    QPushButton* refuse = box->addButton(QStringLiteral("不信任"), QMessageBox::RejectRole);
    refuse->setObjectName(QStringLiteral("refuseButton"));
    // Enter and Escape both pick the refusing button, so trusting takes a click on the trust
    // button.
    box->setDefaultButton(refuse);
    box->setEscapeButton(refuse);
    // The QPointer becomes null if the button is destroyed, and the answer is then false.
    QPointer<QPushButton> trusted = trust;
    // finished fires once, however the box is closed; only a click on the trust button answers
    // true. The connection lives as long as the box.
    QObject::connect(box, &QMessageBox::finished, box, [box, trusted, answer = std::move(answer)](int) {
        answer(trusted && box->clickedButton() == trusted);
    });
    // open returns at once; the box deletes itself after closing.
    box->open();
}

QString WidgetAgentQuestions::saveFile(QWidget* owner, const QString& suggestedPath) {
    QFileDialog dialog(owner ? owner->window() : nullptr, QStringLiteral("保存文件"), suggestedPath);
    dialog.setObjectName(QStringLiteral("downloadSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile allows a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // An empty string stands for a cancel or for no file selected.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool WidgetAgentQuestions::choosePrinter(QWidget* owner, QPrinter& printer) {
    QPrintDialog dialog(&printer, owner ? owner->window() : nullptr);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setWindowTitle(QStringLiteral("打印"));
    // On accept, the dialog has written the chosen settings into printer.
    return dialog.exec() == QDialog::Accepted;
}

void WidgetAgentQuestions::tell(QWidget* owner, const QString& title, const QString& text) {
    // The notice is not waited for and deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::NoButton,
                                owner ? owner->window() : nullptr);
    box->setObjectName(QStringLiteral("browserNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(Ok, QMessageBox::AcceptRole);
    box->open();
}

} // namespace movari
