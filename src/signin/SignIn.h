#pragma once

#include "core/ConsoleReadiness.h"
#include "platform/ManagedTimer.h"
#include "platform/TimerSource.h"
#include "signin/AccountKeeper.h"
#include "signin/ConsoleEntry.h"
#include "signin/FirstStageAnswer.h"
#include "signin/MessagePresenter.h"
#include "signin/SignInForm.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace movari {

class Browser;

// The notice page's "ad" object, kept once read so that the notice windows
// have it after the hidden sign-in browsers are gone.
struct NoticePageValues {
    QString delay;       // "Delay"
    QString lastVersion; // "last_version"
    QString upgradeUrl;  // "upgrade_url"
    QString buttonKind;  // "anniu_leixing"
    QString content;     // "content"
    QString title;       // "ad_title"
    QString moreUrl;     // "more_url"
    QString adUrl;       // "ad_url"
    QString id;          // "ad_id"
};

struct SignInConfig {
    QString programDir;  // where "\peizhi.dll" is written
    QString loginServer; // base address of the login server, no trailing slash
    QString webSite;     // the service's web site (account-anomaly message)
    std::uint8_t passwordKey = 0;
    QString ownVersion = QStringLiteral("2.5.9");
};

// The two-stage sign-in of the login window: the credential check and the
// confirmation through hidden browsers, the advertisement page with its
// upgrade prompt, time-out, retries, auto-login and the one-shot console-ready
// step. It owns the sign-in flags; the login window follows its signals.
class SignIn : public QObject, public ConsoleReadiness {
    Q_OBJECT
public:
    enum class State { Idle, Validating, Requesting, Confirming, LoadingConsole, Ready };
    Q_ENUM(State)

    // Requests sent per run at most: a request goes out only while the
    // attempt counter (sent requests + 1) is below this.
    static constexpr int AttemptLimit = 30;

    static constexpr int FirstStagePollMs = 500;    // first-stage poll
    static constexpr int SecondStagePollMs = 500;   // advertisement page, second stage, delayed notice
    static constexpr int SignInTimeoutMs = 32000;   // from the first request until the console address
    static constexpr int SilentRetryMs = 15000;     // silent retry
    static constexpr int AutoLoginDelayMs = 1000;   // auto-login press
    static constexpr int ConsoleReadyDelayMs = 200; // console-ready step

    static inline const QString AccountPlaceholder = QStringLiteral("ID/手机号/邮箱");
    static inline const QString PasswordPlaceholder = QStringLiteral("密码");
    static inline const QString JobNumberPlaceholder = QStringLiteral("请输入工号");

    static inline const QString TipNoAccount = QStringLiteral("请输入帐号ID或注册邮箱或手机号!");
    static inline const QString TipNoPassword = QStringLiteral("请输入您的密码！忘记密码可以点击上方[找回密码]。");
    static inline const QString TipServerFailed = QStringLiteral("连接服务器失败!请检查网络!");
    static inline const QString TipNetwork = QStringLiteral("您的网络出小差了,请先检查一下您的网络连接!");
    static inline const QString TipWrongPassword = QStringLiteral("您输入的账号或密码不正确,忘记可点击找回密码;");
    static inline const QString TipAlreadySignedIn = QStringLiteral("账号登陆中!设置-系统配置-允许重复登录打勾即可");
    static inline const QString TipTimeout = QStringLiteral("网络连接超时，请重新登录！");
    static inline const QString TipAttemptLimit = QStringLiteral("登录尝试次数过多,请重新启动程序后再试!");
    static inline const QString UpgradeQuestion = QStringLiteral("有新版本,是否升级？");

    SignIn(SignInConfig config, SignInForm& form, AccountKeeper& accounts, ConsoleEntry& console,
           MessagePresenter& messages, TimerSource& timers, QObject* parent = nullptr);
    ~SignIn() override;

    // The hidden login browser, the advertisement (notice page) browser
    // and the console browser. They may arrive
    // after the window is shown; a press before that fails as a network error.
    void attachBrowsers(Browser* login, Browser* advertisement, Browser* console);

    // The sign-in button. A press by the agent is taken only while the button
    // is enabled; retries and auto-login press it regardless.
    enum class PressSource { Agent, Retry, AutoLogin };
    void press(PressSource source = PressSource::Agent);

    // Ends a sign-in under way (Esc, the close box) and returns to Idle without
    // a message. False when none runs: Idle, or the console already on its way.
    bool cancel();
    bool inProgress() const {
        return m_state == State::Validating || m_state == State::Requesting || m_state == State::Confirming;
    }

    // Auto-login (started by the saved accounts at load): one press after the auto-login delay.
    void startAutoLogin();
    void setAutoLoginRunning(bool on) { m_autoLoginRunning = on; }
    bool autoLoginRunning() const { return m_autoLoginRunning; }

    // Console document completed at "about:blank" after the first stage: start
    // the console-ready step; stopConsoleReady cancels a pending one.
    void startConsoleReady();
    void stopConsoleReady();

    State state() const { return m_state; }
    bool buttonEnabled() const { return m_buttonEnabled; }
    int loginAttempts() const { return m_loginAttempts; }
    bool signInSent() const { return m_signInSent; }         // console completions count from here on
    bool signInAccepted() const { return m_firstStageSeen; } // first stage succeeded
    bool awaitingConsole() const { return m_awaitingConsole; }
    bool isConsoleReady() const override { return m_consoleReady; }
    bool confirming() const { return m_confirming; }
    bool secondStageArmed() const { return m_secondStageArmed; }
    bool menuEnabled() const { return m_menuEnabled; }
    qint64 signInTick() const { return m_signInTick; }
    QString consoleServer() const { return m_consoleServer; } // server number of the console address
    QString displayName() const { return m_displayName; }     // NaMeNI
    QString noticeTitle() const { return m_noticeTitle; }
    QString noticeText() const { return m_noticeText; }
    QString adDelay() const { return m_notice.delay; }
    // The notice page's values once read; settled when they were read or the page failed to load.
    const NoticePageValues& noticePage() const { return m_notice; }
    bool noticePageSettled() const;
    QString consoleAddress() const { return m_consoleAddress; }
    int modeNo() const { return m_modeNo; }

    // Timers, for the window and the tests.
    ManagedTimer& firstStagePollTimer() { return *m_firstStagePollTimer; }
    ManagedTimer& secondStagePollTimer() { return *m_secondStagePollTimer; }
    ManagedTimer& signInTimeoutTimer() { return *m_signInTimeoutTimer; }
    ManagedTimer& silentRetryTimer() { return *m_silentRetryTimer; }
    ManagedTimer& autoLoginTimer() { return *m_autoLoginTimer; }
    ManagedTimer& consoleReadyTimer() { return *m_consoleReadyTimer; }

    // The first-stage request for the fields (no navigation).
    QString firstStageAddress(const SignInFields& fields) const;

Q_SIGNALS:
    void stateChanged(movari::SignIn::State state);
    // The press began: boxes disabled, button "登录中", keyboard hidden.
    void pressStarted();
    // Both fields real: the login controls go away and "ID:" + account shows.
    void loginControlsHidden(const QString& accountLabel);
    // Back to Idle: the login controls come back usable (both boxes in the tab
    // order), the login panel shows and the "ID:" label goes.
    void loginUiReset();
    // A message for the tip bar (shown if hidden).
    void tipShown(const QString& text);
    // The tip bar goes away when a sign-in starts with both fields filled.
    void tipBarHidden();
    void passwordFocusRequested();
    // The console browser was sent to the console page.
    void consoleNavigated(const QString& address);
    void consoleReady();
    // The notice of the first-stage answer (title, framed text), for the notice window.
    void noticeReceived(const QString& title, const QString& text);
    // The agent accepted the upgrade: start the updater and end the client.
    void upgradeAccepted();
    // The notice page's values were read (noticePage() holds them).
    void noticePageRead();
    // Console-ready step: the idle setting applies now; the Caps Lock watch ends.
    void idleSettingDue();
    void capsLockWatchStopRequested();

private:
    enum class LoadState { None, Loading, Complete, Failed };

    void setState(State state);
    void validateAndSend(const SignInFields& fields, std::uint64_t generation);
    void sendFirstStage(const SignInFields& fields);
    void finishPress(const QString& account);
    void backToIdle();
    void failWithTip(const QString& text);
    void waitMs(int ms, std::function<void()> then);

    void onFirstStagePoll();
    void handleFirstStageMarkup(const QString& markup);
    void onSecondStagePoll();
    void pollAdvertisement();
    // Reads the notice page's members from index on, then calls done.
    void readNoticePage(std::size_t index, std::function<void()> done);
    void pollSecondStage();
    void handleSecondStage(const QString& islogin);
    void onSignInTimeout();
    void onSilentRetry();
    void onAutoLoginDue();
    void onConsoleReadyDue();
    // A hidden sign-in page lost its renderer: its load will never complete.
    void signInPageEnded(LoadState& load, const QString& page, const QString& reason);

    SignInConfig m_config;
    SignInForm& m_form;
    AccountKeeper& m_accounts;
    ConsoleEntry& m_entry;
    MessagePresenter& m_messages;
    TimerSource& m_timers;

    QPointer<Browser> m_login;
    QPointer<Browser> m_ad;
    QPointer<Browser> m_console;
    LoadState m_loginLoad = LoadState::None;
    LoadState m_adLoad = LoadState::None;

    std::unique_ptr<ManagedTimer> m_firstStagePollTimer, m_secondStagePollTimer, m_signInTimeoutTimer,
        m_silentRetryTimer, m_autoLoginTimer, m_consoleReadyTimer;
    std::vector<std::unique_ptr<ManagedTimer>> m_waits;

    State m_state = State::Idle;
    bool m_buttonEnabled = true;
    std::uint64_t m_pressGeneration = 0;
    int m_loginAttempts = 1;
    bool m_autoLoginRunning = false;
    QString m_encPwd;
    bool m_awaitingConsole = true;
    bool m_consoleReady = false;
    bool m_confirming = false;
    bool m_secondStageArmed = false;
    bool m_menuEnabled = true;
    int m_modeNo = 1;
    bool m_signInSent = false;
    bool m_firstStageSeen = false;
    bool m_secondStagePollStarted = false;
    bool m_adReading = false;
    bool m_upgradeAsked = false;
    bool m_noticePending = true;
    bool m_firstReady = true;
    bool m_readingFirstStage = false;
    bool m_readingSecondStage = false;
    qint64 m_signInTick = 0;
    QString m_firstStageText;
    QString m_consoleAddress;
    QString m_consoleServer;
    QString m_displayName;
    QString m_noticeTitle;
    QString m_noticeText;
    NoticePageValues m_notice;
    bool m_noticeRead = false;
};

} // namespace movari
