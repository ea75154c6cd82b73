#include "platform/x11/X11GlobalShortcut.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace movari {

namespace {

Q_LOGGING_CATEGORY(lcHotKey, "movari.platform.hotkey")

constexpr std::uint32_t NumLockSymbol = 0xff7f;
constexpr std::uint32_t F1Symbol = 0xffbe;
// X protocol error code of a grab that another client holds.
constexpr std::uint8_t BadAccess = 10;
// XKB event kinds (the byte after the event code) that announce a changed key mapping.
constexpr std::uint8_t XkbNewKeyboardNotify = 0;
constexpr std::uint8_t XkbMapNotify = 1;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The first event code of the XKB extension; 0 when the server has none.
std::uint8_t xkbEventBase(xcb_connection_t* c) {
    static const char name[] = "XKEYBOARD";
    Reply<xcb_query_extension_reply_t> ext(
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof(name) - 1, name), nullptr));
    return ext && ext->present ? ext->first_event : 0;
}

// Every keycode that carries the symbol in its first column group; the first one found is enough.
xcb_keycode_t keycodeFor(xcb_connection_t* c, std::uint32_t symbol) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), std::uint8_t(count)), nullptr));
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < perCode; ++j)
            if (syms[i * perCode + j] == symbol)
                return xcb_keycode_t(first + i);
    return 0;
}

// The modifier bit (Mod1 to Mod5) that Num Lock sets on this keyboard; 0 when none.
std::uint16_t numLockMask(xcb_connection_t* c) {
    const xcb_keycode_t numLock = keycodeFor(c, NumLockSymbol);
    if (!numLock)
        return 0;
    Reply<xcb_get_modifier_mapping_reply_t> mods(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!mods)
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
    const int perModifier = mods->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < perModifier; ++k)
            if (codes[modifier * perModifier + k] == numLock)
                return std::uint16_t(1u << modifier);
    return 0;
}

} // namespace

X11GlobalShortcut::X11GlobalShortcut() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
    // The toolkit asks for XKB's mapping events on its connection; a client that
    // uses XKB gets no core MappingNotify for a newly loaded keymap.
    if (xcb_connection_t* c = connection())
        m_xkbEventBase = xkbEventBase(c);
}

X11GlobalShortcut::~X11GlobalShortcut() {
    release();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11GlobalShortcut::available() {
    return connection() != nullptr;
}

std::uint32_t X11GlobalShortcut::functionKeySymbol(int number) {
    if (number < 1 || number > 12)
        return 0;
    return F1Symbol + std::uint32_t(number - 1);
}

std::vector<std::uint16_t> X11GlobalShortcut::lockCombinations(std::uint16_t numLockMask) {
    std::vector<std::uint16_t> states{0, XCB_MOD_MASK_LOCK};
    if (numLockMask && numLockMask != XCB_MOD_MASK_LOCK) {
        states.push_back(numLockMask);
        states.push_back(std::uint16_t(numLockMask | XCB_MOD_MASK_LOCK));
    }
    return states;
}

GlobalShortcut::GrabResult X11GlobalShortcut::grabFunctionKey(int number) {
    release();
    xcb_connection_t* c = connection();
    const std::uint32_t symbol = functionKeySymbol(number);
    if (!c || !symbol || rootWindow(c) == XCB_WINDOW_NONE)
        return GrabResult::Unavailable;
    const xcb_keycode_t keycode = keycodeFor(c, symbol);
    if (!keycode) {
        // Chosen all the same: a later mapping that gives the symbol a key code grabs it.
        m_number = number;
        qCInfo(lcHotKey).nospace() << "hot key F" << number
                                   << " is on no key of this keyboard; grabbed once a keymap change puts it on one";
        return GrabResult::Unavailable;
    }
    const std::vector<std::uint16_t> states = lockCombinations(numLockMask(c));
    const GrabResult result = grabAt(keycode, states);
    if (result == GrabResult::Grabbed) {
        m_number = number;
        m_triedKeycode = keycode;
        m_triedStates = states;
    }
    return result;
}

GlobalShortcut::GrabResult X11GlobalShortcut::grabAt(std::uint8_t keycode, const std::vector<std::uint16_t>& states) {
    xcb_connection_t* c = connection();
    const xcb_window_t root = rootWindow(c);
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t state : states)
        cookies.push_back(
            xcb_grab_key_checked(c, 1, root, state, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    bool failed = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
        if (!error)
            continue;
        (error->error_code == BadAccess ? taken : failed) = true;
    }
    m_keycode = keycode;
    m_grabbedStates = states;
    if (taken || failed) {
        // A key held elsewhere in some combination is left to its holder in all of them.
        ungrab();
        return taken ? GrabResult::TakenByOther : GrabResult::Unavailable;
    }
    return GrabResult::Grabbed;
}

void X11GlobalShortcut::ungrab() {
    xcb_connection_t* c = connection();
    if (c && m_keycode) {
        const xcb_window_t root = rootWindow(c);
        for (const std::uint16_t state : m_grabbedStates)
            xcb_ungrab_key(c, m_keycode, root, state);
        xcb_flush(c);
    }
    m_keycode = 0;
    m_grabbedStates.clear();
}

void X11GlobalShortcut::release() {
    ungrab();
    m_number = 0;
    m_triedKeycode = 0;
    m_triedStates.clear();
}

void X11GlobalShortcut::followKeymap() {
    xcb_connection_t* c = connection();
    if (!m_number || !c || rootWindow(c) == XCB_WINDOW_NONE)
        return;
    // Key codes and the Num Lock modifier are asked for anew: xcb keeps no copy of
    // the mapping on the client side that would need refreshing first.
    const xcb_keycode_t keycode = keycodeFor(c, functionKeySymbol(m_number));
    const std::vector<std::uint16_t> states = keycode ? lockCombinations(numLockMask(c)) : std::vector<std::uint16_t>{};
    if (keycode == m_triedKeycode && states == m_triedStates)
        return;
    const int number = m_number;
    const xcb_keycode_t oldKeycode = m_triedKeycode;
    ungrab();
    m_triedKeycode = keycode;
    m_triedStates = states;
    const GrabResult result = keycode ? grabAt(keycode, states) : GrabResult::Unavailable;
    switch (result) {
    case GrabResult::Grabbed:
        qCInfo(lcHotKey).nospace() << "hot key F" << number << " grabbed again after a keymap change (key code "
                                   << int(oldKeycode) << " -> " << int(keycode) << ")";
        break;
    case GrabResult::TakenByOther:
        qCWarning(lcHotKey).nospace() << "hot key F" << number << " is held by another program at its new key code "
                                      << int(keycode) << " after a keymap change; not grabbed";
        break;
    case GrabResult::Unavailable:
        if (keycode)
            qCWarning(lcHotKey).nospace() << "hot key F" << number << " could not be grabbed at its new key code "
                                          << int(keycode) << " after a keymap change";
        else
            qCWarning(lcHotKey).nospace()
                << "hot key F" << number << " is on no key after a keymap change; grabbed once it is on one again";
        break;
    }
    if (m_keymapHandler)
        m_keymapHandler(number, result);
}

bool X11GlobalShortcut::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!m_number || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    // Mapping changes are left to the toolkit as well: it keeps its own keymap from them.
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER)
            followKeymap();
        return false;
    }
    if (m_xkbEventBase && type == m_xkbEventBase) {
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
        if (xkbType == XkbNewKeyboardNotify || xkbType == XkbMapNotify)
            followKeymap();
        return false;
    }
    if (!m_keycode || type != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->detail != m_keycode)
        return false;
    // Other modifiers than the locks (Shift+F8 and the like) are not ours.
    for (const std::uint16_t state : m_grabbedStates)
        if ((press->state & 0xff) == state) {
            notifyPressed();
            return true;
        }
    return false;
}

} // namespace movari
