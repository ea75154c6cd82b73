/*
 * Holds the presence code the client knows and turns tray, login-window and idle choices into
 * "chgzt(n)" page scripts, while the page's reports set the code. setCode emits changed only on a
 * real change, and only known codes reach the page or the confirmedByPage signal.
 */
#include "system/Presence.h"

#include "core/SharedState.h"
#include "system/SystemLog.h"

#include <utility>

namespace movari {

Presence::Presence(const ConsoleReadiness& console, std::function<void(const QString&)> runScript, QObject* parent)
    : QObject(parent), m_console(console), m_runScript(std::move(runScript)) {}

bool Presence::isPresenceCode(const QString& code) {
    return code == Online || code == Away || code == Invisible;
}

void Presence::setCode(const QString& code) {
    if (code == m_code)
        return;
    m_code = code;
    Q_EMIT changed(m_code);
}

// An unknown code is still stored and sent out through changed, but it is not confirmed, so the
// tray keeps its picture.
void Presence::reportFromPage(const QString& code) {
    setCode(code);
    if (isPresenceCode(code))
        Q_EMIT confirmedByPage(code);
    else
        qCInfo(lcSystem) << "the page reported an unknown presence" << code << "- the tray keeps its picture";
}

// m_code is left as it is here; it changes only when the page reports back through reportFromPage.
void Presence::chooseFromTray(const QString& code) {
    if (!m_console.isConsoleReady()) {
        Q_EMIT messageRequested(NotSignedInText, NotSignedInCaption, NotSignedInMs);
        return;
    }
    sendToPage(code);
}

void Presence::chooseBeforeSignIn(const QString& code) {
    if (!isPresenceCode(code))
        return;
    setCode(code);
    // Online leaves the login choice empty, so tellPageLoginChoice sends nothing later, because
    // sendToPage drops any code it does not know.
    m_loginChoice = code == Online ? QString() : code;
}

void Presence::tellPage() {
    sendToPage(m_code);
}

void Presence::tellPageLoginChoice() {
    // std::exchange clears the choice as it is sent, so a second call sends nothing.
    sendToPage(std::exchange(m_loginChoice, QString()));
}

void Presence::switchTo(const QString& code) {
    if (!isPresenceCode(code))
        return;
    // The page is asked even when the code is already current; setCode then emits nothing.
    sendToPage(code);
    setCode(code);
}

void Presence::sendToPage(const QString& code) {
    // Unknown codes and a missing runScript are dropped without a message.
    if (!isPresenceCode(code) || !m_runScript)
        return;
    m_runScript(pageScript(code));
}

void Presence::refreshTray() {
    if (isPresenceCode(m_code))
        Q_EMIT trayRefreshRequested(m_code, m_console.isConsoleReady());
}

// For example, code "2" gives "chgzt(2)".
QString Presence::pageScript(const QString& code) {
    return QStringLiteral("chgzt(") + code + QLatin1Char(')');
}

QString Presence::stateWord(const QString& code) {
    if (code == Online)
        return QStringLiteral(" 在线");
    if (code == Away)
        return QStringLiteral(" 离开");
    if (code == Invisible)
        return QStringLiteral(" 隐身");
    return {};
}

// For example, name "A", code "1" and account "x" give "MOVARI A 在线\r\n账号:x\r\n" followed by the
// counters; an unknown code adds no state word.
QString Presence::trayTooltip(const QString& displayName, const QString& code, const QString& account,
                              const QString& onlineStats) {
    return QStringLiteral("MOVARI ") + displayName + stateWord(code) + QStringLiteral("\r\n账号:") + account +
           QStringLiteral("\r\n") + onlineStats;
}

} // namespace movari
