/*
 * Drives the console browser's page once sign-in has been sent. It reacts to document completions
 * by restyling the page body, recording the address and signalling save, layout, loaded or
 * reloaded. It reads page values (configuration, display name, notice elements, online counts)
 * through chained asynchronous reads, and each callback checks a QPointer so that nothing runs
 * after the session is gone. Timers handle delayed injection, auto maximise, the once-a-second
 * online clock and page exit. Ending the page runs the page's exit(), polls its in-flight request
 * count until it reaches zero or a grace deadline passes, and then calls the collected callbacks
 * once.
 */
#include "ConsoleSession.h"

#include "console/BridgeLog.h"

#include <QElapsedTimer>

#include <optional>

namespace movari {

namespace {

// The static timer starts on the first call, so times count from the first tick anyone asks for.
qint64 monotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Pads to at least two digits: 5 gives "05" and 42 stays "42"; wider numbers keep every digit.
QString twoDigits(qint64 n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A page value read as an integer: whole-number text, anything else is no value.
std::optional<int> pageInt(const QString& text) {
    // Trimmed first, so " 3 " gives 3, while "" or "3a" give no value.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// Timers are only configured here; none runs until its start call or endPage. The delayed
// injection fires once after 3.5 s, auto maximise repeats every 4 s until it succeeds, and the
// online clock ticks every second.
ConsoleSession::ConsoleSession(Browser& console, ConsoleHost* host, TrustedOrigins origins, QObject* parent)
    : QObject(parent), m_browser(console), m_host(host), m_origins(std::move(origins)), m_ticks(monotonicMs) {
    m_delayedInjectionTimer.setSingleShot(true);
    m_delayedInjectionTimer.setInterval(3500);
    connect(&m_delayedInjectionTimer, &QTimer::timeout, this, &ConsoleSession::runDelayedInjection);
    m_autoMaximiseTimer.setInterval(4000);
    connect(&m_autoMaximiseTimer, &QTimer::timeout, this, &ConsoleSession::maximiseWhenIdle);
    m_onlineClock.setInterval(1000);
    connect(&m_onlineClock, &QTimer::timeout, this, &ConsoleSession::updateOnlineStats);
    m_pageExitPoll.setSingleShot(true);
    m_pageExitPoll.setInterval(PageExitPollMs);
    connect(&m_pageExitPoll, &QTimer::timeout, this, &ConsoleSession::pollPageExit);
    // A page that does not answer (hung, or gone) is not waited for beyond the grace time.
    m_pageExitDeadline.setSingleShot(true);
    // A precise timer keeps the grace deadline from firing late by the slack a coarse timer
    // allows.
    m_pageExitDeadline.setTimerType(Qt::PreciseTimer);
    m_pageExitDeadline.setInterval(PageExitGraceMs);
    connect(&m_pageExitDeadline, &QTimer::timeout, this, [this] {
        qCInfo(lcBridge) << "the console page's exit requests did not end in time; ending anyway";
        finishPageExit();
    });

    connect(&m_browser, &Browser::documentComplete, this, &ConsoleSession::handleDocumentComplete);
    connect(&m_browser, &Browser::documentMouseDown, this, &ConsoleSession::consoleMouseDown);
}

// Captures a QPointer rather than this, so a policy that outlives the session trusts no address.
std::function<bool(const QUrl&)> ConsoleSession::trustPolicy() const {
    QPointer<const ConsoleSession> self(this);
    return [self](const QUrl& url) { return self && self->m_origins.contains(url); };
}

// The address is trusted before navigation so the policy accepts it, and it is kept as the
// fallback for reloadConsole.
void ConsoleSession::openConsole(const QUrl& url) {
    m_origins.add(url);
    m_openedAddress = url;
    m_browser.navigate(url);
}

void ConsoleSession::reloadConsole() {
    // Prefers the address of the last completion when it is valid and still trusted, falls back to
    // the opened address, and does nothing when neither is usable. The flags are cleared so that
    // handleDocumentComplete waits for both the top document and the blank frame.
    QUrl address(m_consoleAddress);
    if (!address.isValid() || address.isEmpty() || !m_origins.contains(address))
        address = m_openedAddress;
    if (!address.isValid() || address.isEmpty())
        return;
    m_reloading = true;
    m_reloadTopDone = false;
    m_reloadFrameDone = false;
    m_browser.navigate(address);
}

// Injection comes first so the page has the client object before the presence script and the reads
// run; the delayed injection is repeated only if it was started before.
void ConsoleSession::resumeAfterReload(const QString& presenceScript) {
    injectClientObject();
    if (!presenceScript.isEmpty())
        m_browser.page().runScript(presenceScript);
    updateOnlineStats();
    readConsoleConfig();
    readDisplayName();
    if (m_delayedInjectionStarted)
        runDelayedInjection();
    consoleMouseDown();
}

// Before sign-in is sent, completions are ignored; before it is accepted, only the styling, the
// address and the save signal happen.
void ConsoleSession::handleDocumentComplete(const QUrl& url, bool isTop) {
    if (!m_signInSent)
        return;
    m_browser.page().runScript(QStringLiteral(
        "(function(){try{var s=document.body.style;s.border='0px';s.overflow='hidden';s.margin='0px';}catch(e){}})()"));
    // Kept on every completion; reloadConsole prefers it.
    m_consoleAddress = m_browser.url().toString();
    // Every completion reported by this browser belongs to its own document or
    // one of its frames, so none is turned away here.
    Q_EMIT saveAccountWithoutPassword();
    if (!m_signInAccepted)
        return;
    Q_EMIT consoleLayoutRequested();
    // The console page holds a frame that completes at "about:blank": that
    // completion marks the console as loaded.
    if (m_reloading) {
        // The reloaded page is resumed once its own scripts have run (the top
        // document completed) and its blank frame has completed, in either order.
        if (isTop)
            m_reloadTopDone = true;
        else if (url.toString() == QLatin1String("about:blank"))
            m_reloadFrameDone = true;
        // Example: the top document completes first and sets one flag, the blank frame sets the
        // other, and only then is consoleReloaded emitted; other frames change nothing.
        if (m_reloadTopDone && m_reloadFrameDone) {
            m_reloading = false;
            Q_EMIT consoleReloaded();
        }
        // While reloading, consoleLoaded is not emitted, so the first-load path does not run
        // again.
        return;
    }
    if (url.toString() == QLatin1String("about:blank"))
        Q_EMIT consoleLoaded();
}

// Calls the page's __movariInject only when the page defines it, swallowing its errors, and then
// sets mvclient.client to "1".
void ConsoleSession::injectClientObject() {
    Page& page = m_browser.page();
    page.runScript(QStringLiteral("(function(){try{if(window.__movariInject)window.__movariInject();}catch(e){}})()"));
    page.setProperty(QStringLiteral("mvclient"), QStringLiteral("client"), QStringLiteral("1"));
}

// Reads msg_fs and then sound, nesting the reads so both values are at hand in the last callback.
void ConsoleSession::readConsoleConfig() {
    QPointer<ConsoleSession> self(this);
    Page& page = m_browser.page();
    page.readProperty(QStringLiteral("mvclient"), QStringLiteral("msg_fs"), [self](const QString& msgFs) {
        if (!self)
            return;
        self->m_browser.page().readProperty(QStringLiteral("mvclient"), QStringLiteral("sound"),
                                            [self, msgFs](const QString& sound) {
                                                if (!self)
                                                    return;
                                                // A missing or non-numeric sound value unchecks the
                                                // switch, while such an alert mode leaves the mode
                                                // checks untouched.
                                                self->host().setSoundChecked(pageInt(sound) == 1);
                                                const std::optional<int> mode = pageInt(msgFs);
                                                if (mode && *mode >= 1 && *mode <= 4)
                                                    self->host().setAlertModeChecked(*mode);
                                            });
    });
}

// Negative values count as 0. For example, 90061 s gives "在线:1天01时01分01秒", 3725 s gives
// "在线时长:01时02分05秒" and 59 s gives "在线时长:59秒".
QString ConsoleSession::formatOnlineTime(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    const qint64 d = seconds / 86400;
    const qint64 h = seconds / 3600 % 24;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    if (d > 0)
        return QStringLiteral("在线:") + QString::number(d) + QStringLiteral("天") + twoDigits(h) +
               QStringLiteral("时") + twoDigits(m) + QStringLiteral("分") + twoDigits(s) + QStringLiteral("秒");
    if (h > 0)
        return QStringLiteral("在线时长:") + twoDigits(h) + QStringLiteral("时") + twoDigits(m) + QStringLiteral("分") +
               twoDigits(s) + QStringLiteral("秒");
    if (m > 0)
        return QStringLiteral("在线时长:") + twoDigits(m) + QStringLiteral("分") + twoDigits(s) + QStringLiteral("秒");
    return QStringLiteral("在线时长:") + twoDigits(s) + QStringLiteral("秒");
}

// The three counts are inserted as read from the page, and a CRLF puts the time on its own line.
QString ConsoleSession::formatOnlineStats(const QString& visitors, const QString& conversations, const QString& waiting,
                                          qint64 seconds) {
    return QStringLiteral("访客:") + visitors + QStringLiteral(" 对话:") + conversations + QStringLiteral(" 等待:") +
           waiting + QStringLiteral("\r\n") + formatOnlineTime(seconds);
}

// Seconds are fixed when the update starts and rounded: 1499 ms gives 1 s and 1500 ms gives 2 s.
// fkno, dhno and stayno are read in turn, each from the previous callback, and one combined text
// is emitted.
void ConsoleSession::updateOnlineStats() {
    // Rounded to whole seconds; the clock is monotonic, so it never wraps.
    const qint64 seconds = (tickCount() - signInTickMs + 500) / 1000;
    QPointer<ConsoleSession> self(this);
    const QString html = QStringLiteral("innerHTML");
    m_browser.page().readElementProperty(QStringLiteral("fkno"), html, [self, seconds, html](const QString& visitors) {
        if (!self)
            return;
        self->m_browser.page().readElementProperty(
            QStringLiteral("dhno"), html, [self, seconds, html, visitors](const QString& conversations) {
                if (!self)
                    return;
                self->m_browser.page().readElementProperty(
                    QStringLiteral("stayno"), html, [self, seconds, visitors, conversations](const QString& waiting) {
                        if (!self)
                            return;
                        self->onlineStatsText = formatOnlineStats(visitors, conversations, waiting, seconds);
                        Q_EMIT self->onlineStatsChanged(self->onlineStatsText);
                    });
            });
    });
}

// After DcReady, the values of kuse, use and weblgurl are stored in that order, and
// noticeValuesRead follows the last; if the session is destroyed in between, the signal never
// comes.
void ConsoleSession::noticeReady() {
    Page& page = m_browser.page();
    // Tell the page that the client object is ready.
    page.runScript(QStringLiteral("DcReady('VB_Web')"));
    QPointer<ConsoleSession> self(this);
    page.readElementValue(QStringLiteral("kuse"), [self](const QString& kuse) {
        if (!self)
            return;
        self->anniu_iid = kuse;
        self->m_browser.page().readElementValue(QStringLiteral("use"), [self](const QString& use) {
            if (!self)
                return;
            self->anniu_ghao = use;
            self->m_browser.page().readElementValue(QStringLiteral("weblgurl"), [self](const QString& url) {
                if (!self)
                    return;
                self->anniu_lxdenglu = url;
                Q_EMIT self->noticeValuesRead();
            });
        });
    });
}

// Asks the page to run chaxunweichuli() and closes the tip window.
void ConsoleSession::consoleMouseDown() {
    m_browser.page().runScript(QStringLiteral("chaxunweichuli()"));
    host().closeTipWindow();
}

// The name is stored and signalled before done is called; done is not called if the session is
// gone.
void ConsoleSession::readDisplayName(std::function<void(QString)> done) {
    QPointer<ConsoleSession> self(this);
    m_browser.page().readElementValue(QStringLiteral("uname"), [self, done = std::move(done)](const QString& name) {
        if (!self)
            return;
        self->NaMeNI = name;
        Q_EMIT self->displayNameRead(name);
        if (done)
            done(name);
    });
}

// Later online times are measured from this tick, so calling it again restarts the count.
void ConsoleSession::startOnlineClock() {
    signInTickMs = tickCount();
    m_onlineClock.start();
}

// Only the first call arms the timer; later calls do nothing.
void ConsoleSession::startDelayedInjection() {
    if (m_delayedInjectionStarted)
        return;
    m_delayedInjectionStarted = true;
    m_delayedInjectionTimer.start();
}

void ConsoleSession::runDelayedInjection() {
    // Stopped so that a direct call from resumeAfterReload is not followed by a second injection
    // when the timer fires.
    m_delayedInjectionTimer.stop();
    injectClientObject();
    QPointer<ConsoleSession> self(this);
    m_browser.page().readProperty(
        QStringLiteral("mvclient"), QStringLiteral("leavetime"), [self](const QString& leave) {
            if (!self)
                return;
            self->m_browser.page().readProperty(
                QStringLiteral("mvclient"), QStringLiteral("hot_key"), [self, leave](const QString& hotKey) {
                    if (!self)
                        return;
                    // Stored as read text; the captions are built from it even when it is empty.
                    self->leaveMinutes = leave;
                    self->host().setIdleCaptions(leave + QStringLiteral("分钟无动作自动离开"),
                                                 leave + QStringLiteral("分钟无动作自动隐身"));
                    // The hot key is registered at most once; later runs only refresh the
                    // captions. Only the exact texts "1" to "12" match, so "3" gives F3, while
                    // "03" or "13" register nothing but still clear the pending flag.
                    if (!self->hotKeyPending)
                        return;
                    self->hotKeyPending = false;
                    for (int n = 1; n <= 12; ++n) {
                        if (hotKey == QString::number(n)) {
                            const QString f = QStringLiteral("F") + QString::number(n);
                            self->host().registerHotKey(n, QStringLiteral("打开主窗体(") + f + QStringLiteral(")"),
                                                        QStringLiteral("启用") + f + QStringLiteral("热键"));
                            break;
                        }
                    }
                });
        });
}

void ConsoleSession::startAutoMaximise() {
    m_autoMaximiseTimer.start();
}

// Each 4 s tick skips while the browser is busy; the first idle tick requests maximising and stops
// the timer.
void ConsoleSession::maximiseWhenIdle() {
    if (m_browser.isBusy())
        return;
    Q_EMIT maximiseRequested();
    m_autoMaximiseTimer.stop();
}

// A call made while the page is already ending chains its callback after the earlier one, and both
// run on a single finish.
void ConsoleSession::endPage(std::function<void()> done) {
    if (m_pageExitDone) {
        // Already ending: the earlier caller is told, this one too.
        auto earlier = std::move(m_pageExitDone);
        m_pageExitDone = [earlier = std::move(earlier), done = std::move(done)] {
            earlier();
            if (done)
                done();
        };
        return;
    }
    // An empty done becomes a no-op so that a non-empty m_pageExitDone always marks an exit in
    // progress.
    m_pageExitDone = done ? std::move(done) : [] {};
    m_browser.page().runScript(QStringLiteral("exit()"));
    // The deadline is started before the first poll, so a page that never answers still ends after
    // the grace time.
    m_pageExitDeadline.start();
    pollPageExit();
}

// A positive in-flight count re-arms the single-shot poll; zero or non-numeric text finishes.
// Answers that arrive after the finish are ignored because m_pageExitDone is empty by then.
void ConsoleSession::pollPageExit() {
    // Read after the exit() script: the page runs both in this order.
    m_browser.page().readProperty(QStringLiteral("__movari"), QStringLiteral("requestsInFlight"),
                                  [self = QPointer<ConsoleSession>(this)](const QString& inFlight) {
                                      if (!self || !self->m_pageExitDone)
                                          return;
                                      if (inFlight.toInt() > 0)
                                          self->m_pageExitPoll.start();
                                      else
                                          self->finishPageExit();
                                  });
}

// Both timers are stopped so neither fires later. The callback is moved out and cleared before it
// runs, so a callback that calls endPage starts a fresh exit instead of chaining onto the finished
// one.
void ConsoleSession::finishPageExit() {
    m_pageExitPoll.stop();
    m_pageExitDeadline.stop();
    if (!m_pageExitDone)
        return;
    std::function<void()> done = std::move(m_pageExitDone);
    m_pageExitDone = nullptr;
    done();
}

} // namespace movari
