/*
 * Installs one global hot key for an X11 client and forwards its presses. Start checks the
 * binding, opens a private xcb connection, finds the root window, interns the message atom, grabs
 * the key and last starts a watcher thread. On any failure it returns null, and the destructor
 * undoes what was done. For each key press the watcher calls deliver, which sends a client message
 * naming the focused window. The destructor wakes and joins the watcher before it releases the
 * grabs, so the two threads never use connection_ at once.
 */
#include "hook/hot_key_grab.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <cstring>

#include "hook/qexhook.h"

namespace sarvel::hook {
namespace {

// Key symbols for Num Lock, lower-case 'a' and F1. Letters and function keys are reached by adding
// an offset to the last two.
constexpr uint32_t kNumLockSym = 0xff7f;
constexpr uint32_t kLowerA = 0x61;
constexpr uint32_t kF1 = 0xffbe;

// Every key code that produces the symbol on the current keyboard map.
std::vector<xcb_keycode_t> KeyCodesFor(xcb_key_symbols_t* symbols, uint32_t keySym) {
    std::vector<xcb_keycode_t> codes;
    // The returned list ends at XCB_NO_SYMBOL and belongs to the caller, hence the free below.
    // Null means the symbol is on no key.
    xcb_keycode_t* list = xcb_key_symbols_get_keycode(symbols, keySym);
    if (list == nullptr) return codes;
    for (const xcb_keycode_t* code = list; *code != XCB_NO_SYMBOL; ++code) codes.push_back(*code);
    std::free(list);
    return codes;
}

// The modifier bit that Num Lock sets, so that the grab can hold with it on; 0 when no
// modifier carries Num Lock.
uint16_t NumLockMask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    const std::vector<xcb_keycode_t> numLock = KeyCodesFor(symbols, kNumLockSym);
    // Without a Num Lock key there is no mask to add, and the round trip to the server is skipped.
    if (numLock.empty()) return 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (reply == nullptr) return 0;
    uint16_t mask = 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    // The reply lists 8 modifiers one after another, each with keycodes_per_modifier slots. Unused
    // slots hold 0, which the test below skips.
    const int perModifier = reply->keycodes_per_modifier;
    // The search stops at the first modifier that carries any Num Lock key code: if that is
    // modifier 4, the mask is 1 << 4 = 16.
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            for (const xcb_keycode_t wanted : numLock) {
                if (code != 0 && code == wanted) mask = static_cast<uint16_t>(1u << modifier);
            }
        }
    }
    std::free(reply);
    return mask;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    // only_if_exists is 0, so the server creates the atom when no client has done so yet.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

uint32_t KeySymForVirtualKey(uint16_t virtualKey) {
    // Letters map to lower-case symbols: 67 gives 0x61 + 2 = 0x63, and 114 gives 0xffbe + 2 =
    // 0xffc0.
    if (virtualKey >= 65 && virtualKey <= 90) return kLowerA + (virtualKey - 65u);
    if (virtualKey >= 112 && virtualKey <= 123) return kF1 + (virtualKey - 112u);
    return 0;
}

std::unique_ptr<HotKeyGrab> HotKeyGrab::Start(const HotKeyBinding& binding) {
    const uint32_t keySym = KeySymForVirtualKey(binding.virtualKey);
    // A key outside both ranges, or no window to notify, fails before any connection is made.
    if (keySym == 0 || binding.window == 0) return nullptr;
    std::unique_ptr<HotKeyGrab> hook(new HotKeyGrab());
    hook->binding_ = binding;
    int screenNumber = 0;
    // A null display name uses the DISPLAY environment variable. screenNumber receives that
    // display's default screen, and the loop below walks to it.
    hook->connection_ = xcb_connect(nullptr, &screenNumber);
    // Each early return destroys hook, so the destructor disconnects and releases whatever grabs
    // are in place.
    if (xcb_connection_has_error(hook->connection_) != 0) return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(hook->connection_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return nullptr;
    hook->root_ = screens.data->root;
    hook->atom_ = InternAtom(hook->connection_, QEXHOOK_MESSAGE_ATOM);
    if (hook->atom_ == XCB_ATOM_NONE) return nullptr;

    uint16_t modifiers = 0;
    if (binding.shift) modifiers |= XCB_MOD_MASK_SHIFT;
    if (binding.ctrl) modifiers |= XCB_MOD_MASK_CONTROL;
    // Alt is taken as modifier 1.
    if (binding.alt) modifiers |= XCB_MOD_MASK_1;
    if (!hook->grab(keySym, modifiers)) return nullptr;

    // The eventfd is made after the grab. If it fails, the destructor releases the grabs that
    // grab() left in place.
    hook->wakeFd_ = eventfd(0, EFD_CLOEXEC);
    if (hook->wakeFd_ < 0) return nullptr;
    // The thread gets a raw pointer. It stays valid because the destructor joins the thread before
    // it tears down any member.
    hook->watcher_ = std::thread([raw = hook.get()] { raw->watch(); });
    return hook;
}

// Grabs the key with the modifiers, alone and with every combination of Caps Lock and Num
// Lock, so that the lock keys do not switch the hot key off. Any refusal undoes the rest.
bool HotKeyGrab::grab(uint32_t keySym, uint16_t modifiers) {
    // The key symbol table is needed only to find key codes, so it is freed before any grab is
    // sent.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    if (symbols == nullptr) return false;
    const std::vector<xcb_keycode_t> codes = KeyCodesFor(symbols, keySym);
    const uint16_t numLock = NumLockMask(connection_, symbols);
    xcb_key_symbols_free(symbols);
    // A symbol that is on no key of the current map cannot be grabbed.
    if (codes.empty()) return false;

    std::vector<uint16_t> variants = {0, XCB_MOD_MASK_LOCK};
    // When the hot key itself includes the Num Lock modifier, the extra variants would only repeat
    // it. Example: Ctrl (4) with Num Lock on mask 16 grabs 4, 6, 20 and 22 for each key code.
    if (numLock != 0 && (modifiers & numLock) == 0) {
        variants.push_back(numLock);
        variants.push_back(static_cast<uint16_t>(numLock | XCB_MOD_MASK_LOCK));
    }
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t code : codes) {
        for (const uint16_t variant : variants) {
            const uint16_t mask = static_cast<uint16_t>(modifiers | variant);
            // All requests go out before any is checked, so the whole set costs one wait rather
            // than one per grab. owner_events is 1 and both modes are asynchronous, so a press
            // does not freeze the keyboard.
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, mask, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            // Every requested pair is recorded, refused ones included, so ungrabAll can release
            // them all.
            grabs_.emplace_back(code, mask);
        }
    }
    bool granted = true;
    for (const xcb_void_cookie_t cookie : cookies) {
        // xcb_request_check waits for the outcome of each checked request. An error means another
        // client holds that combination. Each error is freed, and checking goes on so that no
        // cookie is left pending.
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            granted = false;
            std::free(error);
        }
    }
    if (!granted) ungrabAll();
    return granted;
}

void HotKeyGrab::ungrabAll() {
    for (const auto& [code, mask] : grabs_) xcb_ungrab_key(connection_, code, root_, mask);
    grabs_.clear();
    // A round trip, so that the key is free for others when we return.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

HotKeyGrab::~HotKeyGrab() {
    if (watcher_.joinable()) {
        const uint64_t one = 1;
        // Writing 1 makes the eventfd readable, which ends the watcher's poll.
        if (write(wakeFd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) {
            watcher_.join();
        } else {
            watcher_.detach();  // cannot happen with an eventfd; never block the exit on it
        }
    }
    // The watcher has stopped by now, so from here on only this thread uses the grabs and the
    // connection.
    if (wakeFd_ >= 0) close(wakeFd_);
    if (connection_ != nullptr) {
        // On a broken connection no ungrab request can be sent, and the disconnect ends the
        // client's grabs.
        if (xcb_connection_has_error(connection_) == 0) ungrabAll();
        xcb_disconnect(connection_);
    }
}

void HotKeyGrab::watch() {
    // Slot 0 wakes on X traffic, slot 1 on the destructor's signal.
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        // Events that xcb has already read into its queue are drained before poll, because the
        // socket would not wake poll for them.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The mask strips the bit that marks events sent by other clients, so a sent key press
            // is handled too.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                deliver(*reinterpret_cast<xcb_key_press_event_t*>(event));
            }
            std::free(event);
        }
        // A dropped connection ends the thread, and the hot key then does nothing until it is set
        // again.
        if (xcb_connection_has_error(connection_) != 0) return;
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (poll(fds, 2, -1) < 0) continue;
        // The eventfd's count is never read, because the destructor closes it next.
        if ((fds[1].revents & POLLIN) != 0) return;
    }
}

// The window with the keyboard focus is the one the user works in. When the focus follows
// the pointer (or is nowhere), the top-level window under the pointer stands for it.
void HotKeyGrab::deliver(const xcb_key_press_event_t& press) {
    xcb_window_t focus = XCB_NONE;
    // If the focus query fails, focus stays XCB_NONE and the window under the pointer is used.
    if (xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)) {
        focus = reply->focus;
        std::free(reply);
    }
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root_) {
        // press.child is the top-level child of the root under the pointer, or XCB_NONE when the
        // pointer is over the root itself.
        focus = press.child;
    }
    xcb_client_message_event_t message;
    // Zeroing leaves data32[2..4] and the sequence field at 0.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = binding_.window;
    message.type = atom_;
    message.data.data32[0] = binding_.message;
    message.data.data32[1] = focus;
    // With propagate 0 and an empty event mask, the server delivers the message to the client that
    // created binding_.window.
    xcb_send_event(connection_, 0, binding_.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    // The message is flushed at once, because the watcher sends nothing else until the next press.
    xcb_flush(connection_);
}

}  // namespace sarvel::hook
