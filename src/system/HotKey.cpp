/*
 * Connects a desktop-wide function key to showing and hiding the console window. The constructor
 * installs pressed as the shortcut's handler and the destructor removes it. choose grabs a key and
 * logs what happened. pressed reads the window's visibility, the tray switch and the shared
 * network state, and acts through HotKeySurroundings.
 */
#include "system/HotKey.h"

#include "core/SharedState.h"
#include "system/SystemLog.h"

namespace movari {

HotKey::HotKey(GlobalShortcut& shortcut, const SharedState& shared, std::function<bool()> switchedOn,
               HotKeySurroundings& surroundings)
    : m_shortcut(shortcut), m_shared(shared), m_switchedOn(std::move(switchedOn)), m_out(surroundings) {
    m_shortcut.setPressedHandler([this] { pressed(); });
}

HotKey::~HotKey() {
    m_shortcut.setPressedHandler({});
}

// Only exact text matches: " 8", "08" or "F8" give 0.
int HotKey::functionKeyFor(const QString& pageText) {
    for (int n = 1; n <= 12; ++n)
        if (pageText == QString::number(n))
            return n;
    return 0;
}

bool HotKey::choose(int number) {
    if (number < 1 || number > 12)
        return false;
    // Every GrabResult value returns inside the switch; the return after it is reached only for a
    // value outside the enum.
    switch (m_shortcut.grabFunctionKey(number)) {
    case GlobalShortcut::GrabResult::Grabbed:
        qCInfo(lcSystem).nospace() << "hot key F" << number << " grabbed";
        return true;
    case GlobalShortcut::GrabResult::TakenByOther:
        qCWarning(lcSystem).nospace() << "hot key F" << number << " is held by another program; no hot key this run";
        return false;
    case GlobalShortcut::GrabResult::Unavailable:
        qCWarning(lcSystem).nospace() << "hot key F" << number << " could not be grabbed (no X desktop or no such key)";
        return false;
    }
    return false;
}

void HotKey::release() {
    if (m_shortcut.heldKey())
        qCInfo(lcSystem).nospace() << "hot key F" << m_shortcut.heldKey() << " released";
    m_shortcut.release();
}

void HotKey::pressed() {
    // Visibility is read once, before anything changes, so the whole press acts on the window's
    // state at the moment of the press.
    const bool visible = m_out.windowVisible();
    // A window hidden while maximised comes back maximised, switch or not.
    if (!visible && m_out.hiddenWhileMaximised()) {
        m_out.showWindowMaximised();
        return;
    }
    // An empty switchedOn function counts as switched off.
    const bool on = m_switchedOn && m_switchedOn();
    if (!visible) {
        if (on) {
            m_out.clearAlertMark();
            // The network-failure picture is shown only while the network is marked Failed and the
            // client is not quitting.
            if (m_shared.network == NetworkState::Failed && !m_shared.quitting)
                m_out.showNetworkFailure();
            m_out.showWindow();
        }
    } else if (on) {
        m_out.hideWindow();
    }
    // Apart from the maximised restore above, every press quiets the alerts, even when the switch
    // is off and the window stays as it is.
    m_out.quietAlerts();
}

} // namespace movari
