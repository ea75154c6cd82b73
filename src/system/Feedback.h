#pragma once

// Problem reports: the agent's own ("问题反馈" in the tray menu) and the script
// errors the console page hands over. Both are sent through the login
// server's error page "/save_error.jsp": the client loads it in a hidden
// browser, fills the page's form fields and presses its submit element.

#include <QObject>
#include <QPointer>
#include <QString>

namespace movari {

class Browser;

struct ProblemReport {
    // Wire values of the kind ("error_type").
    static inline const QString AgentReport = QStringLiteral("1");
    static inline const QString ScriptError = QStringLiteral("0");

    QString kind;
    QString account;
    QString file;
    QString line;
    QString description;
    QString contact;

    // The description of a script error: file, line and text on three labelled lines.
    static QString scriptErrorDescription(const QString& file, const QString& line, const QString& description);
};

// The error page in its hidden browser. A report submitted while the page is
// still loading is sent once it has loaded; a page that fails to load sends
// nothing and says so (failed), so the agent is never told a lost report went out.
class ProblemReportPage final : public QObject {
    Q_OBJECT
public:
    static inline const QString PagePath = QStringLiteral("/save_error.jsp");

    explicit ProblemReportPage(QObject* parent = nullptr);

    // Loads loginServer + "/save_error.jsp" in browser.
    void open(Browser* browser, const QString& loginServer);
    void submit(const ProblemReport& report);
    bool loaded() const { return m_state == State::Loaded; }

    // The script that fills the page's fields ("account", "error_type",
    // "error_file", "error_line", "error_miaoshu", "lianxi") and clicks "sumit".
    static QString submitScript(const ProblemReport& report);

Q_SIGNALS:
    void submitted();
    void failed();

private:
    enum class State { Closed, Loading, Loaded, Failed };
    void send();

    QPointer<Browser> m_browser;
    QMetaObject::Connection m_complete;
    QMetaObject::Connection m_failed;
    State m_state = State::Closed;
    bool m_pending = false;
    ProblemReport m_report;
};

} // namespace movari
