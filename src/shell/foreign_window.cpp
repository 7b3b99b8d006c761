#include "shell/foreign_window.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sarvel {
namespace {

constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kLowerV = 0x76;
constexpr int kFocusWaitMs = 1500;

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t FocusedWindow(xcb_connection_t* c) {
    Freed<xcb_get_input_focus_reply_t> reply{
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
    return reply ? reply->focus : XCB_NONE;
}

// The window the window manager knows for window: the nearest ancestor (or the window
// itself) that carries WM_STATE, else the child of the root it lives in.
xcb_window_t ClientWindow(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t wmState = Atom(c, "WM_STATE");
    xcb_window_t current = window;
    xcb_window_t topLevel = window;
    for (int depth = 0; depth < 64 && current != XCB_NONE; ++depth) {
        Freed<xcb_get_property_reply_t> state{xcb_get_property_reply(
            c, xcb_get_property(c, 0, current, wmState, XCB_ATOM_ANY, 0, 0), nullptr)};
        if (state && state->type != XCB_ATOM_NONE) return current;
        Freed<xcb_query_tree_reply_t> tree{
            xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr)};
        if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root) {
            topLevel = current;
            break;
        }
        current = tree->parent;
    }
    return topLevel;
}

bool Viewable(xcb_connection_t* c, xcb_window_t window) {
    Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)};
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t Root(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

bool HasXTest(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
    return extension != nullptr && extension->present != 0;
}

// Waits, with the event loop running, until the keyboard focus is in window's top-level.
bool WaitForFocus(xcb_connection_t* c, xcb_window_t window) {
    const xcb_window_t client = ClientWindow(c, window);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const xcb_window_t focus = FocusedWindow(c);
        if (focus == window ||
            (focus > XCB_INPUT_FOCUS_POINTER_ROOT && ClientWindow(c, focus) == client)) {
            return true;
        }
        if (timer.elapsed() > kFocusWaitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace

// EM_GETSEL has no X11 counterpart; the PRIMARY selection is what the user selected last,
// anywhere. It counts as the window's selection only while the window's own program holds
// it, so that text selected earlier in some other program is never taken for it.
QString X11ForeignWindows::selectedText(uint32_t window) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || window == XCB_NONE) return {};
    Freed<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr)};
    if (!owner || owner->owner == XCB_NONE) return {};
    const uint32_t clientBits = ~xcb_get_setup(c)->resource_id_mask;
    if ((owner->owner & clientBits) != (window & clientBits)) return {};
    return QGuiApplication::clipboard()->text(QClipboard::Selection);
}

void X11ForeignWindows::giveFocus(uint32_t window) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || window == XCB_NONE) return;
    // Ask the window manager to bring the window to the front (source: a tool acting for the
    // user, which focus-stealing prevention lets through) ...
    xcb_client_message_event_t activate;
    std::memset(&activate, 0, sizeof activate);
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = ClientWindow(c, window);
    activate.type = Atom(c, "_NET_ACTIVE_WINDOW");
    activate.data.data32[0] = 2;
    activate.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, Root(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&activate));
    // ... and put the keyboard focus back where it was, without a window manager too.
    if (Viewable(c, window)) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
}

// Ctrl+V pastes the clipboard in Qt, GTK and most other text fields. It is sent only once
// the window has the focus again, so that it never lands in another window.
bool X11ForeignWindows::paste(uint32_t window) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || window == XCB_NONE || !HasXTest(c)) return false;
    giveFocus(window);
    if (!WaitForFocus(c, window)) return false;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (symbols == nullptr) return false;
    xcb_keycode_t* control = xcb_key_symbols_get_keycode(symbols, kControlL);
    xcb_keycode_t* v = xcb_key_symbols_get_keycode(symbols, kLowerV);
    const bool found =
        control != nullptr && v != nullptr && control[0] != XCB_NO_SYMBOL && v[0] != XCB_NO_SYMBOL;
    if (found) {
        const std::vector<std::pair<uint8_t, xcb_keycode_t>> strokes = {
            {XCB_KEY_PRESS, control[0]},
            {XCB_KEY_PRESS, v[0]},
            {XCB_KEY_RELEASE, v[0]},
            {XCB_KEY_RELEASE, control[0]}};
        for (const auto& [type, code] : strokes) {
            xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(c);
    }
    std::free(control);
    std::free(v);
    xcb_key_symbols_free(symbols);
    return found;
}

}  // namespace sarvel
