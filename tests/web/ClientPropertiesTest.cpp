// The state fields of movarivb as the console page sees them, with the real
// main window signed in to the demo service on the real engine.

#include "WebTestSupport.h"

#include "DemoClient.h"
#include "TempHome.h"

#include "alerts/view/ConfirmationPopup.h"
#include "app/ClientApp.h"
#include "console/ConsoleClientObject.h"
#include "console/view/SecondaryWindow.h"
#include "console/view/SecondaryWindowSet.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace movari;
using movari::webtest::evaluate;
using movari::webtest::waitFor;

namespace {

class ClientProperties : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        m_service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        ASSERT_NE(m_service->listen(0), 0);
        // A short busy time, so that a held write lock fails a write within the test.
        ASSERT_TRUE(democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), m_service->baseUrl(),
                                                   QStringLiteral("StoreBusyMs=200\n")));
        m_window = std::make_unique<ClientApp>(dir(), ServiceConfig::load(dir()));
        m_window->start();
        ASSERT_TRUE(waitFor([this] { return m_window->browsersReady(); }, 10000));
    }
    void TearDown() override {
        m_window.reset();
        m_service.reset();
        TempHome::TearDown();
    }

    void signInAndWaitForConsole() {
        ASSERT_TRUE(democlient::typeAndPress(*m_window, QStringLiteral("demo"), QStringLiteral("demo123")));
        ASSERT_TRUE(waitFor([this] { return m_window->signIn().state() == SignIn::State::Ready; }));
    }
    QString js(const QString& script) { return evaluate(*m_window->consoleBrowser(), script); }
    bool jsBecomes(const QString& script, const QString& expected) {
        return waitFor([&] { return js(script) == expected; });
    }

    std::unique_ptr<demo::DemoService> m_service;
    std::unique_ptr<ClientApp> m_window;
};

TEST_F(ClientProperties, PageReadsTheStateFieldsAndTheirChanges) {
    signInAndWaitForConsole();
    const QString uname = js(QStringLiteral("document.getElementById('uname').value"));
    ASSERT_FALSE(uname.isEmpty());
    // The server tag of the console address "http://w<tag>.…".
    const QString host = m_window->consoleBrowser()->url().host();
    ASSERT_TRUE(host.startsWith(QLatin1Char('w'))) << host.toStdString();
    const QString tag = host.mid(1).section(QLatin1Char('.'), 0, 0);
    ASSERT_FALSE(tag.isEmpty());

    // Read synchronously, as plain properties of the object.
    EXPECT_TRUE(jsBecomes(QStringLiteral("movarivb.NaMeNI"), uname));
    EXPECT_EQ(js(QStringLiteral("movarivb.Huandizhi")), tag);
    EXPECT_EQ(js(QStringLiteral("movarivb.YNOline")), QStringLiteral("1"));
    EXPECT_EQ(js(QStringLiteral("typeof movarivb.liaotian_neirong + '|' + movarivb.liaotian_neirong")),
              QStringLiteral("string|"));
    // The notice values follow once the delayed notice step has read them from the page.
    EXPECT_TRUE(
        jsBecomes(QStringLiteral("movarivb.anniu_iid + '|' + movarivb.anniu_ghao + '|' + movarivb.anniu_lxdenglu"),
                  js(QStringLiteral("['kuse','use','weblgurl'].map(function (id) {"
                                    "return document.getElementById(id).value; }).join('|')"))));

    // A value changed by the client reaches the page, also in the frame that holds the object by reference.
    m_window->clientObject()->setNaMeNI(QStringLiteral("客服 O'Neil \"2\""));
    EXPECT_TRUE(jsBecomes(QStringLiteral("movarivb.NaMeNI"), QStringLiteral("客服 O'Neil \"2\"")));
    EXPECT_EQ(js(QStringLiteral("frames['beh_safe_page'].document.movarivb.NaMeNI")),
              QStringLiteral("客服 O'Neil \"2\""));

    // The page cannot change the client's state: the property has no setter.
    js(QStringLiteral("try { movarivb.YNOline = '0'; } catch (e) {} ''"));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(m_window->clientObject()->YNOline(), QStringLiteral("1"));
    EXPECT_EQ(js(QStringLiteral("movarivb.YNOline")), QStringLiteral("1"));
}

// A console write that the store cannot do (another program holds the write
// lock past the busy time) is not lost silently: the agent is told, naming the file.
TEST_F(ClientProperties, StoreWriteThatFailsIsToldToTheAgent) {
    signInAndWaitForConsole();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path(QStringLiteral("\\ldb.dll")).toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    js(QStringLiteral("document.getElementById('visitorArrive').click(); 'clicked'"));
    QMessageBox* shown = nullptr;
    const bool told = waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                shown = box;
        return shown != nullptr;
    });
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(told);
    EXPECT_TRUE(shown->text().contains(QStringLiteral("ldb.dll"))) << shown->text().toStdString();
}

} // namespace

// The reference console's section for the secondary windows and stored values,
// through the signed-in client.
// The browser window's confirmation: "是" runs the script in that window's
// page, not in the console; an empty script keeps the pop-up open.
TEST_F(ClientProperties, BrowserWindowConfirmationRunsItsScriptInThatWindow) {
    signInAndWaitForConsole();
    SecondaryWindowSet* windows = m_window->secondaryWindows();
    ASSERT_NE(windows, nullptr);
    js(QStringLiteral("document.getElementById('openWbFrm').click(); 1"));
    ASSERT_TRUE(waitFor([windows] { return windows->window(SecondaryKind::Browser) != nullptr; }));
    SecondaryWindow* browserWindow = windows->window(SecondaryKind::Browser);
    ASSERT_TRUE(waitFor([browserWindow] {
        return evaluate(browserWindow->browser(), QStringLiteral("typeof window.movarivb")) == QStringLiteral("object");
    }));
    js(QStringLiteral("window.__confirmed = 'no'; 1"));
    evaluate(browserWindow->browser(),
             QStringLiteral("window.__confirmed = 'no'; movarivb.WbFrmConfrim('要保存吗？', \"window.__confirmed = 'yes'\"); 1"));
    ASSERT_TRUE(waitFor([this] { return m_window->browserWindowConfirmation() != nullptr; }));
    ConfirmationPopup* popup = m_window->browserWindowConfirmation();
    ASSERT_TRUE(waitFor([popup] { return popup->isVisible(); }));
    EXPECT_EQ(popup->text(), QStringLiteral("要保存吗？"));
    auto* yes = popup->findChild<QPushButton*>(QStringLiteral("confirmButton"));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->text(), QStringLiteral("是"));
    yes->click();
    EXPECT_TRUE(waitFor([browserWindow] {
        return evaluate(browserWindow->browser(), QStringLiteral("window.__confirmed")) == QStringLiteral("yes");
    }));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(js(QStringLiteral("window.__confirmed")), QStringLiteral("no"));

    // No script: "是" leaves the question up.
    evaluate(browserWindow->browser(), QStringLiteral("movarivb.TopConfrim('只是提示', ''); 1"));
    ASSERT_TRUE(waitFor([popup] { return popup->isVisible(); }));
    yes->click();
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(ClientProperties, ConsoleOpensASecondaryWindowAndKeepsValuesWithTheClient) {
    signInAndWaitForConsole();
    SecondaryWindowSet* windows = m_window->secondaryWindows();
    ASSERT_NE(windows, nullptr);
    ASSERT_TRUE(jsBecomes(QStringLiteral("typeof window.movarivb"), QStringLiteral("object")));

    js(QStringLiteral("document.getElementById('openWbFrm').click(); 1"));
    ASSERT_TRUE(waitFor([windows] { return windows->window(SecondaryKind::Browser) != nullptr; }));
    SecondaryWindow* browserWindow = windows->window(SecondaryKind::Browser);
    ASSERT_TRUE(waitFor([browserWindow] {
        return evaluate(browserWindow->browser(), QStringLiteral("typeof window.movarivb")) == QStringLiteral("object");
    }));
    // Its page writes into the console's log.
    evaluate(browserWindow->browser(), QStringLiteral("document.getElementById('toConsole').click(); 1"));
    EXPECT_TRUE(jsBecomes(QStringLiteral("document.getElementById('log').textContent.indexOf('WbFrm 的留言') >= 0"),
                          QStringLiteral("true")));

    // "closeX" of the console hides the window and keeps it.
    js(QStringLiteral("document.getElementById('hideSecondary').click(); 1"));
    EXPECT_TRUE(waitFor([browserWindow] { return !browserWindow->isVisible(); }));
    EXPECT_EQ(windows->window(SecondaryKind::Browser), browserWindow);

    // wreg / rreg: the value comes back without its spaces.
    js(QStringLiteral("document.getElementById('valueWrite').click(); document.getElementById('valueRead').click(); 1"));
    EXPECT_TRUE(jsBecomes(QStringLiteral("document.getElementById('valueShown').textContent"), QStringLiteral("“abc”")));
}
