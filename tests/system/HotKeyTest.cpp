/*
 * Tests HotKey, which grabs a function key through a GlobalShortcut. On each press it shows or
 * hides the window, depending on the switch, the window state and the shared network and quitting
 * flags. The fixture plays the surroundings: it keeps visible and maximised flags and logs each
 * request to calls. The fake shortcut records grabs, releases and keys held by others, and can
 * deliver a press.
 */
#include "system/HotKey.h"

#include "FakeGlobalShortcut.h"
#include "core/SharedState.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// The hot key on a fake desktop grab; the window is a visible flag, the
// surroundings note what they were asked to do.
class HotKeyTest : public ::testing::Test, public HotKeySurroundings {
protected:
    bool windowVisible() override { return visible; }
    bool hiddenWhileMaximised() override { return maximised; }
    void showWindowMaximised() override {
        calls << QStringLiteral("showMaximised");
        visible = true;
    }
    void showWindow() override {
        calls << QStringLiteral("show");
        visible = true;
    }
    void hideWindow() override {
        calls << QStringLiteral("hide");
        visible = false;
    }
    void clearAlertMark() override { calls << QStringLiteral("clearMark"); }
    void showNetworkFailure() override { calls << QStringLiteral("networkFailure"); }
    void quietAlerts() override { calls << QStringLiteral("quiet"); }

    FakeGlobalShortcut shortcut;
    SharedState shared;
    bool switchedOn = true;
    bool visible = true;
    bool maximised = false;
    QStringList calls;
    // Declared last so the shortcut, the state and the fixture's own members exist when HotKey
    // binds to them. The switch is read through the lambda on every press.
    HotKey hotKey{shortcut, shared, [this] { return switchedOn; }, *this};
};

} // namespace

// Only the exact texts "1" to "12" name a key. Leading zeros, spaces, an F prefix, 0, 13 and empty
// all give 0.
TEST_F(HotKeyTest, PageTextNamesAFunctionKey) {
    const struct {
        const char* text;
        int key;
    } cases[] = {{"1", 1}, {"8", 8}, {"12", 12}, {"13", 0}, {"0", 0}, {"", 0}, {"08", 0}, {" 8", 0}, {"F8", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HotKey::functionKeyFor(QString::fromLatin1(c.text)), c.key) << c.text;
}

// Keys outside 1 to 12 are refused with no grab attempt. A key another program holds is refused
// and nothing is held, so a press afterwards makes no call.
TEST_F(HotKeyTest, ChoosingGrabsTheKeyAndAKeyHeldElsewhereIsLeftAlone) {
    EXPECT_FALSE(hotKey.choose(0));
    EXPECT_FALSE(hotKey.choose(13));
    EXPECT_TRUE(shortcut.grabs.isEmpty());

    shortcut.takenByOthers << 9;
    EXPECT_FALSE(hotKey.choose(9));
    EXPECT_EQ(hotKey.heldKey(), 0);
    // Pressing nothing held does nothing.
    shortcut.press();
    EXPECT_TRUE(calls.isEmpty());

    EXPECT_TRUE(hotKey.choose(8));
    EXPECT_EQ(hotKey.heldKey(), 8);
    hotKey.release();
    EXPECT_EQ(hotKey.heldKey(), 0);
    EXPECT_EQ(shortcut.releases, 1);
}

// Hiding also quiets alerts. Showing a plain hidden window clears the alert mark first, then shows
// and quiets.
TEST_F(HotKeyTest, KeyHidesAndShowsTheWindowWhileSwitchedOn) {
    ASSERT_TRUE(hotKey.choose(8));
    shortcut.press();
    EXPECT_FALSE(visible);
    shortcut.press();
    EXPECT_TRUE(visible);
    EXPECT_EQ(calls, (QStringList{"hide", "quiet", "clearMark", "show", "quiet"}));
}

// A window hidden while maximised comes back maximised whatever the switch, with no quiet call.
// Otherwise an off switch only quiets. A failed network adds the failure notice before showing,
// except while quitting. The cases share the fixture, so each one sets every input first.
TEST_F(HotKeyTest, WhatOnePressDoesInEachState) {
    const struct {
        const char* name;
        bool switchedOn;
        bool visible;
        bool maximised;
        bool networkFailed;
        bool quitting;
        QStringList calls;
    } cases[] = {
        {"switched off, visible: nothing hidden", false, true, false, false, false, {"quiet"}},
        {"switched off, hidden: nothing shown", false, false, false, false, false, {"quiet"}},
        {"hidden while maximised comes back even when off", false, false, true, false, false, {"showMaximised"}},
        {"hidden while maximised, on", true, false, true, false, false, {"showMaximised"}},
        {"visible maximised window hides", true, true, true, false, false, {"hide", "quiet"}},
        {"network failed: tray shows it",
         true,
         false,
         false,
         true,
         false,
         {"clearMark", "networkFailure", "show", "quiet"}},
        {"network failed while quitting: tray left", true, false, false, true, true, {"clearMark", "show", "quiet"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        switchedOn = c.switchedOn;
        visible = c.visible;
        maximised = c.maximised;
        shared.network = c.networkFailed ? NetworkState::Failed : NetworkState::Unknown;
        shared.quitting = c.quitting;
        hotKey.pressed();
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}
