#pragma once

#include "platform/GlobalShortcut.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <vector>

namespace movari {

// A function key grabbed on the X root window (GrabKey). Because the server
// matches modifier states exactly, the key is grabbed once for every
// combination of Num Lock and Caps Lock, so it works with either of them on.
// The presses arrive through the GUI toolkit's own connection and are picked
// out by a native event filter. Only usable on the xcb platform.
//
// A grab is made on a key code, but the key is chosen by its symbol: when the
// keyboard mapping changes (xmodmap, a new layout loaded with setxkbmap), the
// key is let go at its old key code and grabbed again at the code that carries
// its symbol now. A key whose symbol no keyboard key carries stays chosen and
// is grabbed once a mapping change gives it a key code; grabFunctionKey()
// answers Unavailable for it meanwhile, and heldKey() is 0 until it is grabbed.
class X11GlobalShortcut final : public GlobalShortcut, private QAbstractNativeEventFilter {
public:
    // What became of the chosen key after a keyboard mapping change moved it:
    // Grabbed (held at its new key code), TakenByOther (another program holds
    // the new key code; the key is not held) or Unavailable (no key carries it
    // now, or the server refused the grab). Until let go, the key is grabbed
    // again at the next change that moves it.
    using KeymapHandler = std::function<void(int number, GrabResult result)>;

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
    int heldKey() const override { return m_keycode ? m_number : 0; }
    // The F number chosen and not let go, held or waiting for a key code; 0 when none.
    int wantedKey() const { return m_number; }
    // The key code the held key is grabbed at; 0 when none is held.
    std::uint8_t heldKeycode() const { return m_keycode; }

    // Called on the GUI thread after a keyboard mapping change made the key move.
    void setKeymapHandler(KeymapHandler handler) { m_keymapHandler = std::move(handler); }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Grabs the key code in every state; on failure nothing stays grabbed.
    GrabResult grabAt(std::uint8_t keycode, const std::vector<std::uint16_t>& states);
    void ungrab();
    // Looks the chosen key up in the current mapping and moves the grab there.
    void followKeymap();

    // The chosen F number; the key code and states it is held at (0 and none while not held).
    int m_number = 0;
    std::uint8_t m_keycode = 0;
    std::vector<std::uint16_t> m_grabbedStates;
    // Where the last grab was tried, held or not, so that a mapping change that
    // leaves the key where it was does not grab it again.
    std::uint8_t m_triedKeycode = 0;
    std::vector<std::uint16_t> m_triedStates;
    // First event code of the XKB extension on the toolkit's connection; 0 without XKB.
    std::uint8_t m_xkbEventBase = 0;
    KeymapHandler m_keymapHandler;
};

} // namespace movari
