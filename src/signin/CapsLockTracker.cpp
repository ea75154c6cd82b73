/*
 * Applies the key-driven Caps Lock guess and the one-shot warning rule; each keeps only its own
 * flags, fed by every key press or watch tick.
 */
#include "signin/CapsLockTracker.h"

namespace movari {

void CapsLockTracker::keyPressed(bool capsLockKey, const QString& text, bool shift, int lockBit) {
    if (lockBit >= 0)
        m_on = lockBit == 1;
    if (capsLockKey) {
        m_on = !m_on;
        return;
    }
    if (lockBit < 0 && text.size() == 1 && text.front().isLetter() &&
        text.front().toLower() != text.front().toUpper()) {
        const bool upper = text.front().isUpper();
        // Example: 'A' typed with Shift gives off, 'a' with Shift gives on.
        m_on = upper != shift;
    }
}

bool CapsLockWarning::tick(bool capsOn) {
    if (!capsOn) {
        m_visible = false;
        m_armed = true;
    } else if (m_armed) {
        m_visible = true;
        m_armed = false;
    }
    return m_visible;
}

} // namespace movari
