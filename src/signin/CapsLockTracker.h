#pragma once

#include <QString>

namespace movari {

// Caps Lock state learnt from key events (no X11 indicator query): the X key
// state of an event carries the lock bit where the platform gives it; without
// it, the Caps Lock key flips the state and a typed letter settles it (an
// upper-case letter without Shift, or a lower-case one with Shift, means on).
class CapsLockTracker {
public:
    // lockBit: 1 or 0 when the event's native modifiers tell the lock state
    // before this key, -1 when unknown.
    void keyPressed(bool capsLockKey, const QString& text, bool shift, int lockBit = -1);
    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }

private:
    bool m_on = false;
};

// The Caps Lock watch's rule for the warning picture: shown once when Caps Lock turns on,
// hidden while it is off.
class CapsLockWarning {
public:
    // One tick of the watch; returns whether the warning is visible afterwards.
    bool tick(bool capsOn);
    bool visible() const { return m_visible; }
    void hide() {
        m_visible = false;
        m_armed = true;
    }

private:
    bool m_armed = true;
    bool m_visible = false;
};

} // namespace movari
