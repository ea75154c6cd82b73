/*
 * Unit tests of SignIn's state machine with fake browsers and a fake timer source, so every delay
 * is stepped exactly with timers.advance and no real network or clock is involved. SetUp wires one
 * RecordingHost as the form, the account keeper and the console entry, records the tips and the
 * moment the login controls hide, and installs a default Scenario through serve. serve replaces
 * the answer callbacks of the login and advertisement browsers. A test therefore changes what the
 * server says by calling serve again with another Scenario, even between presses. Assertions then
 * read the state, the timers, the recorded calls and the URLs each browser visited.
 */
#include "FakeBrowser.h"
#include "FakeTimerSource.h"
#include "TempHome.h"

#include "core/Gbk.h"
#include "core/TextCodecs.h"
#include "signin/SignIn.h"

#include <QUrlQuery>

using namespace movari;

namespace {

// Carries "&amp;" as the first-stage JSON does; the manual test expects the sign-in to load it
// with a plain "&".
const QString ConsoleHome = QStringLiteral("http://w12.localhost:18610/console/index.html?uid=7&amp;k=abc");
// The page the second stage reports under url. The console browser must load exactly this, and its
// host w12 yields consoleServer "12".
const QString ConsolePage = QStringLiteral("http://w12.localhost:18610/console/index.html?uid=7&k=abc&go=1");

// Builds the first-stage answer: a JSON body holding the console URL, the islogin result code and
// the notice fields. The tables use "1" for accepted, "2" for a wrong password, "0" for refused
// and "3" for a code the sign-in does not know.
QString firstStageMarkup(const QString& islogin, const QString& url = ConsoleHome) {
    return QStringLiteral("<html><head></head><body>{\"url\":\"%1\",\"uname\":\"agent\",\"islogin\":\"%2\","
                          "\"adtitle\":\"维护 通知\",\"adtxt\":\"今晚 维护\",\"adurl\":\"http://x/\"}</body></html>")
        .arg(url, islogin);
}

// Implements all three host interfaces at once and logs each callback as a short string in calls,
// so a test can check both which host steps ran and their order. openConsole always returns false,
// and readFields returns whatever fields holds.
class RecordingHost final : public SignInForm, public AccountKeeper, public ConsoleEntry {
public:
    SignInFields readFields() override { return fields; }
    // Looked up in settings; a key missing from the map yields an empty string.
    QString setting(const QString& key) override { return settings.value(key); }
    void prepareConsoleSize(const QString& s) override { calls << QStringLiteral("size:") + s; }
    void firstStageAccepted(bool first) override { calls << QStringLiteral("accepted:%1").arg(first); }
    void noticeReceived(const QString& t, const QString& x) {
        noticeTitle = t;
        noticeText = x;
    }
    void saveSignedInAccount() override { calls << QStringLiteral("save"); }
    void upgradeAccepted() { calls << QStringLiteral("upgrade"); }
    void injectClient() override { calls << QStringLiteral("inject"); }
    void bringToFront() override { calls << QStringLiteral("front"); }
    void updateOnlineStats() override { calls << QStringLiteral("stats"); }
    void moveAccountToTop() override { calls << QStringLiteral("top"); }
    void applyIdleSetting() { calls << QStringLiteral("idle"); }
    void readConsoleConfig() override { calls << QStringLiteral("readConsoleConfig"); }
    void stopCapsLockWatch() { calls << QStringLiteral("caps"); }
    void showConsoleWindow() override { calls << QStringLiteral("show"); }
    void consoleMouseDown() override { calls << QStringLiteral("mousedown"); }
    void showNotice() override { calls << QStringLiteral("notice"); }
    bool openConsole(const QString&) override { return false; }
    void tellPresence() override { calls << QStringLiteral("presence"); }
    void tellLoginPresence() override { calls << QStringLiteral("loginPresence"); }

    SignInFields fields;
    // The ms and ckdx values the sign-in reads through setting();
    // WorkbenchModeAndPlaceholderJobNumber overrides both.
    QMap<QString, QString> settings{{QStringLiteral("ms"), QStringLiteral("1")},
                                    {QStringLiteral("ckdx"), QStringLiteral("1")}};
    QStringList calls;
    QString noticeTitle, noticeText;

    // The sign-in's notifications, recorded in the same list as the calls.
    void follow(SignIn& signIn) {
        QObject::connect(&signIn, &SignIn::noticeReceived,
                         [this](const QString& t, const QString& x) { noticeReceived(t, x); });
        QObject::connect(&signIn, &SignIn::upgradeAccepted, [this] { upgradeAccepted(); });
        QObject::connect(&signIn, &SignIn::idleSettingDue, [this] { applyIdleSetting(); });
        QObject::connect(&signIn, &SignIn::capsLockWatchStopRequested, [this] { stopCapsLockWatch(); });
    }
};

// Records timed messages and confirmation questions. confirm answers at once with answerYes, so
// the sign-in continues inside the call.
class RecordingMessages final : public MessagePresenter {
public:
    struct Shown {
        QString text, caption;
        Icon icon;
        int ms;
    };
    void showTimedMessage(const QString& text, const QString& caption, Icon icon, int ms) override {
        shown.push_back({text, caption, icon, ms});
    }
    void confirm(const QString& text, std::function<void(bool)> answer) override {
        questions << text;
        answer(answerYes);
    }
    std::vector<Shown> shown;
    QStringList questions;
    bool answerYes = false;
};

// The login server as the sign-in sees it: what each page answers.
struct Scenario {
    bool firstFails = false; // the credential check does not load
    // By default the first stage accepts and points at ConsoleHome.
    QString firstMarkup = firstStageMarkup(QStringLiteral("1"));
    // The value of the islogin element on the second-stage page; an empty string stands for a
    // confirmation that never answers.
    QString secondIslogin = QStringLiteral("1");
    // When false, the advertisement page never completes.
    bool adCompletes = true;
    QString lastVersion;
    // Served as ad.Delay; the console-ready test expects the notice exactly this many milliseconds
    // after the ready step.
    QString delay = QStringLiteral("3000");
};

class SignInTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Account, job number, password and two mode flags; WorkbenchModeAndPlaceholderJobNumber
        // flips the flags.
        host.fields = {QStringLiteral("agent01"), QStringLiteral("mv"), QStringLiteral("s3cret!"), true, false};
        SignInConfig config;
        config.programDir = dir();
        config.loginServer = QStringLiteral("http://127.0.0.1:18610");
        config.webSite = QStringLiteral("http://www.example.test");
        // The key the password is encoded with; the manual test compares the password query item
        // against ly_jiami with the same 0x5a.
        config.passwordKey = 0x5a;
        signIn = std::make_unique<SignIn>(config, host, host, host, messages, timers);
        host.follow(*signIn);
        // The order is login, advertisement, console; serve supplies the answers of the first two
        // browsers.
        signIn->attachBrowsers(&login, &ad, &console);
        QObject::connect(signIn.get(), &SignIn::tipShown, [this](const QString& t) { tips << t; });
        // hiddenAt stores the fake clock when the login controls hide, so the delay from press to
        // hide can be measured exactly.
        QObject::connect(signIn.get(), &SignIn::loginControlsHidden, [this](const QString& label) {
            hiddenAt = timers.tickMs();
            idLabel = label;
        });
        serve(Scenario{});
    }

    void serve(const Scenario& s) {
        scenario = s;
        // Routes by path: the first-stage request answers with firstMarkup or fails, and any other
        // URL is the second-stage page, which completes with the islogin and url elements. The
        // callback reads the scenario member when a page loads, not when serve runs.
        login.server = [this](FakeBrowser& b, const QUrl& url) {
            if (url.path() == QLatin1String("/microsoft-lo.jsp")) {
                if (scenario.firstFails)
                    b.fail();
                else
                    b.finish(scenario.firstMarkup);
            } else {
                b.finish(QStringLiteral("<html><body><input id=islogin></body></html>"),
                         {{QStringLiteral("islogin"), scenario.secondIslogin}, {QStringLiteral("url"), ConsolePage}});
            }
        };
        // Completes only when adCompletes is set; its values carry the notice delay, the latest
        // version and an upgrade URL.
        ad.server = [this](FakeBrowser& b, const QUrl&) {
            if (scenario.adCompletes)
                b.finish(QStringLiteral("<html></html>"), {},
                         {{QStringLiteral("ad.Delay"), scenario.delay},
                          {QStringLiteral("ad.last_version"), scenario.lastVersion},
                          {QStringLiteral("ad.upgrade_url"), QStringLiteral("http://x/u")}});
        };
    }

    // Counts only /microsoft-lo.jsp visits, so second-stage loads on the same browser do not add
    // to the number.
    int firstStageRequests() const {
        int n = 0;
        for (const QUrl& u : login.visited)
            n += u.path() == QLatin1String("/microsoft-lo.jsp");
        return n;
    }

    // Checks the full return to Idle: the expected last tip, an enabled button, both the silent
    // retry and the sign-in time-out stopped, and no confirmation pending.
    void expectIdleWithTip(const QString& tip) {
        EXPECT_EQ(signIn->state(), SignIn::State::Idle);
        EXPECT_TRUE(signIn->buttonEnabled());
        ASSERT_FALSE(tips.isEmpty());
        EXPECT_EQ(tips.last(), tip);
        EXPECT_FALSE(signIn->silentRetryTimer().isActive());
        EXPECT_FALSE(signIn->signInTimeoutTimer().isActive());
        EXPECT_FALSE(signIn->confirming());
    }

    FakeTimerSource timers;
    FakeBrowser login, ad, console;
    RecordingHost host;
    RecordingMessages messages;
    std::unique_ptr<SignIn> signIn;
    Scenario scenario;
    QStringList tips;
    qint64 hiddenAt = -1;
    QString idLabel;
};

TEST_F(SignInTest, ManualSignInConfirmsAndLoadsTheConsole) {
    QStringList logged;
    // qInstallMessageHandler takes a plain function pointer, so the handler lambda cannot capture
    // anything; it reaches the list through this static pointer instead.
    static QStringList* sink = nullptr;
    sink = &logged;
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { *sink << m; });

    const qint64 pressedAt = timers.tickMs();
    signIn->press();
    EXPECT_FALSE(signIn->buttonEnabled());
    EXPECT_EQ(signIn->state(), SignIn::State::Validating);
    // 600 ms after the press, the login controls hide with the ID label and the first-stage
    // request goes out.
    timers.advance(600);
    EXPECT_EQ(hiddenAt - pressedAt, 600);
    EXPECT_EQ(idLabel, QStringLiteral("ID:agent01"));
    ASSERT_EQ(firstStageRequests(), 1);

    const QUrl request = login.visited.first();
    const QUrlQuery query(request);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("zh")), QStringLiteral("agent01"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("gh")), QStringLiteral("mv"));
    // The password travels only in encoded form, under the key the config set.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("password")), ly_jiami(QStringLiteral("s3cret!"), 0x5a));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client")), QStringLiteral("vb"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("m")), QStringLiteral("1"));
    // The advertisement page is loaded from the login server alongside the first stage.
    EXPECT_EQ(ad.visited.value(0).toString(), QStringLiteral("http://127.0.0.1:18610/ad.jsp"));

    timers.advance(500); // the first-stage answer is read
    EXPECT_EQ(signIn->state(), SignIn::State::Confirming);
    EXPECT_TRUE(signIn->confirming());
    // The console home from the JSON is loaded on the login browser with "&amp;" decoded and
    // banbenhao=2.5.9 appended.
    EXPECT_EQ(login.visited.last().toString(QUrl::FullyDecoded),
              QStringLiteral("http://w12.localhost:18610/console/index.html?uid=7&k=abc&banbenhao=2.5.9"));
    // The notice text is stored with the inner space of adtxt dropped, three leading spaces and a
    // trailing "...".
    EXPECT_EQ(host.noticeText, QStringLiteral("   今晚维护..."));

    timers.advance(500); // the advertisement page and the second stage
    // At 1600 ms the second stage has answered islogin 1. The console browser then loads the page
    // from its url element, and all sign-in timers are stopped.
    EXPECT_EQ(signIn->state(), SignIn::State::LoadingConsole);
    ASSERT_EQ(console.visited.size(), 1);
    EXPECT_EQ(console.visited.first().toString(), ConsolePage);
    EXPECT_EQ(signIn->consoleServer(), QStringLiteral("12"));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("save")));
    EXPECT_FALSE(signIn->silentRetryTimer().isActive());
    EXPECT_FALSE(signIn->signInTimeoutTimer().isActive());
    EXPECT_FALSE(signIn->secondStagePollTimer().isActive());
    // The typed account is written to peizhi.dll at the press, followed by CRLF.
    EXPECT_EQ(readBytes(QStringLiteral("\\peizhi.dll")), QByteArray("agent01\r\n"));

    // The handler is restored before asserting; the loop then checks that no logged line held the
    // password, plain or encoded.
    qInstallMessageHandler(previous);
    for (const QString& line : logged) {
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret!")));
        EXPECT_FALSE(line.contains(ly_jiami(QStringLiteral("s3cret!"), 0x5a)));
    }
}

TEST_F(SignInTest, ConsoleReadyStepConnectsThePageOnce) {
    console.recording.elements[QStringLiteral("uname")] = QStringLiteral("小王");
    signIn->press();
    // 1600 ms brings a default sign-in to LoadingConsole, as in the manual test. The calls are
    // then cleared so only the ready step's calls remain.
    timers.advance(1600);
    ASSERT_EQ(signIn->state(), SignIn::State::LoadingConsole);
    host.calls.clear();

    // The ready step runs ConsoleReadyDelayMs after startConsoleReady. It takes the display name
    // from the console page's uname element and enables the menu.
    signIn->startConsoleReady();
    timers.advance(SignIn::ConsoleReadyDelayMs);
    EXPECT_EQ(signIn->state(), SignIn::State::Ready);
    EXPECT_TRUE(signIn->isConsoleReady());
    EXPECT_FALSE(signIn->awaitingConsole());
    EXPECT_TRUE(signIn->menuEnabled());
    EXPECT_EQ(signIn->displayName(), QStringLiteral("小王"));
    // The presence is told before and after the client object arrives, the login window's choice once.
    EXPECT_EQ(host.calls, (QStringList{"presence", "inject", "front", "stats", "top", "loginPresence", "idle", "inject",
                                       "readConsoleConfig", "caps", "presence", "show", "mousedown"}));

    // The delayed notice follows after ad.Delay, once.
    timers.advance(2999);
    // The notice is due 3000 ms after the ready step, which is the default ad.Delay: one
    // millisecond short of that nothing shows, and at 3000 it shows once.
    EXPECT_FALSE(host.calls.contains(QStringLiteral("notice")));
    timers.advance(1);
    EXPECT_EQ(host.calls.count(QStringLiteral("notice")), 1);
    EXPECT_FALSE(signIn->secondStagePollTimer().isActive());

    // A second "about:blank" completion runs the step again, without the first-time parts.
    host.calls.clear();
    // Running the step a second time skips moving the account to the top, showing the window and
    // the notice.
    signIn->startConsoleReady();
    timers.advance(SignIn::ConsoleReadyDelayMs);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("top")));
    EXPECT_FALSE(host.calls.contains(QStringLiteral("show")));
    timers.advance(10000);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("notice")));
}

struct FailureCase {
    const char* name;
    // Changes the scenario or the typed fields; serve installs the scenario afterwards.
    std::function<void(SignInTest&, Scenario&, SignInFields&)> setup;
    QString tip;  // expected tip text, or empty when a message box is expected
    int requests; // first-stage requests sent
};

// Makes googletest show only the case name.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SignInFailureTest : public SignInTest, public ::testing::WithParamInterface<FailureCase> {};

// 40 s is past every time-out and retry in the table, so each case has ended by the checks. An
// empty tip means the failure shows a 5 s message box instead of a tip.
TEST_P(SignInFailureTest, ShowsItsMessageAndReturnsToIdle) {
    const FailureCase& c = GetParam();
    Scenario s;
    c.setup(*this, s, host.fields);
    serve(s);
    signIn->press();
    timers.advance(40000);
    if (c.tip.isEmpty()) {
        // Only LocalFileErrorPage takes this path: the message box carries TipServerFailed with an
        // exclamation icon, and no tip is emitted.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, SignIn::TipServerFailed);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("登陆失败"));
        EXPECT_EQ(messages.shown[0].ms, 5000);
        EXPECT_EQ(messages.shown[0].icon, MessagePresenter::Icon::Exclamation);
        EXPECT_EQ(signIn->state(), SignIn::State::Idle);
        EXPECT_TRUE(signIn->buttonEnabled());
        EXPECT_TRUE(tips.isEmpty());
    } else {
        expectIdleWithTip(c.tip);
        EXPECT_TRUE(messages.shown.empty());
    }
    EXPECT_EQ(firstStageRequests(), c.requests);
    EXPECT_TRUE(console.visited.isEmpty());
    // Nothing is retried after a failure.
    timers.advance(60000);
    EXPECT_EQ(firstStageRequests(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    FailureTable, SignInFailureTest,
    ::testing::Values(
        FailureCase{"AccountEmpty", [](SignInTest&, Scenario&, SignInFields& f) { f.account.clear(); },
                    SignIn::TipNoAccount, 0},
        FailureCase{"AccountPlaceholder",
                    [](SignInTest&, Scenario&, SignInFields& f) { f.account = SignIn::AccountPlaceholder; },
                    SignIn::TipNoAccount, 0},
        FailureCase{"PasswordEmpty", [](SignInTest&, Scenario&, SignInFields& f) { f.password.clear(); },
                    SignIn::TipNoPassword, 0},
        FailureCase{"PasswordPlaceholder",
                    [](SignInTest&, Scenario&, SignInFields& f) { f.password = SignIn::PasswordPlaceholder; },
                    SignIn::TipNoPassword, 0},
        FailureCase{"NavigationFailed", [](SignInTest&, Scenario& s, SignInFields&) { s.firstFails = true; },
                    SignIn::TipServerFailed, 1},
        FailureCase{"ErrorPageMarkup",
                    [](SignInTest&, Scenario& s, SignInFields&) {
                        // Markup that holds this error text instead of the JSON answer counts as a
                        // server failure with a tip.
                        s.firstMarkup = QStringLiteral("<html><body>该页无法显示</body></html>");
                    },
                    SignIn::TipServerFailed, 1},
        FailureCase{"LocalFileErrorPage",
                    [](SignInTest&, Scenario& s, SignInFields&) {
                        // This error text is reported through a message box instead of a tip.
                        s.firstMarkup = QStringLiteral("<html><body>系统找不到 指定的文件。</body></html>");
                    },
                    QString(), 1},
        FailureCase{"FirstStageRefused",
                    [](SignInTest&, Scenario& s, SignInFields&) { s.firstMarkup = firstStageMarkup("0", ""); },
                    SignIn::TipNetwork, 1},
        FailureCase{"UnrelatedPageCountsAsRefused",
                    [](SignInTest&, Scenario& s, SignInFields&) { s.firstMarkup = QStringLiteral("<html>hi</html>"); },
                    SignIn::TipNetwork, 1},
        FailureCase{"WrongPassword",
                    [](SignInTest&, Scenario& s, SignInFields&) { s.firstMarkup = firstStageMarkup("2", ""); },
                    SignIn::TipWrongPassword, 1},
        FailureCase{"AccountAnomaly", [](SignInTest&, Scenario& s, SignInFields&) { s.secondIslogin = "0"; },
                    QStringLiteral("账号异常,请联系http://www.example.test官方客服解决;"), 1},
        FailureCase{"SignedInElsewhere", [](SignInTest&, Scenario& s, SignInFields&) { s.secondIslogin = "2"; },
                    SignIn::TipAlreadySignedIn, 1},
        FailureCase{"AdvertisementPageTimeout",
                    [](SignInTest&, Scenario& s, SignInFields&) {
                        s.adCompletes = false;
                        s.secondIslogin = QString(); // the confirmation never answers either
                    },
                    SignIn::TipTimeout, 3}, // the retries at 15 s and 30 s run before the time-out
        FailureCase{"ConfirmationSilentAfterTheNoticePageLoaded",
                    [](SignInTest&, Scenario& s, SignInFields&) { s.secondIslogin = QString(); }, SignIn::TipTimeout,
                    3},
        FailureCase{"UnknownResultCode",
                    [](SignInTest&, Scenario& s, SignInFields&) { s.firstMarkup = firstStageMarkup("3"); },
                    SignIn::TipTimeout, 3}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A hidden sign-in page whose renderer ends will never complete: the sign-in
// ends with the network message instead of waiting for the time-out.
struct RendererEndCase {
    const char* name;
    bool confirmationAnswers; // the second-stage page completes (otherwise it hangs)
    bool firstStageAnswers;   // the first-stage page completes
    int afterMs;              // when the renderer ends, after the press
    bool noticePage;          // the notice page's renderer ends, not the login page's
    // The state the attempt must be in just before the renderer ends.
    SignIn::State stateBefore;
};

// Makes googletest show only the case name.
void PrintTo(const RendererEndCase& c, std::ostream* os) {
    *os << c.name;
}

class SignInRendererEndTest : public SignInTest, public ::testing::WithParamInterface<RendererEndCase> {};

// Uses an advertisement page that never completes and replaces the login answers, so the first
// stage and the confirmation each complete only if the case says so. Ending the renderer at
// afterMs must stop the attempt at once with TipServerFailed and leave both poll timers idle.
TEST_P(SignInRendererEndTest, EndsTheSignInWithTheNetworkMessage) {
    const RendererEndCase& c = GetParam();
    Scenario s;
    s.adCompletes = false;
    serve(s);
    login.server = [this, c](FakeBrowser& b, const QUrl& url) {
        if (url.path() == QLatin1String("/microsoft-lo.jsp")) {
            if (c.firstStageAnswers)
                b.finish(scenario.firstMarkup);
        } else if (c.confirmationAnswers) {
            b.finish(QStringLiteral("<html></html>"), {{QStringLiteral("islogin"), QStringLiteral("1")}});
        }
    };
    signIn->press();
    timers.advance(c.afterMs);
    // Guards the case table: the renderer must end in the intended state. For example, at 2000 ms
    // with only the first stage answering, the attempt is Confirming.
    ASSERT_EQ(signIn->state(), c.stateBefore);
    (c.noticePage ? ad : login).endRenderer();
    expectIdleWithTip(SignIn::TipServerFailed);
    EXPECT_FALSE(signIn->firstStagePollTimer().isActive());
    EXPECT_FALSE(signIn->secondStagePollTimer().isActive());
    // Nothing runs on for the ended attempt.
    const int requests = firstStageRequests();
    // A further minute of fake time shows that the ended attempt neither retries nor loads the
    // console.
    timers.advance(60000);
    EXPECT_EQ(firstStageRequests(), requests);
    EXPECT_EQ(signIn->state(), SignIn::State::Idle);
    EXPECT_TRUE(console.visited.isEmpty());
}

// 50 ms is before the 600 ms request, so LoginPageWhileValidating ends the renderer before
// anything is sent.
INSTANTIATE_TEST_SUITE_P(
    RendererEnds, SignInRendererEndTest,
    ::testing::Values(
        RendererEndCase{"LoginPageWhileValidating", false, false, 50, false, SignIn::State::Validating},
        RendererEndCase{"LoginPageDuringFirstStage", false, false, 2000, false, SignIn::State::Requesting},
        RendererEndCase{"LoginPageDuringConfirmation", false, true, 2000, false, SignIn::State::Confirming},
        RendererEndCase{"NoticePageDuringFirstStage", false, false, 2000, true, SignIn::State::Requesting}),
    [](const ::testing::TestParamInfo<RendererEndCase>& info) { return info.param.name; });

TEST_F(SignInTest, RendererEndAfterTheConsoleIsReadyChangesNothing) {
    signIn->press();
    timers.advance(5000);
    // An about:blank completion on the console browser comes before the ready step; once the state
    // is Ready, ending either hidden renderer has no effect.
    Q_EMIT console.documentComplete(QUrl(QStringLiteral("about:blank")), false);
    signIn->startConsoleReady();
    timers.advance(SignIn::ConsoleReadyDelayMs);
    ASSERT_EQ(signIn->state(), SignIn::State::Ready);
    tips.clear();
    login.endRenderer();
    ad.endRenderer();
    EXPECT_EQ(signIn->state(), SignIn::State::Ready);
    EXPECT_TRUE(tips.isEmpty());
}

// The placeholder makes the sign-in stop with TipNoAccount, yet the typed text is still written to
// peizhi.dll at the press, encoded as GBK and followed by CRLF.
TEST_F(SignInTest, PlaceholderAccountStillRecordsTheTypedText) {
    host.fields.account = SignIn::AccountPlaceholder;
    signIn->press();
    EXPECT_EQ(readBytes(QStringLiteral("\\peizhi.dll")), toGbk(SignIn::AccountPlaceholder) + "\r\n");
}

// A wrong-password answer (islogin 2) returns to Idle within 2000 ms. A second press on the same
// SignIn, with a good scenario, still reaches LoadingConsole.
TEST_F(SignInTest, WrongPasswordThenCorrectSignInSucceeds) {
    Scenario wrong;
    wrong.firstMarkup = firstStageMarkup(QStringLiteral("2"), QString());
    serve(wrong);
    signIn->press();
    timers.advance(2000);
    ASSERT_EQ(signIn->state(), SignIn::State::Idle);
    serve(Scenario{});
    signIn->press();
    timers.advance(2000);
    EXPECT_EQ(signIn->state(), SignIn::State::LoadingConsole);
}

// Here the refusal comes from the second stage, with islogin 2 there; nothing left over from it
// blocks the next press.
TEST_F(SignInTest, RefusedConfirmationDoesNotBlockTheNextSignIn) {
    Scenario elsewhere;
    elsewhere.secondIslogin = QStringLiteral("2");
    serve(elsewhere);
    signIn->press();
    timers.advance(2000);
    ASSERT_EQ(signIn->state(), SignIn::State::Idle);
    serve(Scenario{});
    signIn->press();
    timers.advance(2000);
    EXPECT_EQ(signIn->state(), SignIn::State::LoadingConsole);
}

// An unknown code 3 leaves the attempt in Requesting with the button disabled. Trace: the request
// goes out at 600 ms, nothing more is sent by 5 s or 10 s, and the silent retry presses at 15 s,
// so its request at 15.6 s makes two.
TEST_F(SignInTest, UnknownResultWaitsForTheRetry) {
    Scenario s;
    s.firstMarkup = firstStageMarkup(QStringLiteral("3"));
    serve(s);
    signIn->press();
    timers.advance(5000);
    EXPECT_EQ(signIn->state(), SignIn::State::Requesting);
    EXPECT_FALSE(signIn->buttonEnabled());
    EXPECT_EQ(firstStageRequests(), 1);
    signIn->press(); // the agent cannot press a disabled button
    timers.advance(5000);
    EXPECT_EQ(firstStageRequests(), 1);
    timers.advance(5000 + 600); // pressed again after 15 s
    EXPECT_EQ(firstStageRequests(), 2);
    EXPECT_EQ(signIn->loginAttempts(), 3);
}

// The time-out runs from the moment the request goes out, 600 ms after the press, and the silent
// retries do not restart it. One millisecond before SignInTimeoutMs the attempt is still alive,
// and at exactly that point it ends with TipTimeout.
TEST_F(SignInTest, UnknownResultTimesOutAtThirtyTwoSeconds) {
    Scenario s;
    s.firstMarkup = firstStageMarkup(QStringLiteral("3"));
    serve(s);
    signIn->press();
    timers.advance(600); // the request goes out
    ASSERT_TRUE(signIn->signInTimeoutTimer().isActive());
    timers.advance(SignIn::SignInTimeoutMs - 1);
    EXPECT_NE(signIn->state(), SignIn::State::Idle); // the retries do not restart the time-out
    timers.advance(1);
    expectIdleWithTip(SignIn::TipTimeout);
    EXPECT_FALSE(signIn->firstStagePollTimer().isActive());
}

TEST_F(SignInTest, CancelReturnsToIdleAndSendsNothingMore) {
    // Each row gives a moment after the press and the state the sign-in must be in then. The same
    // SignIn is reused, so requests and stops are compared with counts taken before each press.
    const struct {
        const char* name;
        int afterMs;        // time from the press to the cancel
        SignIn::State at;   // where the sign-in is then
        int requestsBefore; // requests sent by then
    } cases[] = {{"waiting to send", 300, SignIn::State::Validating, 0},
                 {"request without answer", 700, SignIn::State::Requesting, 1},
                 {"confirmation without answer", 1200, SignIn::State::Confirming, 1}};
    for (const auto& c : cases) {
        Scenario s;
        // The confirmation never answers, so at 1200 ms the attempt is still Confirming.
        s.secondIslogin = QString();
        serve(s);
        if (c.at == SignIn::State::Requesting)
            login.server = [](FakeBrowser&, const QUrl&) {}; // the load never ends
        const int before = firstStageRequests();
        const int stopsBefore = login.stops;
        tips.clear();
        signIn->press();
        timers.advance(c.afterMs);
        ASSERT_EQ(signIn->state(), c.at) << c.name;
        // cancel() returns true only when it stopped an attempt; it stops the login browser and
        // shows no tip.
        EXPECT_TRUE(signIn->cancel()) << c.name;
        EXPECT_EQ(signIn->state(), SignIn::State::Idle) << c.name;
        EXPECT_TRUE(signIn->buttonEnabled()) << c.name;
        EXPECT_TRUE(tips.isEmpty()) << c.name;
        EXPECT_GT(login.stops, stopsBefore) << c.name;
        // A minute later, no request has gone out beyond those made before the cancel.
        timers.advance(60000);
        EXPECT_EQ(firstStageRequests() - before, c.requestsBefore) << c.name;
        EXPECT_EQ(signIn->state(), SignIn::State::Idle) << c.name;
        EXPECT_TRUE(tips.isEmpty()) << c.name;
    }
    EXPECT_FALSE(signIn->cancel()); // nothing under way
}

// Once the console is loading, cancel() returns false and the state stays LoadingConsole.
TEST_F(SignInTest, CancelLeavesALoadingConsoleAlone) {
    signIn->press();
    timers.advance(1600);
    ASSERT_EQ(signIn->state(), SignIn::State::LoadingConsole);
    EXPECT_FALSE(signIn->cancel());
    EXPECT_EQ(signIn->state(), SignIn::State::LoadingConsole);
}

// Each unknown answer keeps the attempt alive until it times out. Pressing whenever the state is
// Idle and stepping SilentRetryMs at a time, the run sends 29 first-stage requests before
// TipAttemptLimit appears. The 40 loop steps bound the test if the limit never shows.
TEST_F(SignInTest, AtMostTwentyNineRequestsPerRun) {
    Scenario s;
    s.firstMarkup = firstStageMarkup(QStringLiteral("3"));
    serve(s);
    // Unknown answers time out; the agent presses again each time.
    for (int i = 0; i < 40 && !tips.contains(SignIn::TipAttemptLimit); ++i) {
        if (signIn->state() == SignIn::State::Idle)
            signIn->press();
        timers.advance(SignIn::SilentRetryMs);
    }
    EXPECT_EQ(firstStageRequests(), 29);
    expectIdleWithTip(SignIn::TipAttemptLimit);

    // The 30th press and any later one send nothing and leave the window usable.
    signIn->press();
    timers.advance(5000);
    EXPECT_EQ(firstStageRequests(), 29);
    EXPECT_EQ(signIn->state(), SignIn::State::Idle);
    EXPECT_TRUE(signIn->buttonEnabled());
    timers.advance(60000);
    EXPECT_EQ(firstStageRequests(), 29);
}

// Auto-login presses after 1000 ms, hides the controls 500 ms after that press and sends the
// request 2000 ms after hiding, which is 3500 ms from the start. 2000 ms later the console is
// loading and the auto-login timer has stopped.
TEST_F(SignInTest, AutoLoginPressesOnceAndWaitsLonger) {
    signIn->startAutoLogin();
    timers.advance(999);
    EXPECT_EQ(signIn->state(), SignIn::State::Idle);
    timers.advance(1);
    const qint64 pressedAt = timers.tickMs();
    EXPECT_EQ(signIn->state(), SignIn::State::Validating);
    timers.advance(500);
    EXPECT_EQ(hiddenAt - pressedAt, 500); // 100 ms less before hiding than a manual press
    EXPECT_EQ(firstStageRequests(), 0);
    timers.advance(1999);
    EXPECT_EQ(firstStageRequests(), 0);
    timers.advance(1);
    EXPECT_EQ(firstStageRequests(), 1); // 2000 ms more after hiding
    timers.advance(2000);
    EXPECT_EQ(signIn->state(), SignIn::State::LoadingConsole);
    EXPECT_FALSE(signIn->autoLoginTimer().isActive());
}

// In workbench mode the request carries m=2 and modeNo is 2. The ckdx setting 3 reaches
// prepareConsoleSize at the press, and the placeholder job number goes out as an empty gh.
TEST_F(SignInTest, WorkbenchModeAndPlaceholderJobNumber) {
    host.fields.conciseMode = false;
    host.fields.workbenchMode = true;
    host.fields.jobNumber = SignIn::JobNumberPlaceholder;
    // These characters would start a new query item or a fragment; the checks below show they are
    // encoded into the single zh value.
    host.fields.account = QStringLiteral("a&zh=evil#x");
    host.settings[QStringLiteral("ms")] = QStringLiteral("2");
    host.settings[QStringLiteral("ckdx")] = QStringLiteral("3");
    signIn->press();
    EXPECT_EQ(signIn->modeNo(), 2);
    // prepareConsoleSize runs at the press itself, before the 600 ms request.
    EXPECT_TRUE(host.calls.contains(QStringLiteral("size:3")));
    timers.advance(600);
    ASSERT_EQ(firstStageRequests(), 1);
    const QUrlQuery query(login.visited.first());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("m")), QStringLiteral("2"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("gh")), QString());
    // The account cannot add query keys of its own.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("zh"), QUrl::FullyDecoded), QStringLiteral("a&zh=evil#x"));
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("zh")).size(), 1);
}

struct UpgradeCase {
    const char* name;
    // Served as ad.last_version.
    QString lastVersion;
    bool asked;
};

void PrintTo(const UpgradeCase& c, std::ostream* os) {
    *os << c.name;
}

class SignInUpgradeTest : public SignInTest, public ::testing::WithParamInterface<UpgradeCase> {};

// With the answer preset to yes, a last version other than the 2.5.9 sent as banbenhao asks once
// and emits upgradeAccepted. The same version or an empty one asks nothing.
TEST_P(SignInUpgradeTest, AsksOnlyForAnotherVersion) {
    Scenario s;
    s.lastVersion = GetParam().lastVersion;
    serve(s);
    messages.answerYes = true;
    signIn->press();
    timers.advance(2000);
    // The ready step and 10 s after it give every delayed step, the notice included, time to run.
    signIn->startConsoleReady();
    timers.advance(10000);
    EXPECT_EQ(messages.questions.size(), GetParam().asked ? 1 : 0);
    if (GetParam().asked) {
        EXPECT_EQ(messages.questions.first(), SignIn::UpgradeQuestion);
    }
    EXPECT_EQ(host.calls.count(QStringLiteral("upgrade")), GetParam().asked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Upgrade, SignInUpgradeTest,
                         ::testing::Values(UpgradeCase{"Newer", QStringLiteral("2.6.0"), true},
                                           UpgradeCase{"Same", QStringLiteral("2.5.9"), false},
                                           UpgradeCase{"Empty", QString(), false}),
                         [](const ::testing::TestParamInfo<UpgradeCase>& info) { return info.param.name; });

// The question is declined, since answerYes stays false. Both attempts fail at the second stage
// with islogin 2, yet the same SignIn asks only once and nothing records an upgrade.
TEST_F(SignInTest, UpgradeDeclinedIsNotAskedAgain) {
    Scenario s;
    s.lastVersion = QStringLiteral("3.0.0");
    s.secondIslogin = QStringLiteral("2");
    serve(s);
    signIn->press();
    timers.advance(2000);
    // serve is called again to reinstall the same answers for the second press.
    serve(s);
    signIn->press();
    timers.advance(2000);
    EXPECT_EQ(messages.questions.size(), 1);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("upgrade")));
}

} // namespace
