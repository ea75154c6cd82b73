#pragma once

// Page polling and injection for the console browser: the
// handling of completed console documents, putting the client object into the
// page, reading the page's settings and counters.
//
// What the caller (the sign-in flow and the app) must do:
// 1. Create one ConsoleSession for the console browser with the shared state
//    and a ConsoleHost, after the browser exists. The browser's documentComplete
//    and documentMouseDown signals are connected here.
// 2. setSignInSent(true) when a sign-in starts; until then
//    console completions are ignored. setSignInAccepted(true) at first-stage
//    success, together with startOnlineClock() (the GetTim timer).
// 3. At the second stage, call openConsole(url) instead of navigating the
//    console browser yourself: it trusts the address's origin for movarivb and
//    navigates.
// 4. Connect consoleLoaded(): it is the signal to start the console-ready timer (the one-shot
//    console-ready step). consoleLayoutRequested() asks for ShowConsoleLayout,
//    EnableMaximize and the console browser moved into view.
//    saveAccountWithoutPassword() asks for step 5 of the completion handling
//    (the login form's state decides whether anything is stored).
// 5. In the console-ready step call, in the order of the step: injectClientObject(),
//    updateOnlineStats(), readConsoleConfig(), readDisplayName(), startDelayedInjection()
//    (first run only; it runs the delayed injection once) and consoleMouseDown().
// 6. When the delayed notice is due (the second-stage poll, third part), call noticeReady().
// 7. When the console's renderer ended abnormally, call reloadConsole(): the
//    console address is loaded again, and when it has loaded (its top document
//    and its blank frame, in either order) consoleReloaded()
//    is emitted instead of consoleLoaded(). Call resumeAfterReload() then: the
//    page gets the client object and the client's state again, without a new sign-in.
// Reads are asynchronous: values and captions are applied when the page
// answers; onlineStatsChanged() carries the new tray text.

#include "console/ConsoleHost.h"
#include "console/TrustedOrigins.h"
#include "platform/Browser.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace movari {

class ConsoleSession final : public QObject {
    Q_OBJECT
public:
    // Milliseconds of a monotonic clock.
    using TickSource = std::function<qint64()>;

    ConsoleSession(Browser& console, ConsoleHost* host, TrustedOrigins origins, QObject* parent = nullptr);

    // The address of the document last completed in the console browser once
    // the sign-in was sent.
    QString consoleAddress() const { return m_consoleAddress; }
    // A console server's address begins with "http://w"; anything else means
    // the console was never reached.
    bool consoleReached() const { return isConsoleServerAddress(m_consoleAddress); }
    static bool isConsoleServerAddress(const QString& address) { return address.startsWith(QLatin1String("http://w")); }

    void setTickSource(TickSource ticks) { m_ticks = std::move(ticks); }
    qint64 tickCount() const { return m_ticks(); }

    // The trust policy for WebEngineBrowser::setTrustPolicy.
    std::function<bool(const QUrl&)> trustPolicy() const;
    const TrustedOrigins& trustedOrigins() const { return m_origins; }

    // Sign-in flags (the sign-in sets them).
    void setSignInSent(bool sent) { m_signInSent = sent; }
    void setSignInAccepted(bool accepted) { m_signInAccepted = accepted; }
    bool signInAccepted() const { return m_signInAccepted; }

    // Trusts the console address and loads it into the console browser.
    void openConsole(const QUrl& url);

    // Loads the console again after its page was lost (the last console
    // address that completed, else the one opened at sign-in). Nothing happens
    // before a console was opened.
    void reloadConsole();
    bool reloading() const { return m_reloading; }
    // The console-ready injection for a reloaded page: the client object, the
    // counters, the page's settings, the agent's name, the leave time, and
    // the mouse-down handling; presenceScript ("chgzt(n)") tells the page the presence the client holds.
    void resumeAfterReload(const QString& presenceScript);

    // Console document completion (every frame, last the top document).
    void handleDocumentComplete(const QUrl& url, bool isTop);

    // Puts the client object into the page and its frame "beh_safe_page" and
    // sets mvclient.client to 1.
    void injectClientObject();
    // Reads mvclient.msg_fs and mvclient.sound into the tray menu.
    void readConsoleConfig();
    // Rebuilds onlineStatsText from the counters of the page and the online time.
    void updateOnlineStats();
    // Tells the page the notice page has loaded and reads the button values.
    void noticeReady();
    // A mouse button was pressed in the console (also the end of the console-ready step).
    void consoleMouseDown();
    // Reads the page element "uname" into NaMeNI; done gets the name.
    void readDisplayName(std::function<void(QString)> done = {});

    // Starts the online clock GetTim (1000 ms) from now.
    void startOnlineClock();
    // The delayed injection, 3500 ms after the first console-ready step, once.
    void startDelayedInjection();
    void runDelayedInjection();
    // Maximise once the console browser is no longer busy (window size "3").
    void startAutoMaximise();
    void maximiseWhenIdle();

    // The agent ends the client ("退出程序"): runs the page's "exit()", then
    // calls done once the requests the page has started (its sign-out) have
    // ended, at most PageExitGraceMs later; at once when the page has none or
    // cannot tell. done runs once.
    void endPage(std::function<void()> done);
    static constexpr int PageExitGraceMs = 3000;
    static constexpr int PageExitPollMs = 50;

    // The tray text: "访客:" v " 对话:" c " 等待:" w CR LF + online time.
    static QString formatOnlineStats(const QString& visitors, const QString& conversations, const QString& waiting,
                                     qint64 seconds);
    static QString formatOnlineTime(qint64 seconds);

    // State kept for other components.
    QString onlineStatsText;
    QString leaveMinutes = QStringLiteral("1");
    bool hotKeyPending = true;
    QString NaMeNI;
    QString anniu_iid, anniu_ghao, anniu_lxdenglu;
    qint64 signInTickMs = 0;

    QTimer& delayedInjectionTimer() { return m_delayedInjectionTimer; }
    QTimer& autoMaximiseTimer() { return m_autoMaximiseTimer; }
    QTimer& onlineClock() { return m_onlineClock; }

Q_SIGNALS:
    void consoleLoaded();              // start the console-ready step
    void consoleReloaded();            // the console reloaded by reloadConsole() has loaded
    void consoleLayoutRequested();     // the console layout, maximising allowed, console browser into view
    void saveAccountWithoutPassword(); // completion handling step 5
    void onlineStatsChanged(const QString& text);
    void displayNameRead(const QString& name); // NaMeNI is filled
    void noticeValuesRead();                   // anniu_* are filled
    void maximiseRequested();                  // automatic maximise

private:
    Browser& m_browser;
    QString m_consoleAddress;
    ConsoleHost* m_host;
    ConsoleHost m_noHost;
    TrustedOrigins m_origins;
    TickSource m_ticks;
    bool m_signInSent = false;
    bool m_signInAccepted = false;
    bool m_delayedInjectionStarted = false;
    bool m_reloading = false;
    bool m_reloadTopDone = false;
    bool m_reloadFrameDone = false;
    QUrl m_openedAddress;
    QTimer m_delayedInjectionTimer;
    QTimer m_autoMaximiseTimer;
    QTimer m_onlineClock;
    QTimer m_pageExitPoll;
    QTimer m_pageExitDeadline;
    std::function<void()> m_pageExitDone;
    void pollPageExit();
    void finishPageExit();
    ConsoleHost& host() { return m_host ? *m_host : m_noHost; }
};

} // namespace movari
