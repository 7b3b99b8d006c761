/*
 * Wraps one xcb connection to the display named in the environment, along with the first screen
 * and a keysym table taken from it at construction. The key methods take keysyms, turn them into
 * keycodes through keyCode, and send presses to the server as XTEST fake events. Most requests end
 * with sync, a round trip whose reply comes only after the server has handled every earlier
 * request, so a test can check the effect straight away. Client messages are read back by polling
 * this same connection.
 */
#pragma once
// A plain X client for the hot-key tests: makes windows, moves the focus, presses keys
// through XTEST, holds grabs of its own and waits for client messages.

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace sarvel::testing {

// Keysym values for the modifiers the tests hold down; keyCode turns them into keycodes of the
// running server.
constexpr uint32_t kShiftL = 0xffe1;
constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kAltL = 0xffe9;
constexpr uint32_t kCapsLock = 0xffe5;

// Keeps only the first two 32-bit data words of the event.
struct ClientMessage {
    xcb_window_t window;
    xcb_atom_t type;
    uint32_t data0;
    uint32_t data1;
};

class XTestClient {
  public:
    // On a failed connection the constructor stops early and leaves screen_ and symbols_ null, so
    // ok() must be checked before any other method.
    XTestClient() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    // xcb_connect returns a connection object even when it fails, so it is disconnected in every
    // case.
    ~XTestClient() {
        if (symbols_ != nullptr) xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool ok() const { return xcb_connection_has_error(connection_) == 0 && symbols_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return screen_->root; }

    // A 200 by 100 child of the root with no attributes; the sync makes sure the server has the
    // window, and has mapped it, before the id is used.
    xcb_window_t createWindow(bool mapped) {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, 10, 10, 200,
                          100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        if (mapped) xcb_map_window(connection_, window);
        sync();
        return window;
    }

    // The focus reverts to the parent if the window stops being viewable; the sync lets focused()
    // see the change at once.
    void focus(xcb_window_t window) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        sync();
    }

    xcb_window_t focused() {
        xcb_window_t window = XCB_NONE;
        if (auto* reply =
                xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)) {
            window = reply->focus;
            std::free(reply);
        }
        return window;
    }

    // Takes the first keycode the table lists for the keysym, or 0 when there is none; the list is
    // allocated by the library and freed here.
    xcb_keycode_t keyCode(uint32_t keySym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keySym);
        const xcb_keycode_t code = codes != nullptr ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    // Presses the modifiers, then the key, and lets everything go in reverse order.
    void pressKey(uint32_t keySym, const std::vector<uint32_t>& modifiers) {
        for (const uint32_t modifier : modifiers) fake(XCB_KEY_PRESS, keyCode(modifier));
        fake(XCB_KEY_PRESS, keyCode(keySym));
        fake(XCB_KEY_RELEASE, keyCode(keySym));
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            fake(XCB_KEY_RELEASE, keyCode(*it));
        }
        // Until this round trip the fake events may sit unsent in the xcb buffer, so without it
        // the hot key could fire after the test has looked.
        sync();
    }

    // A grab of our own, as another program holding the key would have it. False when the
    // server refuses it.
    bool grabKey(uint32_t keySym, uint16_t modifiers) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(connection_, 1, screen_->root, modifiers, keyCode(keySym),
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // The checked request makes the server's answer arrive here; a key and modifiers already
        // grabbed by another client come back as an error.
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }
    void ungrabKey(uint32_t keySym, uint16_t modifiers) {
        xcb_ungrab_key(connection_, keyCode(keySym), screen_->root, modifiers);
        sync();
    }

    // The next client message that reaches one of our windows within the time allowed.
    std::optional<ClientMessage> waitForClientMessage(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // Drains the events already queued; any that are not client messages are freed and
            // dropped.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                std::optional<ClientMessage> found;
                // The mask clears the top bit that marks events sent by another client, so a sent
                // client message counts too.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    found = ClientMessage{message->window, message->type, message->data.data32[0],
                                          message->data.data32[1]};
                }
                std::free(event);
                if (found) return found;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd fd = {xcb_get_file_descriptor(connection_), POLLIN, 0};
            // Poll only waits for bytes on the socket, which may not add up to a client message,
            // so the loop goes back to draining and then works out the time left again.
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    // only_if_exists is 0, so an unknown name gets created on the server; XCB_ATOM_NONE comes back
    // only when there is no reply.
    xcb_atom_t atom(const char* name) {
        xcb_atom_t atom = XCB_ATOM_NONE;
        if (auto* reply = xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr)) {
            atom = reply->atom;
            std::free(reply);
        }
        return atom;
    }

    void sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

  private:
    void fake(uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_key_symbols_t* symbols_ = nullptr;
};

}  // namespace sarvel::testing
