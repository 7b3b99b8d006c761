// The two calls of libqexhook. The library serves one program, which holds at most one hot
// key at a time; the hook it installed lives here until UnsetHook or the next SetHook.

#include "hook/qexhook.h"

#include <memory>
#include <mutex>

#include "hook/hot_key_grab.h"

namespace {

struct Installed {
    std::mutex lock;
    std::unique_ptr<sarvel::hook::HotKeyGrab> grab;
};

Installed& installed() {
    static Installed hook;
    return hook;
}

}  // namespace

extern "C" bool SetHook(uint32_t window, uint32_t message, bool shift, bool ctrl, bool alt,
                        uint16_t virtualKey) {
    Installed& hook = installed();
    const std::lock_guard<std::mutex> guard(hook.lock);
    hook.grab.reset();
    hook.grab = sarvel::hook::HotKeyGrab::Start({window, message, shift, ctrl, alt, virtualKey});
    return hook.grab != nullptr;
}

extern "C" void UnsetHook(void) {
    Installed& hook = installed();
    const std::lock_guard<std::mutex> guard(hook.lock);
    hook.grab.reset();
}
