#pragma once

#include <functional>

namespace movari {

// One key of the whole desktop, pressed wherever the focus is. The client
// holds at most one: grabbing another key gives up the previous one.
// Some desktops answer a grab later (the GlobalShortcuts portal may ask the
// user first): Grabbed then means the key is held while the desktop decides,
// and the lost handler is called if it refuses.
class GlobalShortcut {
public:
    enum class GrabResult {
        Grabbed,
        // Another program holds the key already; nothing was grabbed.
        TakenByOther,
        // No desktop to grab on (offscreen, no display) or no such key.
        Unavailable,
    };

    virtual ~GlobalShortcut() = default;

    // Grabs function key F<number> (1 to 12), without modifier keys.
    virtual GrabResult grabFunctionKey(int number) = 0;
    // Lets the key go; nothing happens when none is held.
    virtual void release() = 0;
    // The F number held now, 0 when none.
    virtual int heldKey() const = 0;

    // Called on the GUI thread each time the held key is pressed.
    void setPressedHandler(std::function<void()> handler) { m_pressed = std::move(handler); }
    // Called on the GUI thread when the desktop refused or took back the key
    // after grabFunctionKey() answered Grabbed; heldKey() is 0 by then.
    void setLostHandler(std::function<void()> handler) { m_lost = std::move(handler); }

protected:
    void notifyPressed() {
        if (m_pressed)
            m_pressed();
    }
    void notifyLost() {
        if (m_lost)
            m_lost();
    }

private:
    std::function<void()> m_pressed;
    std::function<void()> m_lost;
};

// Where there is no desktop to grab keys on (offscreen): nothing is ever held.
class NoGlobalShortcut final : public GlobalShortcut {
public:
    GrabResult grabFunctionKey(int) override { return GrabResult::Unavailable; }
    void release() override {}
    int heldKey() const override { return 0; }
};

} // namespace movari
