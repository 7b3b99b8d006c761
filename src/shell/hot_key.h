#pragma once
// The hot key of the workbench: SetHotKey installs the key of the options record through
// libqexhook, and the requests the library sends to the main window come out of the X event
// stream as the signal requested().

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

class QWidget;

namespace sarvel {

class Interaction;
struct Options;

// The number the library carries in its requests.
constexpr uint32_t kHotKeyMessage = 1025;

// The virtual-key code of a hot-key index: 1-26 are "A"-"Z" (65-90), 27-38 F1-F12
// (112-123); anything else is no key (0).
uint16_t HotKeyVirtualKey(int index);

// The two calls of the hook library, behind an interface so that tests can watch them.
class HookLibrary {
  public:
    virtual ~HookLibrary() = default;
    virtual bool SetHook(uint32_t window, uint32_t message, bool shift, bool ctrl, bool alt,
                         uint16_t virtualKey) = 0;
    virtual void UnsetHook() = 0;
};

// libqexhook itself.
class QexHookLibrary : public HookLibrary {
  public:
    bool SetHook(uint32_t window, uint32_t message, bool shift, bool ctrl, bool alt,
                 uint16_t virtualKey) override;
    void UnsetHook() override;
};

// Where the workbench runs, as far as a system-wide key is concerned.
enum class HotKeySession {
    X11,          // our windows are X11 windows: the hook works
    WaylandOnly,  // a Wayland session without an X11 window of ours: no program may grab keys
    Other,        // no display the hook could use (offscreen, framebuffer)
};
HotKeySession DetectHotKeySession();

class HotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    HotKey(QWidget& mainWindow, const Options& options, Interaction& ui, HookLibrary& library,
           HotKeySession session = DetectHotKeySession());
    ~HotKey() override;

    // Removes the hook and installs the key of the options record, if any.
    void SetHotKey();
    void UnsetHook();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    // A press of the hot key; window is the X window that had the keyboard focus.
    void requested(quint32 window);

  private:
    QWidget& mainWindow_;
    const Options& options_;
    Interaction& ui_;
    HookLibrary& library_;
    HotKeySession session_;
    uint32_t window_ = 0;  // the main window's X window, once the hook was installed
    uint32_t atom_ = 0;
    bool sessionExplained_ = false;
};

}  // namespace sarvel
