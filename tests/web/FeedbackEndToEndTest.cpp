// Problem reports from the tray menu's window and the page's script errors,
// real client and engine against the demo service's error page.

#include "DemoClientTest.h"
#include "WebTestSupport.h"

#include "DemoClient.h"
#include "TempHome.h"

#include "app/ClientApp.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"
#include "system/view/FeedbackWindow.h"

#include <QAction>
#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

// Fixture on the shared demo-client base, which supplies m_client and m_service. Tests that need
// an account call signIn() themselves.
class FeedbackEndToEnd : public webtest::DemoClientTest {
protected:
    // Looks up the tray action by its object name. The result is null if the menu has no such
    // child, which the first test asserts against before triggering it.
    QAction* trayEntry() {
        return m_client->trayMenu().findChild<QAction*>(QStringLiteral("feedback"));
    }
    // Searches the feedback window by object name. The window pointer is only non-null once the
    // tray entry or a page script has opened it, so calling this earlier dereferences null.
    template <typename T> T* inWindow(const char* name) {
        return m_client->maintenance().feedbackWindow()->findChild<T*>(QString::fromLatin1(name));
    }
    // Polls for up to 30 s until the service holds exactly count reports. An overshoot, such as a
    // second report when one is expected, keeps it false until the timeout.
    bool reportsBecome(int count) {
        return waitFor([this, count] { return m_service->errorReports().size() == count; }, 30000);
    }
    // index must be below the count that reportsBecome has just confirmed.
    QJsonObject report(int index) { return m_service->errorReports().at(index).toObject(); }
    // A field missing from the report reads as an empty QString. That is how the absent file and
    // line of the agent's report are checked.
    static QString field(const QJsonObject& o, const char* name) { return o.value(QString::fromLatin1(name)).toString(); }
};

// Without a sign-in, the action must only warn. It must create no window and send no POST to
// /save_error.jsp.
TEST_F(FeedbackEndToEnd, BeforeSignInTheTrayEntryRefusesAndOpensNothing) {
    ASSERT_NE(trayEntry(), nullptr);
    trayEntry()->trigger();
    QMessageBox* box = nullptr;
    // Only visible message boxes count. If several are visible, the last one in the list is kept.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("没有登录，无法提交"));
    EXPECT_EQ(m_client->maintenance().feedbackWindow(), nullptr);
    EXPECT_EQ(m_service->requestCount(QStringLiteral("/save_error.jsp")), 0);
}

TEST_F(FeedbackEndToEnd, AgentReportFromTheTrayWindowReachesTheService) {
    signIn();
    trayEntry()->trigger();
    FeedbackWindow* window = m_client->maintenance().feedbackWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("问题反馈"));
    EXPECT_EQ(inWindow<QLabel>("feedbackCaption")->text(), QStringLiteral("问题反馈："));
    EXPECT_EQ(inWindow<QLabel>("feedbackHint")->text(), QStringLiteral("[请写出对MOVARI的bug、意见及不足之处]"));

    // An empty description is refused on the spot.
    inWindow<QPushButton>("feedbackSubmit")->click();
    // The warning shows without a request. reportsBecome(1) below confirms that only the filled-in
    // submit reached the service.
    EXPECT_TRUE(inWindow<QLabel>("feedbackWarning")->isVisible());
    EXPECT_EQ(inWindow<QLabel>("feedbackWarning")->text(), QStringLiteral("不能为空"));

    // The text mixes a line break, an ampersand, quotes, a plus and a percent sign, so the form
    // encoding is checked end to end. Setting text alone hides the warning again.
    inWindow<QPlainTextEdit>("feedbackDescription")->setPlainText(QStringLiteral("提示音不响\n第二行 & 'quote' +1%"));
    EXPECT_FALSE(inWindow<QLabel>("feedbackWarning")->isVisible());
    inWindow<QLineEdit>("feedbackContact")->setText(QStringLiteral("13800000000"));
    inWindow<QPushButton>("feedbackSubmit")->click();
    ASSERT_TRUE(reportsBecome(1));
    const QJsonObject sent = report(0);
    EXPECT_EQ(field(sent, "account"), QStringLiteral("demo"));
    // The tray window sends error_type "1". The page's send_error in the next test passes its own
    // "0" through.
    EXPECT_EQ(field(sent, "error_type"), QStringLiteral("1"));
    EXPECT_EQ(field(sent, "error_file"), QString());
    EXPECT_EQ(field(sent, "error_line"), QString());
    // The browser sends a textarea's line ends as CR LF.
    EXPECT_EQ(field(sent, "error_miaoshu"), QStringLiteral("提示音不响\r\n第二行 & 'quote' +1%"));
    EXPECT_EQ(field(sent, "lianxi"), QStringLiteral("13800000000"));
    // After a send, the sent panel replaces the form. The next steps check that "继续反馈" restores
    // the form with both fields empty.
    EXPECT_TRUE(inWindow<QWidget>("feedbackSentPanel")->isVisible());

    // "继续反馈" starts an empty report; "关闭" closes the window.
    inWindow<QPushButton>("feedbackAgain")->click();
    EXPECT_FALSE(inWindow<QWidget>("feedbackSentPanel")->isVisible());
    EXPECT_TRUE(inWindow<QPlainTextEdit>("feedbackDescription")->toPlainText().isEmpty());
    EXPECT_TRUE(inWindow<QLineEdit>("feedbackContact")->text().isEmpty());
    inWindow<QPushButton>("feedbackClose")->click();
    // Closing is checked through the same pointer obtained when the window opened.
    EXPECT_FALSE(window->isVisible());
}

// The page's own movarivb.send_error opens the window with the values it passed. The trailing 'ok'
// gives evaluate a string result.
TEST_F(FeedbackEndToEnd, ScriptErrorFromThePageIsShownReadOnlyAndSentAsIs) {
    signIn();
    evaluate(*m_client->consoleBrowser(),
             QStringLiteral("movarivb.send_error('0', 'console.js', '42', 'x is not defined'); 'ok'"));
    // The window appears after the script call, not within it, so the test polls. A null window
    // and a hidden one both keep the wait going.
    ASSERT_TRUE(waitFor([this] { return m_client->maintenance().feedbackWindow() && m_client->maintenance().feedbackWindow()->isVisible(); }));
    auto* description = inWindow<QPlainTextEdit>("feedbackDescription");
    EXPECT_TRUE(description->isReadOnly());
    // The file, line and message arguments are laid out on three lines. The first argument does
    // not appear in the text; it becomes error_type.
    EXPECT_EQ(description->toPlainText(), QStringLiteral("文件:console.js\n行：42\n描述:x is not defined"));
    EXPECT_EQ(inWindow<QLabel>("feedbackCaption")->text(), QStringLiteral("当前脚本发生错误："));
    EXPECT_EQ(inWindow<QLabel>("feedbackHint")->text(), QStringLiteral("[本错误由系统自动检测]"));
    // Sent without typing anything.
    inWindow<QPushButton>("feedbackSubmit")->click();
    ASSERT_TRUE(reportsBecome(1));
    const QJsonObject sent = report(0);
    EXPECT_EQ(field(sent, "account"), QStringLiteral("demo"));
    EXPECT_EQ(field(sent, "error_type"), QStringLiteral("0"));
    EXPECT_EQ(field(sent, "error_file"), QStringLiteral("console.js"));
    EXPECT_EQ(field(sent, "error_line"), QStringLiteral("42"));
    // Each \n of the shown description arrives as \r\n, as in the agent report.
    EXPECT_EQ(field(sent, "error_miaoshu"), QStringLiteral("文件:console.js\r\n行：42\r\n描述:x is not defined"));
    // No contact was typed, so lianxi arrives empty.
    EXPECT_EQ(field(sent, "lianxi"), QString());
    // Also listed by the demo service for a person to read.
    const QByteArray listed = webtest::httpGet(QUrl(m_service->baseUrl() + QStringLiteral("/demo/error_reports")));
    EXPECT_TRUE(QString::fromUtf8(listed).contains(QStringLiteral("x is not defined")));
}

} // namespace
