#pragma once

#include "platform/GlobalShortcut.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <vector>

namespace movari {

// A function key grabbed on the X root window (GrabKey). Because the server
// matches modifier states exactly, the key is grabbed once for every
// combination of Num Lock and Caps Lock, so it works with either of them on.
// The presses arrive through the GUI toolkit's own connection and are picked
// out by a native event filter. Only usable on the xcb platform.
class X11GlobalShortcut final : public GlobalShortcut, private QAbstractNativeEventFilter {
public:
    X11GlobalShortcut();
    ~X11GlobalShortcut() override;

    X11GlobalShortcut(const X11GlobalShortcut&) = delete;
    X11GlobalShortcut& operator=(const X11GlobalShortcut&) = delete;

    // True when the application runs on an X server.
    static bool available();
    // The X key symbol of F<number> (XK_F1 is 0xffbe); 0 outside 1 to 12.
    static std::uint32_t functionKeySymbol(int number);
    // The lock-modifier combinations a key is grabbed with, for a Num Lock
    // modifier mask (0 when the keyboard has no Num Lock).
    static std::vector<std::uint16_t> lockCombinations(std::uint16_t numLockMask);

    GrabResult grabFunctionKey(int number) override;
    void release() override;
    int heldKey() const override { return m_number; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    std::uint8_t m_keycode = 0;
    int m_number = 0;
    std::vector<std::uint16_t> m_grabbedStates;
};

} // namespace movari
