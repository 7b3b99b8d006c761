// libqexhook against a private X server: the grab turns a press into a request with the
// focused window, holds with the lock keys, ends with UnsetHook, and a key that another
// client holds is refused.

#include <gtest/gtest.h>

#include "hook/qexhook.h"
#include "x_test_client.h"
#include "xvfb_display.h"

using sarvel::testing::kAltL;
using sarvel::testing::kCapsLock;
using sarvel::testing::kControlL;
using sarvel::testing::kShiftL;
using sarvel::testing::XTestClient;

namespace {

// SetHook is given this value, and the tests expect it back as data0 of the client message.
constexpr uint32_t kMessage = 1025;
// These are X keysyms pressed through XTestClient, unlike the virtual-key codes (65, 81, 112, 123)
// passed to SetHook.
constexpr uint32_t kKeyA = 0x61;
constexpr uint32_t kKeyQ = 0x71;
constexpr uint32_t kF1 = 0xffbe;
constexpr uint32_t kF12 = 0xffc9;

class HookTest : public ::testing::Test {
  protected:
    // main receives the hook's message; foreign holds the focus and must be named as data1, so the
    // message proves which window was focused.
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        main = x.createWindow(false);
        foreign = x.createWindow(true);
        x.focus(foreign);
    }
    // Unsetting after every test keeps a grab from one test from firing in, or blocking, the next.
    void TearDown() override { UnsetHook(); }

    XTestClient x;
    xcb_window_t main = 0;
    xcb_window_t foreign = 0;
};

struct PressCase {
    const char* name;
    uint16_t virtualKey;
    bool shift, ctrl, alt;
    uint32_t keySym;
    std::vector<uint32_t> held;  // what the user holds down with the key
    // Caps Lock is switched on before the press, so the grab must still match with the Lock
    // modifier set.
    bool capsLockOn;
};

void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.name;
}

class HookPressTest : public HookTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(HookPressTest, PressDeliversRequestWithFocusedWindow) {
    const PressCase& c = GetParam();
    ASSERT_TRUE(SetHook(main, kMessage, c.shift, c.ctrl, c.alt, c.virtualKey));
    if (c.capsLockOn) x.pressKey(kCapsLock, {});
    x.pressKey(c.keySym, c.held);
    // Waits up to 3000 ms; the tests that expect no message wait only 300 ms.
    const auto message = x.waitForClientMessage(3000);
    // Caps Lock is switched off again before the assertions, so a missing message cannot leave it
    // on for later tests.
    if (c.capsLockOn) x.pressKey(kCapsLock, {});
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->window, main);
    EXPECT_EQ(message->type, x.atom(QEXHOOK_MESSAGE_ATOM));
    EXPECT_EQ(message->data0, kMessage);
    EXPECT_EQ(message->data1, foreign);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HookPressTest,
    ::testing::Values(
        PressCase{"CtrlAltA", 65, false, true, true, kKeyA, {kControlL, kAltL}, false},
        PressCase{"ShiftF1", 112, true, false, false, kF1, {kShiftL}, false},
        PressCase{"CtrlF12CapsLock", 123, false, true, false, kF12, {kControlL}, true},
        PressCase{"PlainQ", 81, false, false, false, kKeyQ, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The hook is for Ctrl+Alt+A only: fewer modifiers (Ctrl) or more (Ctrl+Alt+Shift) must not fire.
TEST_F(HookTest, OtherModifiersDoNotFire) {
    ASSERT_TRUE(SetHook(main, kMessage, false, true, true, 65));
    x.pressKey(kKeyA, {kControlL});
    x.pressKey(kKeyA, {kControlL, kAltL, kShiftL});
    EXPECT_FALSE(x.waitForClientMessage(300).has_value());
}

TEST_F(HookTest, UnsetHookReleasesTheKey) {
    UnsetHook();  // nothing installed: harmless
    ASSERT_TRUE(SetHook(main, kMessage, false, true, false, 65));
    UnsetHook();
    // A second UnsetHook after a real one must be harmless as well.
    UnsetHook();
    x.pressKey(kKeyA, {kControlL});
    EXPECT_FALSE(x.waitForClientMessage(300).has_value());
    // The key is free for others again.
    EXPECT_TRUE(x.grabKey(kKeyA, XCB_MOD_MASK_CONTROL));
    x.ungrabKey(kKeyA, XCB_MOD_MASK_CONTROL);
}

TEST_F(HookTest, SetHookReplacesTheEarlierKey) {
    ASSERT_TRUE(SetHook(main, kMessage, false, true, false, 65));
    ASSERT_TRUE(SetHook(main, kMessage, false, true, false, 81));
    x.pressKey(kKeyA, {kControlL});
    EXPECT_FALSE(x.waitForClientMessage(300).has_value());
    x.pressKey(kKeyQ, {kControlL});
    EXPECT_TRUE(x.waitForClientMessage(3000).has_value());
}

TEST_F(HookTest, KeyHeldByAnotherClientIsRefusedAndLeavesNothingGrabbed) {
    XTestClient other;
    // The other client holds only the Ctrl+Lock variant, so SetHook's plain Ctrl+A grab succeeds
    // first and the refusal comes partway through its grabs.
    ASSERT_TRUE(other.grabKey(kKeyA, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK));
    EXPECT_FALSE(SetHook(main, kMessage, false, true, false, 65));
    // The plain Ctrl+A grab made before the refusal was undone.
    EXPECT_TRUE(x.grabKey(kKeyA, XCB_MOD_MASK_CONTROL));
    x.ungrabKey(kKeyA, XCB_MOD_MASK_CONTROL);
}

TEST_F(HookTest, CodesOutsideTheKeyListAreRefused) {
    // Each code sits just outside the accepted ranges: 0, 64 below A (65), 91 above Z (90), 111
    // below F1 (112) and 124 above F12 (123).
    for (const uint16_t code : {0, 64, 91, 111, 124}) {
        EXPECT_FALSE(SetHook(main, kMessage, false, true, false, code)) << code;
    }
    // A valid key is still refused when no window is given to receive the message.
    EXPECT_FALSE(SetHook(0, kMessage, false, true, false, 65)) << "no window";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its flags; without a ready server no test could connect, so
    // main exits with 1.
    sarvel::testing::XvfbDisplay display(93);
    if (!display.ready()) {
        std::fprintf(stderr, "could not start Xvfb on %s\n", display.name().c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
