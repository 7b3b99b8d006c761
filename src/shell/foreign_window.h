#pragma once
// The other program's window that the hot key was pressed in: its selected text, the
// keyboard focus given back to it, and the paste keystroke that puts the clipboard into it.

#include <QString>
#include <cstdint>

namespace sarvel {

class ForeignWindows {
  public:
    virtual ~ForeignWindows() = default;
    // The text selected in the window; empty when it has none.
    virtual QString selectedText(uint32_t window) = 0;
    // Gives the window the keyboard focus again (and its top-level window the front).
    virtual void giveFocus(uint32_t window) = 0;
    // Gives the window the focus and sends it the keystroke that pastes the clipboard,
    // which replaces its selection. False when the keystroke could not be sent.
    virtual bool paste(uint32_t window) = 0;
};

// On X11: the selection is the PRIMARY selection, as long as the program of the window holds
// it; the focus is set directly and asked for through the window manager; the keystroke is
// Ctrl+V, sent through the XTEST extension.
class X11ForeignWindows : public ForeignWindows {
  public:
    QString selectedText(uint32_t window) override;
    void giveFocus(uint32_t window) override;
    bool paste(uint32_t window) override;
};

}  // namespace sarvel
