/*
 * Installs the system-wide hot key through the hook library and turns the library's X client
 * messages back into requested() signals. DetectHotKeySession decides whether the hook can work at
 * all. SetHotKey always removes the old hook first, reports a session where the hook cannot work,
 * interns the message atom on first use and hooks the main window's X window. nativeEventFilter
 * accepts only client messages addressed to that window with that atom and message number, and
 * passes them on queued.
 */
#include "shell/hot_key.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "hook/qexhook.h"
#include "platform/interaction.h"
#include "shell/options.h"

namespace sarvel {
namespace {

// Shown at most once per run, and only in a WaylandOnly session.
constexpr const char* kNeedsX11 =
    "The hot key needs an X11 session.\rUnder Wayland no program may watch the keys pressed "
    "in other programs' windows, so the hot key is off for this run. Log in to an X11 session "
    "to use it, or start the workbench as an X11 window (QT_QPA_PLATFORM=xcb sarvel3) to use it "
    "with other X11 windows.";

// Null unless Qt runs on the xcb platform; that is what makes DetectHotKeySession report X11.
xcb_connection_t* QtConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    // Zero stands for no atom; nativeEventFilter ignores every event while atom_ is zero.
    if (reply == nullptr) return 0;
    const uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

uint16_t HotKeyVirtualKey(int index) {
    // For example, index 3 gives 67, index 27 gives 112 and index 38 gives 123. Index 0, 39 or a
    // negative index gives 0, which SetHotKey takes as no hot key.
    if (index >= 1 && index <= 26) return static_cast<uint16_t>(64 + index);
    if (index >= 27 && index <= 38) return static_cast<uint16_t>(85 + index);
    return 0;
}

bool QexHookLibrary::SetHook(uint32_t window, uint32_t message, bool shift, bool ctrl, bool alt,
                             uint16_t virtualKey) {
    return ::SetHook(window, message, shift, ctrl, alt, virtualKey);
}

void QexHookLibrary::UnsetHook() {
    ::UnsetHook();
}

HotKeySession DetectHotKeySession() {
    // An X connection wins even when WAYLAND_DISPLAY is set, as when started with
    // QT_QPA_PLATFORM=xcb. Only without one do the environment and platform name tell Wayland
    // apart from a display the hook cannot use.
    if (QtConnection() != nullptr) return HotKeySession::X11;
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((type != nullptr && std::strcmp(type, "wayland") == 0) ||
        (wayland != nullptr && *wayland != '\0') ||
        QGuiApplication::platformName().startsWith("wayland")) {
        return HotKeySession::WaylandOnly;
    }
    return HotKeySession::Other;
}

HotKey::HotKey(QWidget& mainWindow, const Options& options, Interaction& ui, HookLibrary& library,
               HotKeySession session)
    : mainWindow_(mainWindow), options_(options), ui_(ui), library_(library), session_(session) {
    // The filter sees every native event of the application. The destructor removes it, so no
    // event reaches a destroyed object.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

HotKey::~HotKey() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    UnsetHook();
}

void HotKey::SetHotKey() {
    const uint16_t virtualKey = HotKeyVirtualKey(options_.hotKeyIndex);
    // The old hook goes first, so a refused or failed install leaves no key hooked and window_ at
    // zero.
    UnsetHook();
    if (virtualKey == 0) return;
    if (session_ != HotKeySession::X11) {
        // Said once per run: the user cannot change it from here.
        if (session_ == HotKeySession::WaylandOnly && !sessionExplained_) {
            sessionExplained_ = true;
            ui_.message(Box::Information, kNeedsX11, Buttons::Ok);
        } else if (session_ == HotKeySession::Other) {
            ui_.message(Box::Error, "Error installing hotkey", Buttons::Ok);
        }
        return;
    }
    // Interned only once; a failed intern leaves zero and is tried again on the next call.
    if (atom_ == 0) {
        if (xcb_connection_t* connection = QtConnection()) {
            atom_ = InternAtom(connection, QEXHOOK_MESSAGE_ATOM);
        }
    }
    // The hook's messages are addressed to this window, and the filter compares each incoming
    // message against it.
    window_ = static_cast<uint32_t>(mainWindow_.winId());
    if (!library_.SetHook(window_, kHotKeyMessage, options_.shiftHotKey, options_.ctrlHotKey,
                          options_.altHotKey, virtualKey)) {
        // Zero keeps nativeEventFilter from matching any message after a failed install.
        window_ = 0;
        ui_.message(Box::Error, "Error installing hotkey", Buttons::Ok);
    }
}

void HotKey::UnsetHook() {
    library_.UnsetHook();
    window_ = 0;
}

// Runs inside Qt's event dispatch: only note the request here; it is served from the event
// loop, where dialogs may run.
bool HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (window_ == 0 || atom_ == 0 || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, so it is masked off to let such client
    // messages match too.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->window != window_ || client->type != atom_ || client->format != 32 ||
        client->data.data32[0] != kHotKeyMessage) {
        return false;
    }
    // The second data word carries the window that had the keyboard focus when the key was
    // pressed.
    const quint32 focused = client->data.data32[1];
    // Queued, so serve() and its modal dialogs run from the event loop after the filter has
    // returned.
    QMetaObject::invokeMethod(
        this, [this, focused] { emit requested(focused); }, Qt::QueuedConnection);
    // True consumes the message, so Qt does not process it further.
    return true;
}

}  // namespace sarvel
