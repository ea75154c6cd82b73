/*
 * Tests the login window's widgets and their wiring to SignIn. The fixture uses a temporary home,
 * fake browsers whose loads the test answers, a fake timer source advanced by hand and a presenter
 * that drops every message. LoginViewTest builds SignIn over a ViewHost that reads the fields back
 * from the view, then creates a 96 dpi LoginView bound to it, deleting it in TearDown.
 * LoginViewFocusTest adds browsers, shows and activates the window, and serves scripted answers so
 * that each failure path runs back to Idle with its focus checked. Standalone tests cover the
 * caps-lock tracker and warning and the confirmation pop-up.
 */
#include "FakeBrowser.h"
#include "FakeTimerSource.h"
#include "QuietConsoleEntry.h"
#include "TempHome.h"

#include "alerts/view/ConfirmationPopup.h"
#include "keyboard/KeyboardWindow.h"
#include "signin/CapsLockTracker.h"
#include "signin/SignIn.h"
#include "signin/view/LoginView.h"
#include "signin/view/WidgetMessagePresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace movari;

namespace {

// Both methods have empty bodies, so no message is shown and confirm never calls its callback,
// leaving nothing to block a test.
class NoMessages final : public MessagePresenter {
public:
    void showTimedMessage(const QString&, const QString&, Icon, int) override {}
    void confirm(const QString&, std::function<void(bool)>) override {}
};

// Holds a reference to the fixture's view pointer, not its value, because host is built while view
// is still null and the view is created later in SetUp.
class ViewHost final : public SignInForm {
public:
    explicit ViewHost(LoginView*& view) : m_view(view) {}
    // SignIn reads the fields from the view only when it asks for them, which is after SetUp has
    // set the pointer.
    SignInFields readFields() override { return m_view->fields(); }

private:
    LoginView*& m_view;
};

class LoginViewTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        SignInConfig config;
        config.programDir = dir();
        // SignIn comes first and the view is bound to it afterwards; the website and link opener
        // must be set before any link test clicks.
        signIn = std::make_unique<SignIn>(config, host, accounts, console, messages, timers);
        view = new LoginView(form, 96.0);
        view->bindSignIn(signIn.get());
        view->setWebSite(QStringLiteral("http://site.test"));
        // Links are collected in opened instead of being opened, so tests can compare the URLs.
        view->setLinkOpener([this](const QString& url) { opened << url; });
    }
    void TearDown() override {
        delete view;
        TempHome::TearDown();
    }
    // Looks a child up by object name and records a failure when it is missing, but EXPECT does
    // not stop the test and null is still returned.
    template <typename T> T* child(const char* name) {
        T* w = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    LoginFormModel form;
    LoginView* view = nullptr;
    // view is declared just above, so the reference is valid from the start, even while view is
    // null.
    ViewHost host{view};
    AccountKeeper accounts;
    QuietConsoleEntry console;
    NoMessages messages;
    FakeTimerSource timers;
    std::unique_ptr<SignIn> signIn;
    QStringList opened;
};

TEST_F(LoginViewTest, ControlsSitAtTheirTwipsPlaces) {
    // At 96 dpi a pixel is 15 twips.
    EXPECT_EQ(view->size(), QSize(358, 233));
    const struct {
        const char* name;
        QPoint at;
    } places[] = {
        {"accountBox", {96, 91}},       {"passwordBox", {96, 128}},          {"keyboardButton", {253, 128}},
        {"registerLink", {285, 92}},    {"recoverPasswordLink", {285, 128}}, {"rememberPasswordBox", {95, 161}},
        {"autoLoginBox", {174, 160}},   {"autoStartBox", {256, 162}},        {"signInButton", {92, 188}},
        {"settingsButton", {5, 209}},   {"modeConcise", {305, 199}},         {"capsLockWarning", {96, 149}},
        {"accountIdLabel", {147, 153}}, {"signinAnimation", {30, 83}}};
    for (const auto& p : places) {
        auto* w = view->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->pos(), p.at) << p.name;
    }
    EXPECT_EQ(child<QPushButton>("signInButton")->size(), QSize(186, 32));
    EXPECT_EQ(child<QPushButton>("signInButton")->text(), QStringLiteral("登  录"));
    EXPECT_EQ(child<QWidget>("signinAnimation")->size(), QSize(246, 69));
}

TEST_F(LoginViewTest, EnlargedDisplayScalesEverything) {
    // At 120 dpi the 5370x3495 twips give 5370/12 = 447.5 and 3495/12 ≈ 291.25, shown as 448x291;
    // the sign-in button at 1380 and 2820 twips lands at (115,235).
    LoginView large(form, 120.0); // 12 twips a pixel
    EXPECT_EQ(large.size(), QSize(448, 291));
    EXPECT_EQ(large.findChild<QWidget*>(QStringLiteral("signInButton"))->geometry(), QRect(115, 235, 232, 40));
}

TEST_F(LoginViewTest, PlaceholdersAreLightGrey) {
    auto* account = child<QComboBox>("accountBox");
    auto* password = child<QLineEdit>("passwordBox");
    EXPECT_EQ(account->lineEdit()->placeholderText(), QStringLiteral("ID/手机号/邮箱"));
    EXPECT_EQ(password->placeholderText(), QStringLiteral("密码"));
    EXPECT_EQ(account->toolTip(), QStringLiteral("ID号/手机号/邮箱"));
    EXPECT_EQ(password->palette().color(QPalette::PlaceholderText), QColor(192, 192, 192));
    EXPECT_EQ(password->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(LoginViewTest, AutoLoginNeedsRealFieldsAndChecksRememberPassword) {
    auto* remember = child<QCheckBox>("rememberPasswordBox");
    auto* autoLogin = child<QCheckBox>("autoLoginBox");
    // The click is refused while account and password are empty, so the box stays unchecked and
    // the form flag stays off.
    autoLogin->click(); // account and password still empty
    EXPECT_FALSE(autoLogin->isChecked());
    EXPECT_FALSE(form.autoLogin);

    form.jobNumber = QStringLiteral("mv");
    form.account = QStringLiteral("agent");
    form.password = QStringLiteral("pw");
    // syncFromForm pushes the form values into the widgets before the second click, which then
    // checks both boxes and starts SignIn's auto-login.
    view->syncFromForm();
    autoLogin->click();
    EXPECT_TRUE(autoLogin->isChecked());
    EXPECT_TRUE(remember->isChecked());
    EXPECT_TRUE(signIn->autoLoginRunning());
    EXPECT_TRUE(form.autoLogin);

    remember->click(); // unchecking "记住密码" unchecks "自动登录"
    EXPECT_FALSE(autoLogin->isChecked());
    // SignIn's auto-login stops with it, and the form flag follows.
    EXPECT_FALSE(signIn->autoLoginRunning());
    EXPECT_FALSE(form.autoLogin);
}

TEST_F(LoginViewTest, TipBarMakesTheWindowTaller) {
    const int before = view->height();
    view->showTipBar(SignIn::TipNoAccount);
    EXPECT_EQ(view->height() - before, 40); // 600 twips
    EXPECT_EQ(child<QLabel>("tipText")->text(), SignIn::TipNoAccount);
    view->showTipBar(SignIn::TipNoPassword); // already shown: no second growth
    EXPECT_EQ(view->height() - before, 40);
    view->hideTipBar();
    EXPECT_EQ(view->height(), before);
}

TEST_F(LoginViewTest, EmptyPressShowsTipAndKeepsTheWindowUsable) {
    // With both fields empty the tip appears at once and the window stays usable; the idle caption
    // is then written without the two spaces it has at start.
    child<QPushButton>("signInButton")->click();
    EXPECT_TRUE(view->tipBarShown());
    EXPECT_EQ(child<QLabel>("tipText")->text(), SignIn::TipNoAccount);
    EXPECT_TRUE(child<QPushButton>("signInButton")->isEnabled());
    EXPECT_EQ(child<QPushButton>("signInButton")->text(), QStringLiteral("登录"));
    EXPECT_TRUE(child<QComboBox>("accountBox")->isEnabled());
}

TEST_F(LoginViewTest, SigningInHidesTheLoginControls) {
    FakeBrowser login, ad, console; // loads that never finish
    signIn->attachBrowsers(&login, &ad, &console);
    child<QComboBox>("accountBox")->setEditText(QStringLiteral("agent"));
    child<QLineEdit>("passwordBox")->setText(QStringLiteral("pw"));
    view->show();
    // The fake browsers never finish, so the sign-in stays in progress, with the busy caption
    // shown and the button disabled.
    child<QPushButton>("signInButton")->click();
    EXPECT_EQ(child<QPushButton>("signInButton")->text(), QStringLiteral("登录中"));
    EXPECT_FALSE(child<QPushButton>("signInButton")->isEnabled());
    // After 600 ms of fake time the login controls are hidden and the account label shows ID:
    // followed by the account.
    timers.advance(600);
    EXPECT_FALSE(child<QLineEdit>("passwordBox")->isVisible());
    EXPECT_FALSE(child<QWidget>("loginPanel")->isVisible());
    EXPECT_TRUE(child<QLabel>("accountIdLabel")->isVisible());
    EXPECT_EQ(child<QLabel>("accountIdLabel")->text(), QStringLiteral("ID:agent"));
    EXPECT_EQ(child<QToolButton>("settingsButton")->x(), 5 - 200); // moved 3000 twips left
}

TEST_F(LoginViewTest, SettingsIconComesBackAfterHidingTwice) {
    view->hideLoginControls(); // auto-login at load
    view->hideLoginControls(); // and again by the press
    view->resetLoginUI();      // a failure
    // After two hides and one reset, the button must be back at its first place.
    EXPECT_EQ(child<QToolButton>("settingsButton")->pos(), QPoint(5, 209));
}

TEST_F(LoginViewTest, LinksOpenTheWebSitePages) {
    view->show();
    for (const char* name : {"recoverPasswordLink", "registerLink"}) {
        // The event is a mouse release, which is what opens a link; its local and global positions
        // are the same point.
        QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(child<QLabel>(name), &press);
    }
    // Each link adds its own page path to the website set in SetUp.
    EXPECT_EQ(opened, (QStringList{"http://site.test/login/findpwd.html", "http://site.test/login/zhuce.html"}));
}

TEST_F(LoginViewTest, LinksAreUnderlinedWhileThePointerIsOverThem) {
    view->show();
    auto* link = child<QLabel>("registerLink");
    EXPECT_FALSE(link->font().underline());
    // Enter and Leave are sent directly, so no real pointer movement is needed; only the link that
    // was entered gets underlined.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    EXPECT_FALSE(child<QLabel>("recoverPasswordLink")->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());
}

TEST_F(LoginViewTest, PresenceChoiceIsAnnounced) {
    auto* menu = view->findChild<QMenu*>(QStringLiteral("presenceMenu"));
    ASSERT_NE(menu, nullptr);
    QSignalSpy chosen(view, &LoginView::presenceChosen);
    // Triggering the invisible entry must set ynoline to 0 and emit presenceChosen exactly once,
    // with 0 and 3.
    menu->findChild<QAction*>(QStringLiteral("presenceInvisible"))->trigger();
    EXPECT_EQ(view->ynoline(), QStringLiteral("0"));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("0"));
    EXPECT_EQ(chosen.at(0).at(1).toInt(), 3);
}

TEST_F(LoginViewTest, KeyboardTypesIntoThePasswordBox) {
    view->show();
    EXPECT_EQ(view->keyboard(), nullptr) << "the keyboard is made when first asked for";
    child<QToolButton>("keyboardButton")->click();
    KeyboardWindow* keyboard = view->keyboard();
    ASSERT_TRUE(keyboard->isVisible());
    // The keyboard opens at the window's top-left plus (40,180).
    EXPECT_EQ(keyboard->pos(), view->window()->geometry().topLeft() + QPoint(40, 180));
    keyboard->findChild<QPushButton*>(QStringLiteral("key_7"))->click();
    keyboard->findChild<QPushButton*>(QStringLiteral("key_q"))->click();
    EXPECT_EQ(view->fields().password, QStringLiteral("7q"));
    // The keys write into the password, which the box shows masked, one asterisk per character.
    EXPECT_EQ(child<QLineEdit>("passwordBox")->displayText(), QStringLiteral("**"));
    // A second click on the same button hides the keyboard again.
    child<QToolButton>("keyboardButton")->click();
    EXPECT_FALSE(keyboard->isVisible());
}

TEST_F(LoginViewTest, FocusGoingToAnotherWindowHidesTheKeyboardAndStopsTheCapsLockWatch) {
    view->show();
    view->activateWindow();
    // Focus checks only mean something once the platform has really activated the window, so the
    // test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    child<QLineEdit>("passwordBox")->setFocus();
    ASSERT_TRUE(view->capsLockWatchRunning());
    child<QToolButton>("keyboardButton")->click();
    KeyboardWindow* keyboard = view->keyboard();
    ASSERT_TRUE(keyboard->isVisible());

    // The keyboard taking the focus itself is not a loss.
    keyboard->activateWindow();
    // The 50 ms wait lets the activation events arrive before the keyboard is checked.
    QTest::qWait(50);
    EXPECT_TRUE(keyboard->isVisible());

    QWidget other;
    other.setGeometry(400, 400, 100, 100);
    other.show();
    other.activateWindow();
    // Once a foreign window is active, both the keyboard and the caps-lock watch must be off.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_FALSE(view->capsLockWatchRunning());
}

// The login server as the window sees it, for one failure of the table.
struct ServerAnswers {
    // When set, the first page load fails; otherwise that load finishes with firstMarkup.
    bool firstFails = false;
    QString firstMarkup;
    // The islogin value of the second load; an empty string leaves that load unanswered, which is
    // what the confirmation-timeout row relies on.
    QString secondIslogin = QStringLiteral("1");
};

// Wraps the given islogin in the first stage's markup, with a console URL whose host begins with
// w1.
QString firstStageAnswer(const char* islogin) {
    return QStringLiteral("<html><body>{\"url\":\"http://w1.localhost:1/c?u=1\",\"uname\":\"a\",\"islogin\":\"%1\","
                          "\"adtitle\":\"t\",\"adtxt\":\"x\",\"adurl\":\"u\"}</body></html>")
        .arg(QString::fromLatin1(islogin));
}

class LoginViewFocusTest : public LoginViewTest {
protected:
    void SetUp() override {
        LoginViewTest::SetUp();
        signIn->attachBrowsers(&login, &ad, &console);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
        account = child<QComboBox>("accountBox");
        password = child<QLineEdit>("passwordBox");
        button = child<QPushButton>("signInButton");
    }
    // Replaces the login browser's handler: a request to /microsoft-lo.jsp is the first stage, and
    // any other path is the second stage, answered only when secondIslogin is non-empty.
    void serve(const ServerAnswers& answers) {
        // answers is captured by copy because the handler runs after serve returns, when the
        // caller's row may be gone.
        login.server = [answers](FakeBrowser& b, const QUrl& url) {
            if (url.path() == QLatin1String("/microsoft-lo.jsp")) {
                if (answers.firstFails)
                    b.fail();
                else
                    b.finish(answers.firstMarkup);
            } else if (!answers.secondIslogin.isEmpty()) {
                b.finish(QStringLiteral("<html></html>"), {{QStringLiteral("islogin"), answers.secondIslogin}});
            }
        };
    }
    void fill(const QString& accountText, const QString& passwordText) {
        account->setEditText(accountText);
        password->setText(passwordText);
    }
    bool accountHasFocus() const {
        // Typing in the combo box happens in its line edit, so focus on either one counts.
        return QApplication::focusWidget() == account || QApplication::focusWidget() == account->lineEdit();
    }
    // The password box is reachable by click and by Tab, and typing goes into it.
    void expectPasswordBoxReachable(const char* name) {
        const QString accountBefore = account->currentText();
        // First check: clicking the account box and then the password box moves the focus, and
        // typed keys land only in the password.
        QTest::mouseClick(account->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(accountHasFocus()) << name;
        QTest::mouseClick(password, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), password) << name;
        password->clear();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pw9"));
        EXPECT_EQ(password->text(), QStringLiteral("pw9")) << name;
        EXPECT_EQ(account->currentText(), accountBefore) << name;

        QTest::mouseClick(account->lineEdit(), Qt::LeftButton);
        // Second check: Tab from the account box must reach the password box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), password) << name;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x")); // Tab selected "pw9": "x" replaces it
        EXPECT_EQ(password->text(), QStringLiteral("x")) << name;
        EXPECT_EQ(account->currentText(), accountBefore) << name;
    }

    FakeBrowser login, ad, console;
    QComboBox* account = nullptr;
    QLineEdit* password = nullptr;
    // Set in SetUp from the children of the shown view, so they are valid for the whole test.
    QPushButton* button = nullptr;
};

struct FailureRow {
    const char* name;
    const char* account;
    const char* password;
    ServerAnswers answers;
};

TEST_F(LoginViewFocusTest, EveryFailureLeavesThePasswordBoxReachable) {
    const FailureRow rows[] = {
        {"account empty", "", "pw", {}},
        {"password empty", "agent", "", {}},
        {"browser error page", "agent", "pw", {true, {}, {}}},
        {"error page markup", "agent", "pw", {false, QStringLiteral("<html>无法显示</html>"), {}}},
        {"local file error page", "agent", "pw", {false, QStringLiteral("<html>系统找不到指定的文件</html>"), {}}},
        {"refused", "agent", "pw", {false, firstStageAnswer("0"), {}}},
        {"wrong password", "agent", "pw", {false, firstStageAnswer("2"), {}}},
        {"account anomaly", "agent", "pw", {false, firstStageAnswer("1"), QStringLiteral("0")}},
        {"signed in elsewhere", "agent", "pw", {false, firstStageAnswer("1"), QStringLiteral("2")}},
        {"unknown answer times out", "agent", "pw", {false, firstStageAnswer("3"), {}}},
        {"confirmation times out", "agent", "pw", {false, firstStageAnswer("1"), QString()}},
    };
    for (const FailureRow& row : rows) {
        // Every row reuses the same window, with serve and fill replacing the previous row's
        // answers and texts, so each row also proves that the failure before it left the window
        // usable.
        serve(row.answers);
        fill(QString::fromUtf8(row.account), QString::fromUtf8(row.password));
        button->click();
        // 40 seconds of fake time is enough for each row, the timeouts included, to end back in
        // Idle.
        timers.advance(40000);
        ASSERT_EQ(signIn->state(), SignIn::State::Idle) << row.name;
        EXPECT_TRUE(button->isEnabled()) << row.name;
        EXPECT_TRUE(password->isVisible() && password->isEnabled()) << row.name;
        EXPECT_EQ(password->focusPolicy(), Qt::StrongFocus) << row.name;
        // The focus waits where the agent types next.
        if (account->currentText().isEmpty())
            EXPECT_TRUE(accountHasFocus()) << row.name;
        else
            EXPECT_EQ(QApplication::focusWidget(), password) << row.name;
        expectPasswordBoxReachable(row.name);
    }
}

TEST_F(LoginViewFocusTest, EnterInEitherBoxSignsIn) {
    // Both pointers are cast to QWidget* so the braced list has a single element type.
    for (QWidget* box : {static_cast<QWidget*>(account), static_cast<QWidget*>(password)}) {
        login.visited.clear();
        serve({false, firstStageAnswer("2"), {}});
        fill(QStringLiteral("agent"), QStringLiteral("pw"));
        box->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return starts validation at once and disables the button; the second Return must not
        // start another load, so the login browser is visited once.
        EXPECT_EQ(signIn->state(), SignIn::State::Validating) << box->objectName().toStdString();
        EXPECT_FALSE(button->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // nothing while it runs
        timers.advance(600);
        EXPECT_EQ(login.visited.size(), 1);
        // One more second lets the islogin 2 answer bring SignIn back to Idle before the next box
        // is tried.
        timers.advance(1000);
        EXPECT_EQ(signIn->state(), SignIn::State::Idle);
    }
}

TEST_F(LoginViewFocusTest, EscapeCancelsASignInAndTheProgramMayStillClose) {
    login.server = [](FakeBrowser&, const QUrl&) {}; // no answer ever
    fill(QStringLiteral("agent"), QStringLiteral("pw"));
    button->click();
    // After 700 ms of fake time the request is out and has no answer.
    timers.advance(700);
    ASSERT_EQ(signIn->state(), SignIn::State::Requesting);
    // Escape goes to whichever widget has focus, or to the view when none does; it must cancel
    // back to Idle and leave the focus on the password box.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Escape);
    EXPECT_EQ(signIn->state(), SignIn::State::Idle);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(password->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), password);

    // Only the agent's close box cancels (tested on X); a close by the program
    // itself (exit from the tray, upgrade) goes through during a sign-in.
    button->click();
    timers.advance(700);
    ASSERT_EQ(signIn->state(), SignIn::State::Requesting);
    // close() returning true means the view let itself close while a sign-in was running.
    EXPECT_TRUE(view->close());
}

// Each step is one key press: whether it was Caps Lock, the text typed, Shift, and a lock bit that
// is -1 when unknown and 0 or 1 when reported. Lower-case text without Shift means off and
// upper-case means on, Shift reverses that, a Caps Lock press from off turns it on, and a reported
// bit decides, e.g. '1' with bit 1 gives on.
TEST(CapsLockTracker, LearnsFromKeys) {
    const struct {
        bool capsKey;
        const char* text;
        bool shift;
        int lockBit;
        bool on;
    } steps[] = {
        {false, "a", false, -1, false}, {true, "", false, -1, true},    {false, "A", false, -1, true},
        {false, "a", true, -1, true},   {false, "a", false, -1, false}, {false, "1", false, 1, true},
        {false, "x", false, 0, false},  {false, "Q", true, -1, false},
    };
    CapsLockTracker tracker;
    for (const auto& s : steps) {
        tracker.keyPressed(s.capsKey, QString::fromLatin1(s.text), s.shift, s.lockBit);
        EXPECT_EQ(tracker.isOn(), s.on) << s.text;
    }
}

// Each tick's result must follow the caps state passed in: false, true, true, false, true.
TEST(CapsLockWarning, ShowsOnceArmedAndHidesWhenOff) {
    CapsLockWarning warning;
    EXPECT_FALSE(warning.tick(false));
    EXPECT_TRUE(warning.tick(true));
    EXPECT_TRUE(warning.tick(true));
    EXPECT_FALSE(warning.tick(false));
    EXPECT_TRUE(warning.tick(true));
}

TEST(ConfirmationPopup, ClientQuestionAnswersAndPlacesItself) {
    ConfirmationPopup popup(ConfirmationPopup::Kind::ClientQuestion, 96.0);
    EXPECT_EQ(popup.objectName(), QStringLiteral("clientQuestion"));
    EXPECT_EQ(popup.size(), QSize(260, 120));
    int answers = 0;
    bool last = false;
    // The owner sits partly above the screen at y -300; 1000 twips is 67 pixels at 96 dpi and 900
    // twips is 60, so the pop-up goes to (100+60, -300+67).
    popup.askModal(QStringLiteral("有新版本,是否升级？"), QRect(100, -300, 358, 233), [&](bool yes) {
        ++answers;
        last = yes;
    });
    // Placed 1000 twips below and 900 right of the window, even above the screen edge.
    EXPECT_EQ(popup.pos(), QPoint(160, -233));
    EXPECT_EQ(popup.text(), QStringLiteral("有新版本,是否升级？"));
    popup.findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    // answer() keeps the last choice, as the string 1 for confirm and 0 for decline.
    EXPECT_EQ(popup.answer(), QStringLiteral("1"));
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(last);
    EXPECT_FALSE(popup.isVisible());

    bool declined = false;
    // On decline this callback runs as well as the answer callback.
    popup.setOnDeclined([&] { declined = true; });
    popup.askModal(QStringLiteral("q"), QRect(0, 0, 100, 100), [&](bool yes) { last = yes; });
    popup.findChild<QPushButton*>(QStringLiteral("declineButton"))->click();
    EXPECT_EQ(popup.answer(), QStringLiteral("0"));
    EXPECT_FALSE(last);
    EXPECT_TRUE(declined);
}

TEST(ConfirmationPopup, TwoQuestionsAtOnceEachKeepTheirOwnAnswer) {
    // The upgrade prompt is up when the page's message arrives: both are answered, each to its own asker.
    QWidget main;
    main.setGeometry(100, 100, 400, 300);
    // Questions asked while one is showing wait in the presenter's single pop-up; waiting() counts
    // the ones not yet shown.
    WidgetMessagePresenter messages(&main, 96.0);
    QStringList answers;
    messages.confirm(QStringLiteral("有新版本,是否升级？"),
                     [&](bool yes) { answers << QStringLiteral("upgrade:%1").arg(yes); });
    messages.confirm(QStringLiteral("页面的消息"), [&](bool yes) { answers << QStringLiteral("page:%1").arg(yes); });
    ConfirmationPopup* popup = messages.tanchu();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->text(), QStringLiteral("有新版本,是否升级？"));
    EXPECT_EQ(popup->waiting(), 1);
    popup->findChild<QPushButton*>(QStringLiteral("declineButton"))->click();
    EXPECT_EQ(answers, QStringList{QStringLiteral("upgrade:0")});
    // The second question shows in its turn.
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->text(), QStringLiteral("页面的消息"));
    popup->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    EXPECT_EQ(answers, (QStringList{QStringLiteral("upgrade:0"), QStringLiteral("page:1")}));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->waiting(), 0);

    // The console's confirmations: each "确定" runs its own script.
    ConfirmationPopup console(ConfirmationPopup::Kind::ConsoleConfirmation, 96.0);
    QStringList run;
    console.setScriptRunner([&](const QString& s) { run << s; });
    // A second confirmation shown while the first is up waits its turn; each confirm runs that
    // question's own script and then shows the next one.
    console.showConfirmation(QStringLiteral("删除访客?"), QStringLiteral("del(1)"), QRect(0, 0, 700, 600), false);
    console.showConfirmation(QStringLiteral("结束对话?"), QStringLiteral("end(2)"), QRect(0, 0, 700, 600), false);
    EXPECT_EQ(console.text(), QStringLiteral("删除访客?"));
    console.findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    EXPECT_EQ(console.text(), QStringLiteral("结束对话?"));
    EXPECT_TRUE(console.isVisible());
    console.findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    EXPECT_EQ(run, (QStringList{QStringLiteral("del(1)"), QStringLiteral("end(2)")}));
    EXPECT_FALSE(console.isVisible());
}

TEST(ConfirmationPopup, ConsoleConfirmationRunsItsScript) {
    const struct {
        ConfirmationPopup::Kind kind;
        const char* name;
        const char* yes;
    } kinds[] = {{ConfirmationPopup::Kind::ConsoleConfirmation, "consoleConfirmation", "确定"},
                 {ConfirmationPopup::Kind::SecondaryConfirmation, "secondaryConfirmation", "是"}};
    for (const auto& k : kinds) {
        ConfirmationPopup popup(k.kind, 96.0);
        EXPECT_EQ(popup.objectName(), QString::fromLatin1(k.name));
        QStringList run;
        popup.setScriptRunner([&](const QString& s) { run << s; });
        auto* yes = popup.findChild<QPushButton*>(QStringLiteral("confirmButton"));
        EXPECT_EQ(yes->text(), QString::fromUtf8(k.yes));

        // An empty script keeps the window open.
        popup.showConfirmation(QStringLiteral("确认删除?"), QString(), QRect(100, 100, 700, 600), false);
        // Centred over the 700-wide owner at 100+(700-260)/2 = 320, and 187 pixels below its top.
        EXPECT_EQ(popup.pos(), QPoint(100 + (700 - 260) / 2, 100 + 187));
        yes->click();
        EXPECT_TRUE(popup.isVisible()) << k.name;
        EXPECT_TRUE(run.isEmpty());
        // With no script, only decline closes the pop-up.
        popup.findChild<QPushButton*>(QStringLiteral("declineButton"))->click();
        EXPECT_FALSE(popup.isVisible()) << k.name;

        popup.showConfirmation(QStringLiteral("确认删除?"), QStringLiteral("del(3)"), QRect(100, 100, 700, 600), false);
        yes->click();
        EXPECT_EQ(run, QStringList{QStringLiteral("del(3)")});
        EXPECT_FALSE(popup.isVisible());

        // A parent hidden above the screen edge leaves the pop-up where it was.
        popup.move(5, 5);
        popup.showConfirmation(QStringLiteral("x"), QStringLiteral("y()"), QRect(100, -400, 700, 600), false);
        EXPECT_EQ(popup.pos(), QPoint(5, 5));
        popup.close();
    }
}

} // namespace
