#pragma once
// libqexhook: the system-wide hot key of the workbench on X11.
//
// SetHook grabs one key with its modifiers on the root window of the default display, from a
// connection of the library's own, and from then on turns every press into a client message
// to the given window: type atom "_SARVEL_HOTKEY", format 32, data[0] = the message number,
// data[1] = the window that had the keyboard focus when the key was pressed. The grab holds
// with and without Caps Lock and Num Lock. UnsetHook releases it.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEXHOOK_MESSAGE_ATOM "_SARVEL_HOTKEY"

// window: the X window that receives the requests. virtualKey: 65-90 for the letters "A" to
// "Z", 112-123 for F1 to F12. Returns false when the display cannot be opened, the key is
// not on the keyboard, or the X server refuses the grab (another program holds that key).
// A hook that was installed before is removed first.
__attribute__((visibility("default"))) bool SetHook(uint32_t window, uint32_t message, bool shift,
                                                    bool ctrl, bool alt, uint16_t virtualKey);
// Removes the hook; harmless when none is installed.
__attribute__((visibility("default"))) void UnsetHook(void);

#ifdef __cplusplus
}
#endif
