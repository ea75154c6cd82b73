/*
 * The send-file dialog as FileSending's view: the constructor lays out fixed-size widgets, places
 * the upload page off screen and registers both with FileSending through attach(). Button clicks
 * and the close event go to FileSending while m_sending is set; logicGone() clears it so nothing
 * calls back, and the destructor detaches only while it is still set. A static pending path lets
 * tests answer the next file choice without a file dialog.
 */
#include "upload/view/SendFileDialog.h"

#include "core/ProgramDirectory.h"
#include "platform/DialogFolders.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <optional>

namespace movari {

namespace {
const QString Caption = QStringLiteral("文件传送");
const QString MessageCaption = QStringLiteral("MOVARI");
const QString ChooseText = QStringLiteral("选择文件..");
const QString SendText = QStringLiteral("传送");
const QString TypesHint = QStringLiteral(
    "请选择jpg、gif、png、bmp类型的图片文件，txt文本文件，doc、docx类型word文档，rar，zip类型压缩文件");
const QString SizeHint = QStringLiteral(" 上传文件大小不超过5M");
const QString SendingNote = QStringLiteral("传送中请勿关闭");
// 4290 x 2835 twips at 15 twips a pixel; placed 1900 right of and 4000 below the console's corner.
constexpr QSize DialogSize(286, 189);
// From the comment's twips: 1900/15 ≈ 126.7 and 4000/15 ≈ 266.7, rounded to 127 and 267.
constexpr QPoint OffsetFromAnchor(127, 267);
// The hosted page lies left of the dialog's visible area, shown but out of sight.
constexpr QRect HiddenPageArea(-1000, 0, 600, 300);

// One pending choice shared by all dialogs; chooseClicked() takes it and resets it, so it answers
// only the next click.
std::optional<QString>& nextChoice() {
    static std::optional<QString> choice;
    return choice;
}
} // namespace

SendFileDialog::SendFileDialog(FileSending& sending, QWidget* anchor)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_sending(&sending), m_anchor(anchor), m_page(this) {
    setWindowTitle(Caption);
    setFixedSize(DialogSize);
    setWindowModality(Qt::ApplicationModal);
    // Closing deletes the dialog, and its destructor then detaches it from FileSending.
    setAttribute(Qt::WA_DeleteOnClose);

    m_page.widget()->setGeometry(HiddenPageArea);

    m_choose = new QPushButton(ChooseText, this);
    m_choose->setGeometry(8, 10, 80, 24);
    m_name = new QLineEdit(this);
    m_name->setReadOnly(true);
    m_name->setGeometry(94, 10, 184, 24);
    auto* types = new QLabel(TypesHint, this);
    types->setWordWrap(true);
    types->setGeometry(8, 40, 270, 48);
    auto* size = new QLabel(SizeHint, this);
    size->setGeometry(8, 90, 270, 18);
    m_warning = new QLabel(FileSending::ChooseFirstWarning, this);
    m_warning->setStyleSheet(QStringLiteral("color: red"));
    m_warning->setGeometry(8, 112, 270, 18);
    m_warning->hide();
    m_sendingNote = new QLabel(SendingNote, this);
    m_sendingNote->setGeometry(8, 134, 140, 18);
    m_sendingNote->hide();
    // The engine tells nothing of a form's upload progress: a busy bar shows the file is on its way.
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(8, 156, 270, 16);
    m_progress->hide();
    m_send = new QPushButton(SendText, this);
    m_send->setGeometry(198, 130, 80, 24);

    connect(m_choose, &QPushButton::clicked, this, [this] { chooseClicked(); });
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (m_sending)
            m_sending->sendChosen();
    });
    // Attached last, once every widget exists, since FileSending may drive the view through these
    // pointers from here on.
    m_sending->attach(this, &m_page);
}

SendFileDialog::~SendFileDialog() {
    if (m_sending)
        m_sending->attach(nullptr, nullptr);
}

void SendFileDialog::logicGone() {
    // Cleared first so the destructor and any later click or close skip the logic; hide() raises
    // no closeEvent, so dialogClosed() is not called back.
    m_sending = nullptr;
    hide();
    deleteLater();
}

void SendFileDialog::setNextChoiceForTesting(const QString& path) {
    nextChoice() = path;
}

void SendFileDialog::chooseClicked() {
    if (!m_sending)
        return;
    m_sending->startChoosing();
    // The logic is told before either path, so a test choice goes through the same start as a real
    // one.
    if (nextChoice()) {
        const QString path = *std::exchange(nextChoice(), std::nullopt);
        m_sending->fileChosen(path);
        return;
    }
    // Asked without a nested event loop: the answer comes back to the callback.
    // In the picture folder (or home): never in the program directory, whose files are one click from the visitor.
    auto* chooser = new QFileDialog(this, QString(), DialogFolders::pictures(programDirectory()));
    chooser->setObjectName(QStringLiteral("sendFileChooser"));
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // fileSelected fires only when a choice is accepted, so a cancelled chooser sends nothing to
    // FileSending.
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (m_sending)
            m_sending->fileChosen(path);
    });
    chooser->open();
}

QString SendFileDialog::chosenNameShown() const {
    return m_name->text();
}

bool SendFileDialog::warningShown() const {
    // isHidden() follows the label's own visibility, so these checks hold even while the dialog
    // itself is not shown.
    return !m_warning->isHidden();
}

bool SendFileDialog::sendingShown() const {
    return !m_sendingNote->isHidden();
}

void SendFileDialog::showDialog() {
    if (m_anchor)
        move(m_anchor->frameGeometry().topLeft() + OffsetFromAnchor);
    show();
    raise();
    activateWindow();
}

void SendFileDialog::hideDialog() {
    hide();
}

void SendFileDialog::closeDialog() {
    close();
}

void SendFileDialog::showChosenName(const QString& name) {
    m_name->setText(name);
}

void SendFileDialog::showChooseWarning(bool shown) {
    m_warning->setVisible(shown);
}

void SendFileDialog::showSending(bool sending) {
    m_sendingNote->setVisible(sending);
    m_progress->setVisible(sending);
    m_send->setVisible(!sending);
    m_choose->setEnabled(!sending);
    m_name->setEnabled(!sending);
}

void SendFileDialog::tellAgent(const QString& text) {
    // Without a visible dialog the box gets no parent and stands on its own; it deletes itself
    // when closed, and open() does not block.
    auto* box = new QMessageBox(QMessageBox::Information, MessageCaption, text, QMessageBox::Ok,
                                isVisible() ? this : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->open();
}

void SendFileDialog::closeEvent(QCloseEvent* event) {
    // Reported before the base class accepts the close; with WA_DeleteOnClose the dialog is
    // deleted afterwards.
    if (m_sending)
        m_sending->dialogClosed();
    QDialog::closeEvent(event);
}

} // namespace movari
