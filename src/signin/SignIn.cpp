/*
 * Runs the sign-in as a chain of timers and asynchronous browser reads. A press validates the
 * fields, waits, then sends the credential request through the hidden login browser. The
 * first-stage poll reads its answer, the second-stage poll reads the confirmation page and the
 * notice page, and the console-ready step finishes on a single-shot timer. A press generation
 * counter, bumped on every press and every return to Idle, makes the pending waits of an abandoned
 * press do nothing. QPointer guards in the browser callbacks drop answers that arrive after the
 * object is gone, and the reading flags keep one read per page at a time.
 */
#include "signin/SignIn.h"

#include "core/TextFile.h"
#include "signin/SignInLog.h"

#include "core/Gbk.h"
#include "core/ProgramDirectory.h"
#include "core/TextCodecs.h"
#include "platform/Browser.h"

#include <QFile>
#include <QUrlQuery>

namespace movari {

namespace {

// The field's placeholder text counts as no account, so an untouched box fails like an empty one.
bool accountIsReal(const QString& account) {
    return !account.isEmpty() && account != SignIn::AccountPlaceholder;
}

bool passwordIsReal(const QString& password) {
    return !password.isEmpty() && password != SignIn::PasswordPlaceholder;
}

// The markup of the browser's own error pages.
bool isBrowserErrorPage(const QString& markup) {
    // Also matched against the marker that onFirstStagePoll passes itself when the login page
    // failed to load or the browser is missing.
    return markup.contains(QStringLiteral("找不到服务器")) || markup.contains(QStringLiteral("无法显示")) ||
           markup.contains(QStringLiteral("该地址无效"));
}

} // namespace

SignIn::SignIn(SignInConfig config, SignInForm& form, AccountKeeper& accounts, ConsoleEntry& console,
               MessagePresenter& messages, TimerSource& timers, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_form(form), m_accounts(accounts), m_entry(console),
      m_messages(messages), m_timers(timers) {
    // Binds each timer's timeout to a member function. Only the console-ready timer is
    // single-shot; the other five repeat until they are stopped explicitly.
    auto make = [this](int interval, bool singleShot, void (SignIn::*tick)()) {
        auto timer = m_timers.createTimer(interval, singleShot);
        timer->onTimeout = [this, tick] { (this->*tick)(); };
        return timer;
    };
    m_firstStagePollTimer = make(FirstStagePollMs, false, &SignIn::onFirstStagePoll);
    m_secondStagePollTimer = make(SecondStagePollMs, false, &SignIn::onSecondStagePoll);
    m_signInTimeoutTimer = make(SignInTimeoutMs, false, &SignIn::onSignInTimeout);
    m_silentRetryTimer = make(SilentRetryMs, false, &SignIn::onSilentRetry);
    m_autoLoginTimer = make(AutoLoginDelayMs, false, &SignIn::onAutoLoginDue);
    m_consoleReadyTimer = make(ConsoleReadyDelayMs, true, &SignIn::onConsoleReadyDue);
}

SignIn::~SignIn() = default;

void SignIn::attachBrowsers(Browser* login, Browser* advertisement, Browser* console) {
    m_login = login;
    m_ad = advertisement;
    m_console = console;
    if (login) {
        // Only the top-level document completes a load, and only one still Loading, so a late
        // completion cannot overwrite Failed.
        connect(login, &Browser::documentComplete, this, [this](const QUrl&, bool isTop) {
            if (isTop && m_loginLoad == LoadState::Loading)
                m_loginLoad = LoadState::Complete;
        });
        // A failed navigation marks Failed from any state; the first-stage poll turns this into
        // the server-failed tip.
        connect(login, &Browser::navigationFailed, this, [this](const QUrl&) { m_loginLoad = LoadState::Failed; });
        connect(login, &Browser::renderProcessEnded, this, [this](const QString& reason) {
            signInPageEnded(m_loginLoad, QStringLiteral("sign-in page"), reason);
        });
    }
    if (advertisement) {
        connect(advertisement, &Browser::documentComplete, this, [this](const QUrl&, bool isTop) {
            if (isTop && m_adLoad == LoadState::Loading)
                m_adLoad = LoadState::Complete;
        });
        connect(advertisement, &Browser::navigationFailed, this, [this](const QUrl&) { m_adLoad = LoadState::Failed; });
        connect(advertisement, &Browser::renderProcessEnded, this,
                [this](const QString& reason) { signInPageEnded(m_adLoad, QStringLiteral("notice page"), reason); });
    }
}

void SignIn::signInPageEnded(LoadState& load, const QString& page, const QString& reason) {
    // A page that was loading or being read will not answer.
    if (load == LoadState::Loading)
        load = LoadState::Failed;
    const bool signingIn = m_state == State::Validating || m_state == State::Requesting || m_state == State::Confirming;
    qCWarning(lcSignIn).noquote() << "the renderer of the hidden" << page << reason
                                  << (signingIn ? "- the sign-in ends" : "- no sign-in was waiting for it");
    // Clearing the notice page's reading flag lets the next load of that page be read again.
    if (&load == &m_adLoad)
        m_adReading = false;
    // Outside Validating, Requesting and Confirming nothing else changes; the page just stays
    // Failed.
    if (!signingIn)
        return;
    m_readingFirstStage = false;
    m_readingSecondStage = false;
    m_firstStagePollTimer->stop();
    m_secondStagePollTimer->stop();
    ++m_pressGeneration; // waits of the press that are still running do nothing
    failWithTip(TipServerFailed);
}

// Emits only on an actual change, so repeated calls with the same state are silent.
void SignIn::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

QString SignIn::firstStageAddress(const SignInFields& fields) const {
    const QString account = QString(fields.account).remove(AccountPlaceholder);
    const QString jobNumber = QString(fields.jobNumber).remove(JobNumberPlaceholder);
    // This is the value press stored from ly_jiami with the configured key, not the typed text.
    // QString::remove strips every occurrence of the placeholder.
    const QString password = QString(m_encPwd).remove(PasswordPlaceholder);
    // Values are percent-encoded so that an account holding "&" or "#" cannot
    // add or cut query keys.
    QUrlQuery query;
    auto add = [&query](const QString& key, const QString& value) {
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("zh"), account);
    add(QStringLiteral("gh"), jobNumber);
    add(QStringLiteral("password"), password);
    add(QStringLiteral("client"), QStringLiteral("vb"));
    // Concise mode wins over workbench mode; with neither, no m key is sent.
    if (fields.conciseMode)
        add(QStringLiteral("m"), QStringLiteral("1"));
    else if (fields.workbenchMode)
        add(QStringLiteral("m"), QStringLiteral("2"));
    // FullyEncoded keeps the percent escapes made above in the final address.
    return m_config.loginServer + QStringLiteral("/microsoft-lo.jsp?") + query.query(QUrl::FullyEncoded);
}

void SignIn::press(PressSource source) {
    if (source == PressSource::Agent && !m_buttonEnabled)
        return;

    // Console mode and size for this sign-in.
    m_modeNo = m_form.setting(QStringLiteral("ms")) == QLatin1String("2") ? 2 : 1;
    const QString sizeSetting = m_form.setting(QStringLiteral("ckdx"));
    // Only the values 1 and 3 reach the console entry; any other setting calls nothing there.
    if (sizeSetting == QLatin1String("1") || sizeSetting == QLatin1String("3"))
        m_entry.prepareConsoleSize(sizeSetting);

    m_signInSent = true;
    m_menuEnabled = false;
    // Restarted on every press, retries included, so a retry fires 15 s after the latest press
    // unless backToIdle or the console address stops it.
    m_silentRetryTimer->start(SilentRetryMs);
    m_buttonEnabled = false;
    // Captured here and compared in the delayed steps: any later press or backToIdle makes this
    // press's waits do nothing.
    const std::uint64_t generation = ++m_pressGeneration;
    Q_EMIT pressStarted();
    setState(State::Validating);

    const SignInFields fields = m_form.readFields();
    // The notice page loads only when both fields are real. m_noticeRead is reset so that
    // pollAdvertisement reads this load again.
    if (accountIsReal(fields.account) && passwordIsReal(fields.password) && m_ad) {
        m_adLoad = LoadState::Loading;
        m_noticeRead = false;
        m_ad->navigate(QUrl(m_config.loginServer + QStringLiteral("/ad.jsp")));
    }
    // Must come before validateAndSend, since firstStageAddress reads m_encPwd rather than the
    // fields' password.
    m_encPwd = ly_jiami(fields.password, m_config.passwordKey);
    validateAndSend(fields, generation);
}

void SignIn::validateAndSend(const SignInFields& fields, std::uint64_t generation) {
    // Validation failures return to Idle at once and still record the typed account.
    if (!accountIsReal(fields.account)) {
        failWithTip(TipNoAccount);
        finishPress(fields.account);
        return;
    }
    if (!passwordIsReal(fields.password)) {
        failWithTip(TipNoPassword);
        Q_EMIT passwordFocusRequested();
        finishPress(fields.account);
        return;
    }
    auto send = [this, fields, generation] {
        if (generation != m_pressGeneration)
            return;
        sendFirstStage(fields);
        finishPress(fields.account);
    };
    // By hand the wait is 100 ms, then 500 ms, then the send runs at once: 600 ms in all. Under
    // auto-login it is 0 ms (run now), then 500 ms, then 2000 ms: 2500 ms in all. The generation
    // is checked before the controls are hidden and again before the send.
    waitMs(m_autoLoginRunning ? 0 : 100, [this, fields, generation, send] {
        waitMs(500, [this, fields, generation, send] {
            if (generation != m_pressGeneration)
                return;
            Q_EMIT loginControlsHidden(QStringLiteral("ID:") + fields.account);
            Q_EMIT tipBarHidden();
            waitMs(m_autoLoginRunning ? 2000 : 0, send);
        });
    });
}

void SignIn::sendFirstStage(const SignInFields& fields) {
    if (m_loginAttempts >= AttemptLimit) {
        // Nothing more is sent in this run; the window must not stay in "登录中".
        failWithTip(TipAttemptLimit);
        return;
    }
    if (!m_login) {
        failWithTip(TipServerFailed);
        return;
    }
    // The counter starts at 1, so after 29 sends it is 30. Every later press, silent retries
    // included, ends with the attempt-limit tip, and backToIdle stops the retry.
    ++m_loginAttempts;
    // Runs from the first request of a sign-in (retries do not restart it)
    // until the console address arrives, whatever the server answers.
    if (!m_signInTimeoutTimer->isActive())
        m_signInTimeoutTimer->start(SignInTimeoutMs);
    m_loginLoad = LoadState::Loading;
    // StrictMode parses the address as already encoded, with no tolerant fix-ups.
    m_login->navigate(QUrl(firstStageAddress(fields), QUrl::StrictMode));
    // The poll reads the page only once m_loginLoad leaves Loading.
    m_firstStagePollTimer->start(FirstStagePollMs);
    setState(State::Requesting);
}

void SignIn::finishPress(const QString& account) {
    // The account typed at the last attempt, for support.
    QString error;
    // A failed write is only logged; the sign-in goes on either way.
    if (!TextFile::writeBytes(programFile(m_config.programDir, QStringLiteral("\\peizhi.dll")), toGbk(account) + "\r\n",
                              &error))
        qCWarning(lcSignIn) << "last attempted account not kept:" << error;
    // Runs both after a validation failure and right after the first-stage request is sent.
    m_firstStageText.clear();
}

void SignIn::backToIdle() {
    ++m_pressGeneration; // pending waits of the press send nothing any more
    // The second-stage poll is not stopped here: it also reads the notice page, and the callers
    // that must end it stop it themselves.
    m_firstStagePollTimer->stop();
    m_silentRetryTimer->stop();
    m_signInTimeoutTimer->stop();
    m_confirming = false;
    m_menuEnabled = true;
    m_buttonEnabled = true;
    Q_EMIT loginUiReset();
    setState(State::Idle);
}

void SignIn::failWithTip(const QString& text) {
    Q_EMIT tipShown(text);
    backToIdle();
}

void SignIn::waitMs(int ms, std::function<void()> then) {
    // Zero or negative waits run synchronously, inside the caller.
    if (ms <= 0) {
        then();
        return;
    }
    // Drops only spent waits, meaning inactive with their callback cleared. Waits not yet due keep
    // their timer alive in m_waits.
    std::erase_if(m_waits, [](const std::unique_ptr<ManagedTimer>& t) { return !t->isActive() && !t->onTimeout; });
    auto timer = m_timers.createTimer(ms, true);
    ManagedTimer* raw = timer.get();
    raw->onTimeout = [raw, then = std::move(then)] {
        // Copied before clearing onTimeout, because clearing it destroys this lambda, and the
        // captured then with it, while it runs.
        auto run = then;
        raw->onTimeout = nullptr; // marks the wait as spent
        run();
    };
    m_waits.push_back(std::move(timer));
    raw->start();
}

void SignIn::onFirstStagePoll() {
    // One read at a time: ticks during a pending read do nothing.
    if (m_readingFirstStage)
        return;
    if (m_login && m_loginLoad == LoadState::Loading)
        return;
    // A missing browser or a failed load goes through the same handler as the browser's own error
    // page and ends in the server-failed tip.
    if (!m_login || m_loginLoad == LoadState::Failed) {
        handleFirstStageMarkup(QStringLiteral("找不到服务器"));
        return;
    }
    m_readingFirstStage = true;
    QPointer<SignIn> self(this);
    m_login->readDocumentHtml([self](const QString& html) {
        if (!self)
            return;
        self->m_readingFirstStage = false;
        // An answer that arrives after the poll was stopped (cancel, time-out, an earlier answer)
        // is dropped.
        if (self->m_firstStagePollTimer->isActive())
            self->handleFirstStageMarkup(html);
    });
}

void SignIn::handleFirstStageMarkup(const QString& html) {
    if (isBrowserErrorPage(html)) {
        m_firstStagePollTimer->stop();
        failWithTip(TipServerFailed);
        return;
    }
    QString markup = html;
    // FirstStageAnswer::parse expects markup without spaces and line breaks.
    markup.remove(QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // A page holding this text ends the sign-in with a 5-second message box instead of the tip
    // bar.
    if (markup.contains(QStringLiteral("系统找不到指定的文件"))) {
        m_firstStagePollTimer->stop();
        backToIdle();
        m_messages.showTimedMessage(TipServerFailed, QStringLiteral("登陆失败"), MessagePresenter::Icon::Exclamation,
                                    5000);
        return;
    }

    const FirstStageAnswer answer = FirstStageAnswer::parse(markup);
    m_firstStageText = answer.resultText;
    m_noticeTitle = answer.noticeTitle;
    m_noticeText = frameNoticeText(answer.noticeText);
    Q_EMIT noticeReceived(m_noticeTitle, m_noticeText);

    // An empty result text changes nothing here; the poll still stops below, leaving the sign-in
    // to the silent retry or the time-out. A result with no leading digits reads as 0 and gives
    // the network tip.
    if (!answer.resultText.isEmpty()) {
        switch (answer.result) {
        case 1: {
            m_signInTick = m_timers.tickMs();
            // True only before the first accepted answer; later sign-ins pass false.
            const bool firstTime = !m_firstStageSeen;
            m_entry.firstStageAccepted(firstTime);
            m_secondStageArmed = true;
            m_confirming = true;
            m_consoleAddress = answer.url;
            if (m_login) {
                m_loginLoad = LoadState::Loading;
                // This is the confirmation page: the address from the answer with the version
                // appended. The second-stage poll reads its islogin element.
                m_login->navigate(QUrl(answer.url + QStringLiteral("&banbenhao=") + m_config.ownVersion));
            }
            // Restarted on every success, not only the first: after a refused
            // confirmation a later sign-in must be watched and timed out again.
            if (!m_secondStagePollTimer->isActive())
                m_secondStagePollTimer->start(SecondStagePollMs);
            if (!m_signInTimeoutTimer->isActive())
                m_signInTimeoutTimer->start(SignInTimeoutMs);
            m_firstStageSeen = true;
            setState(State::Confirming);
            break;
        }
        case 0:
            failWithTip(TipNetwork);
            break;
        case 2:
            failWithTip(TipWrongPassword);
            break;
        default:
            break; // stays "登录中" until the retry presses again
        }
    }
    // Every handled answer ends this poll; the next request starts it again.
    m_firstStagePollTimer->stop();
}

void SignIn::onSecondStagePoll() {
    pollAdvertisement();
    // Until the console-ready step clears m_awaitingConsole, ticks also check the confirmation
    // page. Afterwards the same timer times the delayed notice, which is shown once and then stops
    // the timer.
    if (m_awaitingConsole) {
        pollSecondStage();
    } else if (m_consoleReady && m_noticePending) {
        m_noticePending = false;
        m_entry.showNotice();
        m_secondStagePollTimer->stop();
    }
}

namespace {
// The "ad" members read from the notice page, in reading order, with where each is kept.
const struct {
    const char* name;
    QString NoticePageValues::*field;
} NoticeMembers[] = {
    {"Delay", &NoticePageValues::delay},
    {"last_version", &NoticePageValues::lastVersion},
    {"upgrade_url", &NoticePageValues::upgradeUrl},
    {"anniu_leixing", &NoticePageValues::buttonKind},
    {"content", &NoticePageValues::content},
    {"ad_title", &NoticePageValues::title},
    {"more_url", &NoticePageValues::moreUrl},
    {"ad_url", &NoticePageValues::adUrl},
    {"ad_id", &NoticePageValues::id},
};
} // namespace

void SignIn::readNoticePage(std::size_t index, std::function<void()> done) {
    // Past the last member, or with the advertisement browser gone, done runs now so that the
    // reading flag is cleared.
    if (index >= std::size(NoticeMembers) || !m_ad) {
        done();
        return;
    }
    QPointer<SignIn> self(this);
    // Members are read one after another in table order, each read started from the previous one's
    // answer.
    m_ad->page().readProperty(QStringLiteral("ad"), QString::fromLatin1(NoticeMembers[index].name),
                              [self, index, done = std::move(done)](const QString& value) mutable {
                                  // If this object is gone the chain stops and done never runs.
                                  if (!self)
                                      return;
                                  self->m_notice.*(NoticeMembers[index].field) = value;
                                  self->readNoticePage(index + 1, std::move(done));
                              });
}

bool SignIn::noticePageSettled() const {
    // A missing advertisement browser counts as settled, so nothing waits for a page that cannot
    // come.
    return m_noticeRead || m_adLoad == LoadState::Failed || !m_ad;
}

void SignIn::pollAdvertisement() {
    // The notice page is read once per load, not on every poll tick.
    if (!m_ad || m_adLoad != LoadState::Complete || m_adReading || m_noticeRead)
        return;
    m_adReading = true;
    QPointer<SignIn> self(this);
    readNoticePage(0, [self] {
        if (!self)
            return;
        self->m_adReading = false;
        self->m_noticeRead = true;
        const NoticePageValues& notice = self->m_notice;
        // Asked at most once per object, since backToIdle does not reset m_upgradeAsked. An empty
        // last_version, or one equal to ownVersion, asks nothing.
        if (!notice.lastVersion.isEmpty() && notice.lastVersion != self->m_config.ownVersion && !self->m_upgradeAsked) {
            self->m_upgradeAsked = true;
            self->m_messages.confirm(UpgradeQuestion, [self](bool yes) {
                if (self && yes)
                    Q_EMIT self->upgradeAccepted();
            });
        }
        Q_EMIT self->noticePageRead();
    });
}

void SignIn::pollSecondStage() {
    // Needs an accepted first stage, the confirmation page fully loaded and no read pending.
    if (!m_login || !m_secondStageArmed || m_loginLoad != LoadState::Complete || m_readingSecondStage)
        return;
    if (m_state != State::Confirming)
        return;
    m_readingSecondStage = true;
    QPointer<SignIn> self(this);
    m_login->page().readElementValue(QStringLiteral("islogin"), [self](const QString& islogin) {
        if (!self)
            return;
        // Trimmed, so whitespace around the element's value does not hide a 1.
        self->handleSecondStage(islogin.trimmed());
    });
}

void SignIn::handleSecondStage(const QString& islogin) {
    // A cancel or time-out during the read leaves the answer unused.
    if (m_state != State::Confirming) {
        m_readingSecondStage = false;
        return;
    }
    if (islogin == QLatin1String("1")) {
        m_accounts.saveSignedInAccount();
        QPointer<SignIn> self(this);
        // m_readingSecondStage stays set until this second read answers, so no tick reads islogin
        // meanwhile.
        m_login->page().readElementValue(QStringLiteral("url"), [self](const QString& address) {
            if (!self)
                return;
            self->m_readingSecondStage = false;
            // Re-checked because the state can change while the url element is read.
            if (self->m_state != State::Confirming)
                return;
            const QString target = address.trimmed();
            if (self->m_login)
                self->m_login->stop();
            self->m_consoleAddress = target;
            self->m_consoleServer = consoleServerNumber(target);
            self->m_signInTimeoutTimer->stop();
            self->m_silentRetryTimer->stop();
            self->m_secondStagePollTimer->stop();
            // The console entry may load the address itself; when it returns false, the console
            // browser is sent there directly.
            if (!self->m_entry.openConsole(target) && self->m_console)
                self->m_console->navigate(QUrl(target));
            // From LoadingConsole on, inProgress is false, so cancel and the time-out no longer
            // act.
            self->setState(State::LoadingConsole);
            Q_EMIT self->consoleNavigated(target);
        });
        return;
    }
    m_readingSecondStage = false;
    // Any other value, empty included, leaves the poll running so that the next tick reads again.
    if (islogin == QLatin1String("0") || islogin == QLatin1String("2")) {
        m_secondStagePollTimer->stop();
        failWithTip(islogin == QLatin1String("0")
                        ? QStringLiteral("账号异常,请联系") + m_config.webSite + QStringLiteral("官方客服解决;")
                        : TipAlreadySignedIn);
    }
}

void SignIn::onSignInTimeout() {
    // A loaded notice page says nothing about the sign-in itself: without the
    // console address by now, the sign-in has failed.
    if (!inProgress()) {
        // The time-out timer repeats, so a tick after the sign-in ended just stops it.
        m_signInTimeoutTimer->stop();
        return;
    }
    m_secondStagePollTimer->stop();
    if (m_login)
        m_login->stop();
    failWithTip(TipTimeout);
}

bool SignIn::cancel() {
    if (!inProgress())
        return false;
    qCInfo(lcSignIn) << "sign-in cancelled by the agent";
    m_secondStagePollTimer->stop();
    if (m_login)
        m_login->stop();
    backToIdle();
    return true;
}

// Bypasses the disabled button; press restarts this timer.
void SignIn::onSilentRetry() {
    press(PressSource::Retry);
}

void SignIn::startAutoLogin() {
    m_autoLoginRunning = true;
    m_autoLoginTimer->start(AutoLoginDelayMs);
}

void SignIn::onAutoLoginDue() {
    // The timer repeats, so it is stopped here to give exactly one press.
    m_autoLoginTimer->stop();
    press(PressSource::AutoLogin);
}

void SignIn::startConsoleReady() {
    m_consoleReadyTimer->start(ConsoleReadyDelayMs);
}

void SignIn::stopConsoleReady() {
    m_consoleReadyTimer->stop();
}

void SignIn::onConsoleReadyDue() {
    // The steps follow ConsoleEntry's order; tellPresence and injectClient each run twice in this
    // sequence.
    m_entry.tellPresence();
    m_menuEnabled = true;
    m_entry.injectClient();
    m_consoleReady = true;
    m_entry.bringToFront();
    m_signInTimeoutTimer->stop();
    m_silentRetryTimer->stop();
    m_entry.updateOnlineStats();
    if (m_noticePending) {
        // A Delay of "3000" shows the notice on the first tick, 3 s from now. An empty,
        // non-numeric or non-positive Delay falls back to 500 ms.
        const int delay = m_notice.delay.toInt();
        m_secondStagePollTimer->start(delay > 0 ? delay : SecondStagePollMs);
    }
    // m_firstReady limits the account move and the console window to the first console-ready step.
    const bool firstTime = m_firstReady;
    m_firstReady = false;
    if (firstTime)
        m_accounts.moveAccountToTop();
    m_awaitingConsole = false;
    m_entry.tellLoginPresence();
    Q_EMIT idleSettingDue();
    if (m_console) {
        QPointer<SignIn> self(this);
        // Read asynchronously: displayName may still be empty when consoleReady is emitted.
        m_console->page().readElementValue(QStringLiteral("uname"), [self](const QString& name) {
            if (self)
                self->m_displayName = name;
        });
    }
    m_entry.injectClient();
    m_entry.readConsoleConfig();
    Q_EMIT capsLockWatchStopRequested();
    m_entry.tellPresence();
    m_consoleReadyTimer->stop();
    if (firstTime)
        m_entry.showConsoleWindow();
    m_entry.consoleMouseDown();
    // The button stays disabled once the console is ready, so an agent press does nothing from
    // here on.
    m_buttonEnabled = false;
    setState(State::Ready);
    Q_EMIT consoleReady();
}

} // namespace movari
