#pragma once

#include "core/ConsoleReadiness.h"

#include <QObject>
#include <QString>

#include <functional>

namespace movari {

struct SharedState;

// The agent's presence as the client knows it: "1" online, "2" away, "0"
// invisible. The presence itself lives in the console page: the client asks
// the page to change it ("chgzt(n)") and the page reports the change back.
// The tray follows through the signals; nothing here knows a window.
class Presence final : public QObject {
    Q_OBJECT
public:
    // Presence codes, the same on every channel (tray, page, login window).
    static inline const QString Online = QStringLiteral("1");
    static inline const QString Away = QStringLiteral("2");
    static inline const QString Invisible = QStringLiteral("0");

    // Shown when a presence is chosen from the tray before the console is ready.
    static inline const QString NotSignedInText = QStringLiteral("  \r\n 该功能登陆前请在登陆窗口进行操作!");
    static inline const QString NotSignedInCaption = QStringLiteral("修改失败");
    static constexpr int NotSignedInMs = 10000;

    // runScript runs a script in the console page; a page that is not there ignores it.
    Presence(const ConsoleReadiness& console, std::function<void(const QString& script)> runScript,
             QObject* parent = nullptr);

    QString code() const { return m_code; }
    bool isOnline() const { return m_code == Online; }
    static bool isPresenceCode(const QString& code);

    // The page reports a change of presence ("gaibianzt").
    void reportFromPage(const QString& code);
    // A tray entry ("我在线上", "离开状态", "隐身状态"): the page is asked; the
    // presence changes when the page reports back. Refused before the console is ready.
    void chooseFromTray(const QString& code);
    // The login window's choice: known at once, told to the page when the console is ready.
    void chooseBeforeSignIn(const QString& code);
    // The console-ready step: the page is told the presence the client holds;
    // then, once after sign-in, an away or invisible choice of the login window
    // (the page may have reported its own presence meanwhile).
    void tellPage();
    void tellPageLoginChoice();
    // Takes the presence at once and asks the page for it (the idle watch).
    void switchTo(const QString& code);
    // Asks the page for a presence without changing what the client knows.
    void sendToPage(const QString& code);
    // Shows the current presence in the tray again (the tray refresh).
    void refreshTray();

    // The page script that asks for a presence: "chgzt(1)", "chgzt(2)" or "chgzt(0)".
    static QString pageScript(const QString& code);
    // " 在线", " 离开", " 隐身"; empty for any other code.
    static QString stateWord(const QString& code);
    // The tray tooltip once the console is ready: "MOVARI " + name + state word,
    // the account and the console's counters on their own lines.
    static QString trayTooltip(const QString& displayName, const QString& code, const QString& account,
                               const QString& onlineStats);
    // The tray tooltip before the console is ready.
    static QString signedOutTooltip() { return QStringLiteral("MOVARI "); }

Q_SIGNALS:
    // The presence as the client knows it changed (the page's "YNOline").
    void changed(const QString& code);
    // The page confirmed a presence: the tray shows its picture and tooltip and
    // checks the matching entry, unless a balloon is up.
    void confirmedByPage(const QString& code);
    // The tray shows the picture of the presence; with signedIn its full
    // tooltip, otherwise signedOutTooltip(). The menu checks stay.
    void trayRefreshRequested(const QString& code, bool signedIn);
    // A message for the agent that closes itself after ms milliseconds.
    void messageRequested(const QString& text, const QString& caption, int ms);

private:
    void setCode(const QString& code);

    const ConsoleReadiness& m_console;
    std::function<void(const QString&)> m_runScript;
    QString m_code = Online;
    // Away or invisible chosen on the login window, until told to the page.
    QString m_loginChoice;
};

} // namespace movari
