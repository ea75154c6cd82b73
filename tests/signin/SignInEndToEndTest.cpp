/*
 * Drives the full client window (ClientApp) through sign-in against an in-process demo service
 * bound to a free port, checking what an agent would see and what lands on disk. SetUp builds the
 * service, points the temporary home's service.ini at it and only then loads the config from that
 * home. startWindow creates the window and blocks until its browsers report ready, so typing only
 * happens after that. The waits run the event loop through waitForEvents with long limits because
 * real page loads are involved. TearDown destroys the window before the service it talks to.
 */
#include "DemoClient.h"
#include "EventWait.h"
#include "TempHome.h"

#include "app/ClientApp.h"
#include "console/ConsoleSession.h"
#include "core/SavedAccounts.h"
#include "platform/qt/WebEngineBrowser.h"
#include "service/DemoService.h"
#include "signin/view/LoginView.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

using namespace movari;

namespace {

// Thin alias over waitForEvents: it runs events until condition holds or ms elapses, and the
// assertions check its result.
bool waitFor(const std::function<bool()>& condition, int ms) {
    return waitForEvents(condition, ms);
}

// The real main window against the demo service on an ephemeral port.
class SignInEndToEndTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        service = std::make_unique<demo::DemoService>(ServiceConfig::defaults());
        // Port 0 lets the service pick any free port; a returned 0 means it could not listen, and
        // setup stops.
        const quint16 port = service->listen(0);
        ASSERT_NE(port, 0);
        ASSERT_TRUE(democlient::pointAtDemoService(path(QStringLiteral("\\service.ini")), service->baseUrl()));
        // Loaded after service.ini has been rewritten, so config carries the demo service's base
        // URL.
        config = ServiceConfig::load(dir());
    }
    void TearDown() override {
        window.reset();
        service.reset();
        TempHome::TearDown();
    }

    void startWindow() {
        window = std::make_unique<ClientApp>(dir(), config);
        window->start();
        // Allows up to 10 s for the browser engine; the tests type into the window only after
        // this.
        ASSERT_TRUE(waitFor([this] { return window->browsersReady(); }, 10000));
    }

    void typeAndPress(const QString& account, const QString& password) {
        ASSERT_TRUE(democlient::typeAndPress(*window, account, password));
    }

    std::unique_ptr<demo::DemoService> service;
    ServiceConfig config;
    std::unique_ptr<ClientApp> window;
};

TEST_F(SignInEndToEndTest, ManualSignInReachesTheConsole) {
    // "OnTop" set: the console window must stay on top after the switch from the login layout.
    writeBytes(QStringLiteral("\\peizhi.ini"),
               "autoys:1,OnTop:1,ShowMessage:1,HOOKS:1,AutoHide:0,ckdx:1,kjqd:0,ms:1,\r\n");
    // The window is started after peizhi.ini is written, so it reads OnTop when it starts.
    startWindow();
    EXPECT_TRUE(window->window().isTopmost());
    typeAndPress(QStringLiteral("demo"), QStringLiteral("demo123"));
    ASSERT_TRUE(waitFor([this] { return window->signIn().state() == SignIn::State::Ready; }, 60000))
        << "state " << int(window->signIn().state());
    EXPECT_TRUE(window->signIn().isConsoleReady());
    // The console host starts with "w1.", and consoleServer() reports the digits after the w,
    // which is "1" here.
    EXPECT_TRUE(window->consoleBrowser()->url().host().startsWith(QLatin1String("w1.")));
    EXPECT_TRUE(window->session()->consoleReached());
    EXPECT_EQ(window->signIn().consoleServer(), QStringLiteral("1"));
    EXPECT_TRUE(readBytes(QStringLiteral("\\movari.ini")).contains("[demo]"));
    EXPECT_TRUE(readBytes(QStringLiteral("\\jilu.ini")).startsWith("00demo+mv%"));
    // Exactly one first-stage request reached the service for this sign-in.
    EXPECT_EQ(service->requestCount(QStringLiteral("/microsoft-lo.jsp")), 1);
    EXPECT_TRUE(window->consoleBrowser()->widget()->isVisible());
    EXPECT_TRUE(window->window().consoleLayout());
    EXPECT_TRUE(window->window().isTopmost());

    // The notice page's values outlive the hidden sign-in browsers.
    ASSERT_TRUE(waitFor([this] { return !window->signInBrowsersAlive(); }, 10000));
    // Read only after the sign-in browsers are gone, so these values come from what SignIn kept
    // and not from a live page.
    const NoticePageValues& notice = window->signIn().noticePage();
    EXPECT_EQ(notice.title, QStringLiteral("系统公告"));
    EXPECT_EQ(notice.id, QStringLiteral("7"));
    EXPECT_EQ(notice.buttonKind, QStringLiteral("1"));
    EXPECT_TRUE(notice.moreUrl.endsWith(QLatin1String("/ad1.jsp?id=7"))) << notice.moreUrl.toStdString();
    EXPECT_FALSE(notice.content.isEmpty());

    // Once the console was reached, closing hides the window instead of ending.
    QList<int> ends;
    // Records every code sent through endRequested; an empty list after close shows the process
    // was not asked to end.
    QObject::connect(window.get(), &ClientApp::endRequested, [&ends](int code) { ends << code; });
    window->window().close();
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_FALSE(window->shared().mayEnd);
    EXPECT_TRUE(window->shared().hiddenToTrayBefore);
}

TEST_F(SignInEndToEndTest, UpgradePromptDeclinedSignInGoesOn) {
    // Switches the demo service to its Upgrade advertisement mode, which the test expects to bring
    // up the clientQuestion prompt.
    service->setAdMode(demo::DemoService::AdMode::Upgrade);
    startWindow();
    typeAndPress(QStringLiteral("demo"), QStringLiteral("demo123"));
    QWidget* prompt = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            // Scans every top-level widget on each poll, because the prompt is a separate window;
            // it is found by object name and counts only once it is visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("clientQuestion") && w->isVisible())
                    prompt = w;
            return prompt != nullptr;
        },
        30000));
    EXPECT_EQ(prompt->findChild<QLabel*>(QStringLiteral("message"))->text(), SignIn::UpgradeQuestion);
    prompt->findChild<QPushButton*>(QStringLiteral("declineButton"))->click(); // "关闭"
    // Declining the prompt must not stop the sign-in; it still reaches Ready.
    ASSERT_TRUE(waitFor([this] { return window->signIn().state() == SignIn::State::Ready; }, 60000));
}

TEST_F(SignInEndToEndTest, ClosingBeforeTheConsoleEndsTheProcess) {
    // Built by hand rather than with startWindow so the login window can be checked before the
    // browser engine is ready.
    window = std::make_unique<ClientApp>(dir(), config);
    window->start();
    // The login window is up before the browser engine starts.
    EXPECT_TRUE(window->window().isVisible());
    EXPECT_FALSE(window->browsersReady());
    ASSERT_TRUE(waitFor([this] { return window->browsersReady(); }, 10000));
    QList<int> ends;
    QObject::connect(window.get(), &ClientApp::endRequested, [&ends](int code) { ends << code; });
    window->window().close();
    // Closing before any console was reached asks to end exactly once, with code 0.
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_TRUE(window->shared().mayEnd);
}

TEST_F(SignInEndToEndTest, AutomaticSignInReachesTheConsole) {
    LoginFormModel form;
    form.account = QStringLiteral("demo2");
    form.jobNumber = QStringLiteral("mv");
    form.password = QStringLiteral("demo123");
    form.rememberPassword = true;
    form.autoLogin = true;
    // A saved account with remembered password and auto-login set makes the next start sign in
    // without typing; if saveLastLogin fails, the test stops here.
    SavedAccounts accounts(dir());
    accounts.saveAccount(form);
    ASSERT_TRUE(accounts.saveLastLogin(form));

    startWindow();
    ASSERT_TRUE(waitFor([this] { return window->signIn().state() == SignIn::State::Ready; }, 60000))
        << "state " << int(window->signIn().state());
    EXPECT_TRUE(window->signIn().autoLoginRunning());
    EXPECT_TRUE(window->session()->consoleReached());
}

struct RefusalCase {
    const char* name;
    const char* account;
    const char* password;
    QString tip;
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class SignInRefusalTest : public SignInEndToEndTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal must leave the window ready for another try: the tip is shown, the state is Idle,
// the button is enabled and the password box has focus.
TEST_P(SignInRefusalTest, TipShownAndWindowUsableAgain) {
    startWindow();
    typeAndPress(QString::fromUtf8(GetParam().account), QString::fromUtf8(GetParam().password));
    auto* tip = window->window().findChild<QLabel*>(QStringLiteral("tipText"));
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(waitFor([&] { return tip->isVisible() && !tip->text().isEmpty(); }, 30000));
    EXPECT_EQ(tip->text(), GetParam().tip);
    EXPECT_EQ(window->signIn().state(), SignIn::State::Idle);
    auto* button = window->window().findChild<QPushButton*>(QStringLiteral("signInButton"));
    EXPECT_TRUE(button->isEnabled());
    auto* password = window->window().findChild<QLineEdit*>(QStringLiteral("passwordBox"));
    EXPECT_TRUE(password->isVisible());
    // Back in the tab order, and the focus waits in it for the password to be typed again.
    EXPECT_EQ(password->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(window->window().focusWidget(), password);
}

// The account names steer the demo service's answer, and each case pairs one of them with the tip
// SignIn shows for it. The generator names each test instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Demo, SignInRefusalTest,
    ::testing::Values(RefusalCase{"WrongPassword", "demo", "nope", SignIn::TipWrongPassword},
                      RefusalCase{"Refused", "refused", "demo123", SignIn::TipNetwork},
                      RefusalCase{"SignedInElsewhere", "busy", "demo123", SignIn::TipAlreadySignedIn},
                      RefusalCase{"Unreachable", "unreachable", "demo123", SignIn::TipServerFailed}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

} // namespace
