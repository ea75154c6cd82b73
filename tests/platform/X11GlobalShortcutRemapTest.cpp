// The function-key grab following its key symbol when the keyboard mapping
// changes, on a real X server (Xvfb): key codes changed by another client the
// way xmodmap changes them, and a layout loaded with setxkbmap. Keys are
// pressed by key code with xdotool.

#include "TrayX11Desktop.h"

#include "platform/x11/X11GlobalShortcut.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

using namespace movari;
using GrabResult = GlobalShortcut::GrabResult;

namespace {

constexpr xcb_keysym_t NoSymbol = 0;
const xcb_keysym_t F8 = X11GlobalShortcut::functionKeySymbol(8);
const xcb_keysym_t F9 = X11GlobalShortcut::functionKeySymbol(9);

// Another client of the same server: changes key codes with ChangeKeyboardMapping
// (what xmodmap sends) and holds key grabs of its own.
class OtherClient {
public:
    OtherClient() : m_c(xcb_connect(qgetenv("DISPLAY").constData(), nullptr)) {
        if (connected())
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_c); }

    bool connected() const { return !xcb_connection_has_error(m_c); }

    // The symbols of every key code, from the lowest.
    std::vector<std::vector<xcb_keysym_t>> mapping() const {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, std::uint8_t(count)), nullptr);
        std::vector<std::vector<xcb_keysym_t>> keys;
        if (!reply)
            return keys;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < count; ++i)
            keys.emplace_back(syms + i * reply->keysyms_per_keycode, syms + (i + 1) * reply->keysyms_per_keycode);
        std::free(reply);
        return keys;
    }
    // The lowest key code carrying the symbol; 0 when none does.
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol) const {
        const auto keys = mapping();
        for (std::size_t i = 0; i < keys.size(); ++i)
            for (const xcb_keysym_t sym : keys[i])
                if (sym == symbol)
                    return xcb_keycode_t(minKeycode() + i);
        return 0;
    }
    // Key codes with no symbol at all (two digits or more, so that xdotool reads them as key codes).
    std::vector<xcb_keycode_t> emptyKeycodes() const {
        std::vector<xcb_keycode_t> codes;
        const auto keys = mapping();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            bool empty = true;
            for (const xcb_keysym_t sym : keys[i])
                empty = empty && sym == NoSymbol;
            if (empty && minKeycode() + i >= 10)
                codes.push_back(xcb_keycode_t(minKeycode() + i));
        }
        return codes;
    }
    // Puts one symbol (or none) on a key code.
    bool setKey(xcb_keycode_t code, xcb_keysym_t symbol) {
        return check(xcb_change_keyboard_mapping_checked(m_c, 1, code, 1, &symbol));
    }
    // Grabs the key code without modifiers; false when another client holds it.
    bool grab(xcb_keycode_t code) {
        return check(xcb_grab_key_checked(m_c, 1, m_root, 0, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    void ungrab(xcb_keycode_t code) { check(xcb_ungrab_key_checked(m_c, code, m_root, 0)); }

private:
    int minKeycode() const { return xcb_get_setup(m_c)->min_keycode; }
    bool check(xcb_void_cookie_t cookie) {
        xcb_generic_error_t* error = xcb_request_check(m_c, cookie);
        std::free(error);
        return error == nullptr;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

// Counts the core MappingNotify events the application receives.
class MappingWatch final : public QAbstractNativeEventFilter {
public:
    MappingWatch() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~MappingWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_MAPPING_NOTIFY)
            ++seen;
        return false;
    }
    int seen = 0;
};

struct Report {
    int number;
    GrabResult result;
};

QStringList s_warnings;
QtMessageHandler s_previousHandler = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && context.category && QLatin1String(context.category) == "movari.platform.hotkey")
        s_warnings << text;
    if (s_previousHandler)
        s_previousHandler(type, context, text);
}

class X11GlobalShortcutRemapTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!trayDesktop().serverRunning() || !X11GlobalShortcut::available())
            GTEST_SKIP() << "Xvfb could not start";
        other = std::make_unique<OtherClient>();
        ASSERT_TRUE(other->connected());
        f8Code = other->keycodeOf(F8);
        ASSERT_NE(f8Code, 0);
        s_warnings.clear();
        s_previousHandler = qInstallMessageHandler(keepWarnings);
        handlerInstalled = true;
        shortcut = std::make_unique<X11GlobalShortcut>();
        shortcut->setPressedHandler([this] { ++presses; });
        shortcut->setKeymapHandler([this](int number, GrabResult result) { reports.push_back({number, result}); });
    }
    void TearDown() override {
        shortcut.reset();
        if (handlerInstalled)
            qInstallMessageHandler(s_previousHandler);
        if (numLockOn)
            TrayX11Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
        other.reset();
        // The next case starts from the server's own layout again.
        if (!QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            QProcess::execute(QStringLiteral("setxkbmap"), {});
    }

    bool press(xcb_keycode_t code) {
        const int before = presses;
        if (!TrayX11Desktop::xdotool({QStringLiteral("key"), QString::number(code)}))
            return false;
        return TrayX11Desktop::waitUntil([&] { return presses > before; }, 3000);
    }
    bool xdotoolKey(const char* key) {
        return TrayX11Desktop::xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
    }
    // Waits until the shortcut has followed the mapping to the key code and said so.
    bool followedTo(xcb_keycode_t code) {
        return TrayX11Desktop::waitUntil([&] { return !reports.empty() && shortcut->heldKeycode() == code; }, 5000);
    }

    std::unique_ptr<OtherClient> other;
    std::unique_ptr<X11GlobalShortcut> shortcut;
    xcb_keycode_t f8Code = 0;
    int presses = 0;
    std::vector<Report> reports;
    bool numLockOn = false;
    bool handlerInstalled = false;
};

// How F8 leaves its key code: the code F8 lands on, and what the old code carries afterwards.
struct Remap {
    const char* name;
    bool swapWithF9;
};

void PrintTo(const Remap& remap, std::ostream* out) {
    *out << remap.name;
}

class X11GlobalShortcutRemapCases : public X11GlobalShortcutRemapTest, public ::testing::WithParamInterface<Remap> {};

} // namespace

TEST_P(X11GlobalShortcutRemapCases, TheGrabMovesWithTheKeySymbol) {
    ASSERT_EQ(shortcut->grabFunctionKey(8), GrabResult::Grabbed);
    ASSERT_TRUE(press(f8Code));

    xcb_keycode_t newCode = 0;
    if (GetParam().swapWithF9) {
        newCode = other->keycodeOf(F9);
        ASSERT_NE(newCode, 0);
        ASSERT_TRUE(other->setKey(newCode, F8));
        ASSERT_TRUE(other->setKey(f8Code, F9));
    } else {
        const auto empty = other->emptyKeycodes();
        ASSERT_FALSE(empty.empty());
        newCode = empty.front();
        ASSERT_TRUE(other->setKey(newCode, F8));
        ASSERT_TRUE(other->setKey(f8Code, NoSymbol));
    }
    ASSERT_EQ(other->keycodeOf(F8), newCode);

    ASSERT_TRUE(followedTo(newCode)) << "still grabbed at key code " << int(shortcut->heldKeycode());
    EXPECT_EQ(reports.back().number, 8);
    EXPECT_EQ(reports.back().result, GrabResult::Grabbed);
    EXPECT_EQ(shortcut->heldKey(), 8);
    EXPECT_TRUE(press(newCode));
    EXPECT_FALSE(press(f8Code)) << "the old key code still shows and hides the window";
    // The server let the old key code go: another program may have it now.
    EXPECT_TRUE(other->grab(f8Code));
    other->ungrab(f8Code);

    // The lock combinations come along to the new key code.
    ASSERT_TRUE(xdotoolKey("Num_Lock"));
    numLockOn = true;
    EXPECT_TRUE(press(newCode)) << "not received with Num Lock on";
    ASSERT_TRUE(xdotoolKey("Caps_Lock"));
    EXPECT_TRUE(press(newCode)) << "not received with Num Lock and Caps Lock on";
    ASSERT_TRUE(xdotoolKey("Caps_Lock"));
}

INSTANTIATE_TEST_SUITE_P(Remaps, X11GlobalShortcutRemapCases,
                         ::testing::Values(Remap{"MovedToAnEmptyKeyCode", false}, Remap{"SwappedWithF9", true}),
                         [](const ::testing::TestParamInfo<Remap>& info) { return std::string(info.param.name); });

// A new layout loaded whole (setxkbmap) reaches a client using XKB only as an XKB
// event, not as a core MappingNotify.
TEST_F(X11GlobalShortcutRemapTest, ALayoutLoadedWithSetxkbmapMovesTheGrabBack) {
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed";
    const auto empty = other->emptyKeycodes();
    ASSERT_FALSE(empty.empty());
    const xcb_keycode_t moved = empty.front();
    ASSERT_EQ(shortcut->grabFunctionKey(8), GrabResult::Grabbed);
    ASSERT_TRUE(other->setKey(moved, F8));
    ASSERT_TRUE(other->setKey(f8Code, NoSymbol));
    ASSERT_TRUE(followedTo(moved));
    reports.clear();

    // Loading the server's layout again puts F8 back on its own key code.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {}), 0);
    ASSERT_EQ(other->keycodeOf(F8), f8Code);
    ASSERT_TRUE(followedTo(f8Code)) << "still grabbed at key code " << int(shortcut->heldKeycode());
    EXPECT_EQ(reports.back().result, GrabResult::Grabbed);
    EXPECT_TRUE(press(f8Code));
    EXPECT_FALSE(press(moved));
    EXPECT_TRUE(other->grab(moved));
}

TEST_F(X11GlobalShortcutRemapTest, AKeyOnNoKeyCodeIsGrabbedOnceARemapPutsItOnOne) {
    ASSERT_TRUE(other->setKey(f8Code, NoSymbol));
    ASSERT_EQ(other->keycodeOf(F8), 0);
    EXPECT_EQ(shortcut->grabFunctionKey(8), GrabResult::Unavailable);
    EXPECT_EQ(shortcut->heldKey(), 0);
    EXPECT_EQ(shortcut->wantedKey(), 8);

    // A key code F8 never had.
    xcb_keycode_t code = 0;
    for (const xcb_keycode_t empty : other->emptyKeycodes())
        if (empty != f8Code && !code)
            code = empty;
    ASSERT_NE(code, 0);
    ASSERT_TRUE(other->setKey(code, F8));
    ASSERT_TRUE(followedTo(code));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().number, 8);
    EXPECT_EQ(reports.front().result, GrabResult::Grabbed);
    EXPECT_EQ(shortcut->heldKey(), 8);
    EXPECT_TRUE(press(code));
}

TEST_F(X11GlobalShortcutRemapTest, AKeyLetGoWhileOnNoKeyCodeIsNotGrabbedLater) {
    ASSERT_TRUE(other->setKey(f8Code, NoSymbol));
    ASSERT_EQ(shortcut->grabFunctionKey(8), GrabResult::Unavailable);
    shortcut->release();
    EXPECT_EQ(shortcut->wantedKey(), 0);

    MappingWatch watch;
    const auto empty = other->emptyKeycodes();
    ASSERT_FALSE(empty.empty());
    ASSERT_TRUE(other->setKey(empty.front(), F8));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return watch.seen > 0; }, 5000));
    EXPECT_FALSE(TrayX11Desktop::waitUntil([&] { return shortcut->heldKey() != 0; }, 1000));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(other->grab(empty.front())) << "the key was grabbed after it was let go";
}

TEST_F(X11GlobalShortcutRemapTest, ANewKeyCodeAnotherProgramHoldsIsReportedAndLeftToIt) {
    const auto empty = other->emptyKeycodes();
    ASSERT_GE(empty.size(), 2u);
    const xcb_keycode_t taken = empty[0];
    const xcb_keycode_t free = empty[1];
    ASSERT_TRUE(other->grab(taken));
    ASSERT_EQ(shortcut->grabFunctionKey(8), GrabResult::Grabbed);

    ASSERT_TRUE(other->setKey(taken, F8));
    ASSERT_TRUE(other->setKey(f8Code, NoSymbol));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return !reports.empty(); }, 5000));
    // Both mapping changes have arrived once the empty key's own notice has.
    MappingWatch watch;
    ASSERT_TRUE(other->setKey(free, NoSymbol));
    ASSERT_TRUE(TrayX11Desktop::waitUntil([&] { return watch.seen > 0; }, 5000));
    ASSERT_EQ(reports.size(), 1u) << "reported again for a key that did not move";
    EXPECT_EQ(reports.front().number, 8);
    EXPECT_EQ(reports.front().result, GrabResult::TakenByOther);
    EXPECT_EQ(shortcut->heldKey(), 0);
    EXPECT_EQ(shortcut->wantedKey(), 8);
    ASSERT_EQ(s_warnings.size(), 1);
    EXPECT_TRUE(s_warnings.front().contains(QLatin1String("F8"))) << s_warnings.front().toStdString();
    EXPECT_TRUE(s_warnings.front().contains(QLatin1String("another program"))) << s_warnings.front().toStdString();
    EXPECT_FALSE(press(taken)) << "the key reached the hot key, not its holder";
    EXPECT_TRUE(other->grab(f8Code)) << "the old key code is still grabbed";
    other->ungrab(f8Code);

    // Still chosen: the next remap that puts F8 on a free key code grabs it.
    ASSERT_TRUE(other->setKey(free, F8));
    ASSERT_TRUE(other->setKey(taken, NoSymbol));
    ASSERT_TRUE(followedTo(free));
    EXPECT_EQ(reports.back().result, GrabResult::Grabbed);
    EXPECT_TRUE(press(free));
}
