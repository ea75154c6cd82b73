/*
 * Sets, clears and reads the _NET_WM_STATE_SKIP_TASKBAR hint through the toolkit's own xcb
 * connection. The anonymous helpers fetch that connection, intern atom names and read the state
 * property. Before mapping, the property is rewritten directly. After mapping, a client message
 * asks the window manager instead. Off the xcb platform every call does nothing, and
 * skipsTaskbar() answers false.
 */
#include "platform/x11/X11TaskbarButton.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace movari {

namespace {

// Null unless the xcb platform is active, which turns all three public calls into no-ops
// elsewhere.
xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Interns with only_if_exists 0, so the name is created when missing. A failed reply yields
// XCB_ATOM_NONE. xcb replies are malloc'd and must be freed with free().
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

// The property is read as up to 1024 32-bit values. Any other type or format, or a missing
// property, gives an empty list.
std::vector<xcb_atom_t> states(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (!reply)
        return atoms;
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, so dividing by 4 gives the atom count.
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

} // namespace

void X11TaskbarButton::applyBeforeShow(WId window, bool button) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = xcb_window_t(window);
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    std::vector<xcb_atom_t> atoms = states(c, id, state);
    // The skip atom is removed first and then added once only when needed, so it never appears
    // twice; all other states are written back unchanged.
    std::erase(atoms, skip);
    if (!button)
        atoms.push_back(skip);
    // Qt merges its own states into this property when it maps the window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
    xcb_flush(c);
}

void X11TaskbarButton::applyShown(WId window, bool button) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // A mapped window's state belongs to the window manager: ask it.
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = atom(c, "_NET_WM_STATE");
    // The remaining fields stay zero from the memset, so data32[2] names no second property.
    event.data.data32[0] = button ? 0 : 1; // remove, add
    event.data.data32[1] = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    event.data.data32[3] = 1; // from an ordinary application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The message goes to the root window with the substructure masks, which is where the window
    // manager receives state requests.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

bool X11TaskbarButton::skipsTaskbar(WId window) {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const std::vector<xcb_atom_t> atoms = states(c, xcb_window_t(window), atom(c, "_NET_WM_STATE"));
    const xcb_atom_t skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    return std::find(atoms.begin(), atoms.end(), skip) != atoms.end();
}

} // namespace movari
