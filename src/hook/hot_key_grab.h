#pragma once
// One installed hot key: an X connection of its own, the passive grabs of the key on the
// root window, and a thread that turns each press into a request to the workbench's window.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace sarvel::hook {

struct HotKeyBinding {
    uint32_t window = 0;   // receives the requests
    uint32_t message = 0;  // the number carried in data[0]
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    uint16_t virtualKey = 0;  // 65-90 "A"-"Z", 112-123 F1-F12
};

// The X key symbol of a virtual-key code; 0 for a code we do not grab.
uint32_t KeySymForVirtualKey(uint16_t virtualKey);

class HotKeyGrab {
  public:
    // Connects, grabs and starts watching; nothing when any step fails (the grab refused by
    // the server included), and then nothing is left grabbed.
    static std::unique_ptr<HotKeyGrab> Start(const HotKeyBinding& binding);
    ~HotKeyGrab();

    HotKeyGrab(const HotKeyGrab&) = delete;
    HotKeyGrab& operator=(const HotKeyGrab&) = delete;

  private:
    HotKeyGrab() = default;
    bool grab(uint32_t keySym, uint16_t modifiers);
    void ungrabAll();
    void watch();
    void deliver(const xcb_key_press_event_t& press);

    HotKeyBinding binding_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t atom_ = 0;
    std::vector<std::pair<xcb_keycode_t, uint16_t>> grabs_;
    int wakeFd_ = -1;  // an eventfd that tells the watcher to stop
    std::thread watcher_;
};

}  // namespace sarvel::hook
