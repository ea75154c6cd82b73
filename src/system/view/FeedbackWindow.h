#pragma once

#include "system/Feedback.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace movari {

// "问题反馈": the agent describes a problem, or sees the script error the page
// reported, adds a contact and sends it. After sending, a panel says it was
// sent and offers "继续反馈" and "关闭".
class FeedbackWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int WidthTwips = 8895;
    static constexpr int HeightTwips = 5220;
    static inline const QString ContactPlaceholder = QStringLiteral("QQ/手机/邮箱-为空不填");
    static inline const QString EmptyWarning = QStringLiteral("不能为空");
    static inline const QString SendFailed = QStringLiteral("提交失败,请检查网络后重试");

    explicit FeedbackWindow(double dpi = 96.0, QWidget* parent = nullptr);

    // The agent's own report: editable, empty description.
    void prepareAgentReport(const QString& account);
    // A script error of the page: its file, line and text, read-only.
    void prepareScriptError(const QString& account, const QString& file, const QString& line,
                            const QString& description);
    // Centred on the main window, 2200 twips below its top.
    void placeOver(const QRect& mainWindow);

    void showSent();
    void showSendFailed();

    QString kind() const { return m_report.kind; }

Q_SIGNALS:
    // "立即反馈问题" with a report that may go.
    void submitRequested(const movari::ProblemReport& report);
    // "继续反馈": a new agent report.
    void continueRequested();

private:
    void submitPressed();

    double m_dpi;
    ProblemReport m_report;
    QLabel* m_caption = nullptr;     // "问题反馈：" / "当前脚本发生错误："
    QLabel* m_hint = nullptr;        // right after the caption
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_contact = nullptr;
    QLabel* m_warning = nullptr;     // "不能为空" or the send failure
    QPushButton* m_submit = nullptr;
    QWidget* m_sentPanel = nullptr;
};

} // namespace movari
