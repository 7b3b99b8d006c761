/*
 * Finds the workbench's window on the X display and acts on it. withWorkbenchWindow opens a
 * display, searches the window tree three levels below the root with findTitled, and runs the
 * action on the first match, ignoring X errors throughout. A window matches when its class name is
 * sarvel3 and its title passes IsWorkbenchTitle. The two public actions iconify that window or
 * send it the delete-window request.
 */
#include "launcher/title_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>

namespace sarvel {
namespace {

// Windows come and go while the tree is walked; an error about one that has gone is no
// reason to end the program, which is what Xlib's default handler does.
int ignoreXError(Display*, XErrorEvent*) {
    // Xlib ignores the value an error handler returns.
    return 0;
}

struct DisplayCloser {
    // Closes the connection whichever way withWorkbenchWindow returns.
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

std::optional<std::string> textProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Reads at most 256 32-bit units, so a longer title comes back cut at 1024 bytes. A missing
    // property, or one not in 8-bit format, gives nothing.
    if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (format == 8) text = std::string(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return text;
}

// The workbench's main window: its class names the program sarvel3 (Qt also titles a
// hidden leader window after the application, which cannot be minimised or closed).
bool isWorkbenchWindow(Display* display, Window window) {
    XClassHint hint{};
    // Both class strings are allocated by Xlib and freed here whichever way the check goes.
    if (XGetClassHint(display, window, &hint) == 0) return false;
    const bool workbench = hint.res_name != nullptr && std::string(hint.res_name) == "sarvel3";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    if (!workbench) return false;
    // _NET_WM_NAME wins when it is present: if it fails the title check, WM_NAME is never
    // consulted.
    for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
        const Atom property = XInternAtom(display, name, False);
        if (const auto title = textProperty(display, window, property)) {
            return IsWorkbenchTitle(*title);
        }
    }
    return false;
}

// Client windows sit below the root, or one or two levels deeper inside the frames of a
// reparenting window manager.
Window findTitled(Display* display, Window parent, int depth) {
    Window root = None, parentOut = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0) return None;
    Window found = None;
    // XQueryTree lists children bottom to top in stacking order, so walking from the end finds the
    // topmost match first, and the walk stops there.
    for (unsigned int i = count; i-- > 0 && found == None;) {
        if (isWorkbenchWindow(display, children[i])) {
            found = children[i];
        } else if (depth > 1) {
            // Depth 3 from the root reaches the root's children, their children and one level
            // more.
            found = findTitled(display, children[i], depth - 1);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

template <typename Action>
bool withWorkbenchWindow(Action action) {
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const Window window = findTitled(display.get(), DefaultRootWindow(display.get()), 3);
    const bool done = window != None && action(display.get(), window);
    // XSync makes the server handle the requests and delivers any error while the ignoring handler
    // is still installed; restoring the previous handler first would let a late error reach it.
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    return done;
}

}  // namespace

bool IsWorkbenchTitle(std::string_view title) {
    constexpr std::string_view prefix = "Sarvel 3";
    // "Sarvel 3.1" and "Sarvel 3.12.4" pass; "Sarvel 3", "Sarvel 3.", "Sarvel 3..1" and "Sarvel
    // 3.1a" fail.
    if (title.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = title.substr(prefix.size());
    if (rest.empty()) return false;
    while (!rest.empty()) {
        if (rest.front() != '.' || rest.size() < 2 ||
            !std::isdigit(static_cast<unsigned char>(rest[1]))) {
            return false;
        }
        rest.remove_prefix(1);
        while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) {
            rest.remove_prefix(1);
        }
    }
    return true;
}

bool MinimizeTitledWorkbench() {
    return withWorkbenchWindow([](Display* display, Window window) {
        // XIconifyWindow asks the window manager through the root window. Nonzero means the
        // request was sent, not that the window is already minimised.
        return XIconifyWindow(display, window, DefaultScreen(display)) != 0;
    });
}

bool CloseTitledWorkbench() {
    return withWorkbenchWindow([](Display* display, Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        // WM_DELETE_WINDOW in the first data slot makes this a close request. With no event mask,
        // the event goes to the client that created the window.
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        return XSendEvent(display, window, False, NoEventMask, &event) != 0;
    });
}

}  // namespace sarvel
