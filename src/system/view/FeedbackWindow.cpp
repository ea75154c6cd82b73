/*
 * Builds the "问题反馈" window as a form with a sent panel laid over it, sized in twips at the given
 * dpi. prepareAgentReport or prepareScriptError must run before a submit: they reset m_report,
 * whose kind both chooses the checks in submitPressed and marks the report as unsent. A submit
 * disables the button and emits submitRequested with a copy. showSent or showSendFailed re-enable
 * the button, and showSent also clears kind, so the same report cannot go twice until "继续反馈" asks
 * for a fresh one.
 */
#include "FeedbackWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace movari {

namespace {
// Uses the same rounding as elsewhere, 1440 twips per inch rounded half up; at 96 dpi the window
// is 8895 → 593 by 5220 → 348 pixels.
int px(int twips, double dpi) {
    return int(twips * dpi / 1440.0 + 0.5);
}
} // namespace

FeedbackWindow::FeedbackWindow(double dpi, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_dpi(dpi) {
    setObjectName(QStringLiteral("feedbackWindow"));
    setWindowTitle(QStringLiteral("问题反馈"));
    setFixedSize(px(WidthTwips, dpi), px(HeightTwips, dpi));

    auto* form = new QWidget(this);
    auto* layout = new QVBoxLayout(form);
    auto* heading = new QLabel(QStringLiteral("movari与您一起走过,请告知我们错误或问题以便我们为大家更正改进；"), form);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(12);
    heading->setFont(bold);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* captionRow = new QHBoxLayout;
    m_caption = new QLabel(QStringLiteral("反馈问题："), form);
    m_caption->setObjectName(QStringLiteral("feedbackCaption"));
    m_hint = new QLabel(form);
    m_hint->setObjectName(QStringLiteral("feedbackHint"));
    captionRow->addWidget(m_caption);
    captionRow->addWidget(m_hint);
    captionRow->addStretch();
    layout->addLayout(captionRow);

    m_description = new QPlainTextEdit(form);
    m_description->setObjectName(QStringLiteral("feedbackDescription"));
    // Twice 840 twips, which is 112 pixels at 96 dpi.
    m_description->setFixedHeight(px(840 * 2, dpi));
    layout->addWidget(m_description);

    auto* contactRow = new QHBoxLayout;
    contactRow->addWidget(new QLabel(QStringLiteral("联系方式："), form));
    m_contact = new QLineEdit(form);
    m_contact->setObjectName(QStringLiteral("feedbackContact"));
    m_contact->setPlaceholderText(ContactPlaceholder);
    contactRow->addWidget(m_contact);
    contactRow->addWidget(new QLabel(QStringLiteral("手机/邮箱/固话/QQ"), form));
    layout->addLayout(contactRow);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("问题反馈后将在48个小时内进行处理"), form));
    m_warning = new QLabel(form);
    m_warning->setObjectName(QStringLiteral("feedbackWarning"));
    m_warning->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    // Shown only for an empty agent report or a failed send; any edit to the description hides it
    // again through the textChanged connection below.
    m_warning->hide();
    bottom->addWidget(m_warning);
    bottom->addStretch();
    m_submit = new QPushButton(QStringLiteral("立即反馈问题"), form);
    m_submit->setObjectName(QStringLiteral("feedbackSubmit"));
    bottom->addWidget(m_submit);
    layout->addLayout(bottom);

    // Not in any layout: it is placed over the whole window by geometry and raised in showSent, so
    // it covers the form instead of pushing it aside.
    m_sentPanel = new QWidget(this);
    m_sentPanel->setObjectName(QStringLiteral("feedbackSentPanel"));
    m_sentPanel->setAutoFillBackground(true);
    auto* sent = new QVBoxLayout(m_sentPanel);
    sent->addStretch();
    sent->addWidget(new QLabel(QStringLiteral("您的问题已提交成功！"), m_sentPanel), 0, Qt::AlignHCenter);
    sent->addWidget(new QLabel(QStringLiteral("我们会尽快分析并处理。"), m_sentPanel), 0, Qt::AlignHCenter);
    auto* sentButtons = new QHBoxLayout;
    auto* again = new QPushButton(QStringLiteral("继续反馈"), m_sentPanel);
    again->setObjectName(QStringLiteral("feedbackAgain"));
    auto* close = new QPushButton(QStringLiteral("关闭"), m_sentPanel);
    close->setObjectName(QStringLiteral("feedbackClose"));
    sentButtons->addStretch();
    sentButtons->addWidget(again);
    sentButtons->addWidget(close);
    sentButtons->addStretch();
    sent->addLayout(sentButtons);
    sent->addStretch();
    m_sentPanel->hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form);
    // The fixed size is already set, so rect() is the final area; showSent sets it again before
    // raising the panel.
    m_sentPanel->setGeometry(rect());

    connect(m_description, &QPlainTextEdit::textChanged, m_warning, &QWidget::hide);
    connect(m_submit, &QPushButton::clicked, this, &FeedbackWindow::submitPressed);
    // Empties both fields and hides the panel; the new kind comes only from whoever answers
    // continueRequested, and until then submitPressed ignores the form because kind is empty.
    connect(again, &QPushButton::clicked, this, [this] {
        m_description->clear();
        m_contact->clear();
        m_sentPanel->hide();
        Q_EMIT continueRequested();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void FeedbackWindow::prepareAgentReport(const QString& account) {
    // Starting from a default report drops the file and line that a previous script error left
    // behind.
    m_report = ProblemReport();
    m_report.kind = ProblemReport::AgentReport;
    m_report.account = account;
    m_caption->setText(QStringLiteral("问题反馈："));
    m_hint->setText(QStringLiteral("[请写出对MOVARI的bug、意见及不足之处]"));
    m_description->setReadOnly(false);
    m_description->clear();
    m_warning->hide();
    m_sentPanel->hide();
}

void FeedbackWindow::prepareScriptError(const QString& account, const QString& file, const QString& line,
                                        const QString& description) {
    m_report = ProblemReport();
    m_report.kind = ProblemReport::ScriptError;
    m_report.account = account;
    m_report.file = file;
    m_report.line = line;
    // The text is set before the box turns read-only, and the caption and hint change to say the
    // text came from the page.
    m_description->setPlainText(ProblemReport::scriptErrorDescription(file, line, description));
    m_caption->setText(QStringLiteral("当前脚本发生错误："));
    m_hint->setText(QStringLiteral("[本错误由系统自动检测]"));
    m_description->setReadOnly(true);
    m_warning->hide();
    m_sentPanel->hide();
}

void FeedbackWindow::placeOver(const QRect& mainWindow) {
    // Centred horizontally: with a main window 1000 wide at x 100 and this window 593 wide, x is
    // 100 + 203 = 303; y is 2200 twips (147 pixels at 96 dpi) below the main window's top.
    move(mainWindow.left() + (mainWindow.width() - width()) / 2, mainWindow.top() + px(2200, m_dpi));
}

void FeedbackWindow::submitPressed() {
    const QString description = m_description->toPlainText();
    // Only the agent's own report needs text; a script error arrives with its description already
    // filled in.
    if (m_report.kind == ProblemReport::AgentReport && description.trimmed().isEmpty()) {
        m_warning->setText(EmptyWarning);
        m_warning->show();
        return;
    }
    if (m_report.kind.isEmpty())
        return; // already sent: "继续反馈" starts a new one
    // A copy, so the description and contact added here do not stay in m_report.
    ProblemReport report = m_report;
    // The box holds "\n" line ends; the description goes with CR LF ones.
    report.description = QString(description).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    report.contact = m_contact->text().trimmed();
    // Stays disabled until showSent or showSendFailed, which keeps a second click from emitting
    // the same report again.
    m_submit->setEnabled(false);
    Q_EMIT submitRequested(report);
}

void FeedbackWindow::showSent() {
    // An empty kind makes submitPressed return at once, even with text still in the box.
    m_report.kind.clear();
    m_submit->setEnabled(true);
    m_sentPanel->setGeometry(rect());
    m_sentPanel->raise();
    m_sentPanel->show();
}

void FeedbackWindow::showSendFailed() {
    m_submit->setEnabled(true);
    // Leaves kind and the text as they were, so the same report can be sent again.
    m_warning->setText(SendFailed);
    m_warning->show();
}

} // namespace movari
