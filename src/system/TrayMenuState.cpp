/*
 * Checks what the page reports before storing it and rebuilds the menu captions from the hot key
 * number and the leave time. The hot key caption carries UnavailableMark as a suffix, and
 * setHotKeyNumber and setHotKeyUnavailable both keep that suffix in step with the flag.
 */
#include "TrayMenuState.h"

namespace movari {

bool TrayMenuState::setPresence(const QString& code) {
    if (code != QLatin1String("1") && code != QLatin1String("2") && code != QLatin1String("0"))
        return false;
    m_presence = code;
    return true;
}

bool TrayMenuState::setAlertMode(int mode) {
    if (mode < 1 || mode > 4)
        return false;
    m_alertMode = mode;
    return true;
}

bool TrayMenuState::setHotKeyNumber(const QString& number) {
    bool ok = false;
    const int n = number.toInt(&ok);
    // Only the plain digits of 1 to 12 name a key ("08" or " 8" do not).
    if (!ok || n < 1 || n > 12 || QString::number(n) != number)
        return false;
    // For example, "8" gives "打开主窗体(F8)" and "启用F8热键".
    m_openWindowCaption = QStringLiteral("打开主窗体(F") + number + QLatin1Char(')');
    m_hotKeyCaption = QStringLiteral("启用F") + number + QStringLiteral("热键");
    // The rebuilt caption keeps the unavailable mark while the flag is still set.
    if (m_hotKeyUnavailable)
        m_hotKeyCaption += UnavailableMark;
    return true;
}

void TrayMenuState::setHotKeyUnavailable(bool unavailable) {
    if (m_hotKeyUnavailable == unavailable)
        return;
    m_hotKeyUnavailable = unavailable;
    // Because the mark is always the last part of the caption, chopping its length removes exactly
    // the mark.
    if (unavailable)
        m_hotKeyCaption += UnavailableMark;
    else
        m_hotKeyCaption.chop(UnavailableMark.size());
}

void TrayMenuState::setLeaveMinutes(const QString& minutes) {
    // The minutes are not checked: any text is placed before the fixed wording as it is.
    m_idleAwayCaption = minutes + QStringLiteral("分钟无动作自动离开");
    m_idleInvisibleCaption = minutes + QStringLiteral("分钟无动作自动隐身");
}

} // namespace movari
