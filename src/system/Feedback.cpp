/*
 * Sends problem reports by filling the form on the login server's error page in a browser. open
 * points the browser at the page and follows its load through the states Closed, Loading, Loaded
 * and Failed. submit keeps the report and either sends it at once, waits for the load or emits
 * failed. send runs the script from submitScript and sets the state back to Closed, so each
 * further report needs another open.
 */
#include "Feedback.h"

#include "SystemLog.h"
#include "core/TextEscape.h"
#include "platform/Browser.h"

#include <QUrl>

namespace movari {

QString ProblemReport::scriptErrorDescription(const QString& file, const QString& line, const QString& description) {
    // The three labelled parts are separated by CR LF.
    return QStringLiteral("文件:") + file + QStringLiteral("\r\n") + QStringLiteral("行：") + line +
           QStringLiteral("\r\n") + QStringLiteral("描述:") + description;
}

ProblemReportPage::ProblemReportPage(QObject* parent) : QObject(parent) {}

void ProblemReportPage::open(Browser* browser, const QString& loginServer) {
    // Dropping the previous connections first stops a browser from an earlier open from driving
    // this state; a report still waiting is dropped too.
    disconnect(m_complete);
    disconnect(m_failed);
    m_browser = browser;
    m_pending = false;
    m_state = State::Closed;
    if (!browser)
        return;
    m_state = State::Loading;
    // Only the top-level document counts. Frame loads, and a completion that arrives after the
    // state has left Loading, are ignored.
    m_complete = connect(browser, &Browser::documentComplete, this, [this](const QUrl&, bool isTop) {
        if (!isTop || m_state != State::Loading)
            return;
        m_state = State::Loaded;
        if (m_pending)
            send();
    });
    // failed is emitted here only when a report is waiting; otherwise the Failed state makes the
    // next submit emit it.
    m_failed = connect(browser, &Browser::navigationFailed, this, [this](const QUrl& url) {
        if (m_state != State::Loading)
            return;
        m_state = State::Failed;
        qCWarning(lcSystem).noquote() << "problem report: the error page did not load:" << url.toDisplayString();
        if (m_pending) {
            m_pending = false;
            Q_EMIT failed();
        }
    });
    browser->navigate(QUrl(loginServer + PagePath));
}

void ProblemReportPage::submit(const ProblemReport& report) {
    // The report is stored before the state is checked, so a second submit during loading replaces
    // the first and only the latest one is sent.
    m_report = report;
    switch (m_state) {
    case State::Loaded:
        send();
        return;
    case State::Loading:
        m_pending = true;
        return;
    case State::Closed:
    case State::Failed:
        Q_EMIT failed();
        return;
    }
}

void ProblemReportPage::send() {
    m_pending = false;
    // m_browser is a QPointer, so a browser destroyed after open reads as null here.
    if (!m_browser) {
        Q_EMIT failed();
        return;
    }
    m_browser->page().runScript(submitScript(m_report));
    // The page now posts its form and loads its answer; a further report needs the page again.
    m_state = State::Closed;
    qCInfo(lcSystem).noquote() << "problem report of kind" << m_report.kind << "submitted";
    Q_EMIT submitted();
}

QString ProblemReportPage::submitScript(const ProblemReport& report) {
    // The pointers refer into report and are used only within this call.
    const std::pair<const char*, const QString*> fields[] = {
        {"account", &report.account},         {"error_type", &report.kind},
        {"error_file", &report.file},         {"error_line", &report.line},
        {"error_miaoshu", &report.description}, {"lianxi", &report.contact},
    };
    // Fields are found by name, as the page's form names them, or else by id.
    QString script = QStringLiteral("(function(){function f(n){return document.getElementsByName(n)[0]||"
                                    "document.getElementById(n);}var e;");
    // Each field's name and value go through jsStringLiteral before they are placed in the script;
    // a field the page lacks is skipped by the if(e) test.
    for (const auto& [name, value] : fields)
        script += QStringLiteral("e=f(%1);if(e)e.value=%2;")
                      .arg(jsStringLiteral(QString::fromLatin1(name)), jsStringLiteral(*value));
    // When no "sumit" element is found nothing is clicked, yet send still emits submitted.
    script += QStringLiteral("e=f('sumit');if(e)e.click();})()");
    return script;
}

} // namespace movari
