// The function-key grab on a real X server (Xvfb), pressed with xdotool.

#include "TrayX11Desktop.h"

#include "platform/x11/X11GlobalShortcut.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace movari;

namespace {

class HotKeyX11Test : public ::testing::Test {
protected:
    // Skips rather than fails when the X server for the tray desktop is not running or the
    // shortcut cannot be used. The press handler only counts presses.
    void SetUp() override {
        if (!trayDesktop().serverRunning() || !X11GlobalShortcut::available())
            GTEST_SKIP() << "Xvfb could not start";
        shortcut = std::make_unique<X11GlobalShortcut>();
        shortcut->setPressedHandler([this] { ++presses; });
    }
    // The shortcut is dropped before the Num Lock key is pressed back off.
    void TearDown() override {
        shortcut.reset();
        // Num Lock off again for the next case.
        if (numLockOn)
            TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    }

    // True only when xdotool ran and the press count rose within three seconds. A key that should
    // not arrive therefore costs the full three-second wait before false.
    bool press(const QString& key) {
        const int before = presses;
        if (!TrayX11Desktop::xdotool({QStringLiteral("key"), key}))
            return false;
        return TrayX11Desktop::waitUntil([&] { return presses > before; }, 3000);
    }

    std::unique_ptr<X11GlobalShortcut> shortcut;
    int presses = 0;
    bool numLockOn = false;
};

} // namespace

// F1 and F12 bound a run of consecutive symbols, and 0 or 13 give 0. lockCombinations returns
// every mix of Caps Lock with the given lock mask: four masks, or two when that mask is 0.
TEST_F(HotKeyX11Test, KeySymbolsAndLockCombinations) {
    EXPECT_EQ(X11GlobalShortcut::functionKeySymbol(1), 0xffbeu);
    EXPECT_EQ(X11GlobalShortcut::functionKeySymbol(12), 0xffc9u);
    EXPECT_EQ(X11GlobalShortcut::functionKeySymbol(0), 0u);
    EXPECT_EQ(X11GlobalShortcut::functionKeySymbol(13), 0u);
    EXPECT_EQ(X11GlobalShortcut::lockCombinations(XCB_MOD_MASK_2),
              (std::vector<std::uint16_t>{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK}));
    EXPECT_EQ(X11GlobalShortcut::lockCombinations(0), (std::vector<std::uint16_t>{0, XCB_MOD_MASK_LOCK}));
}

// F8 arrives only without other modifiers. It still arrives with Num Lock on, and again with Caps
// Lock on too, which is why the grab covers every lock combination. Caps Lock is turned off again
// before the release.
TEST_F(HotKeyX11Test, TheGrabbedKeyArrivesWithAndWithoutTheLocksAndOthersDoNot) {
    ASSERT_EQ(shortcut->grabFunctionKey(8), GlobalShortcut::GrabResult::Grabbed);
    EXPECT_EQ(shortcut->heldKey(), 8);
    EXPECT_TRUE(press(QStringLiteral("F8")));
    EXPECT_FALSE(press(QStringLiteral("F7")));
    EXPECT_FALSE(press(QStringLiteral("shift+F8")));

    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    numLockOn = true;
    EXPECT_TRUE(press(QStringLiteral("F8"))) << "not received with Num Lock on";
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    EXPECT_TRUE(press(QStringLiteral("F8"))) << "not received with Num Lock and Caps Lock on";
    ASSERT_TRUE(TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));

    // Once let go, the key goes to whoever has the focus again.
    shortcut->release();
    EXPECT_EQ(shortcut->heldKey(), 0);
    EXPECT_FALSE(press(QStringLiteral("F8")));
}

// A grab made first by a second connection makes ours fail as taken, with nothing held, while
// another key can still be grabbed.
TEST_F(HotKeyX11Test, AKeyAnotherProgramHoldsIsNotTaken) {
    // Another client on the same server grabs F9 first.
    xcb_connection_t* other = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // Find F9's keycode from the server's mapping.
    const xcb_setup_t* setup = xcb_get_setup(other);
    // The server's keycode range is inclusive. The mapping reply lists keysyms_per_keycode symbols
    // for each keycode, and only the first symbol of each is compared.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        other, xcb_get_keyboard_mapping(other, setup->min_keycode, std::uint8_t(count)), nullptr);
    ASSERT_NE(map, nullptr);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t f9 = 0;
    for (int i = 0; i < count && !f9; ++i)
        if (syms[i * map->keysyms_per_keycode] == X11GlobalShortcut::functionKeySymbol(9))
            f9 = xcb_keycode_t(setup->min_keycode + i);
    // xcb allocates the reply with malloc, so it is released with free.
    std::free(map);
    ASSERT_NE(f9, 0);
    xcb_generic_error_t* error = xcb_request_check(
        other, xcb_grab_key_checked(other, 1, root, 0, f9, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    EXPECT_EQ(shortcut->grabFunctionKey(9), GlobalShortcut::GrabResult::TakenByOther);
    EXPECT_EQ(shortcut->heldKey(), 0);
    EXPECT_FALSE(press(QStringLiteral("F9")));
    // Another key is still ours to take.
    EXPECT_EQ(shortcut->grabFunctionKey(10), GlobalShortcut::GrabResult::Grabbed);
    EXPECT_TRUE(press(QStringLiteral("F10")));
    // Closing the other connection lets go of its grab.
    xcb_disconnect(other);
}
