#include "tests/viewer/viewer_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

bool Sent(Display* display, const char* what, std::string* error) {
    XSync(display, False);
    const std::string xError = TakeLastXError();
    if (xError.empty()) return true;
    if (error != nullptr) *error = std::string(what) + ": " + xError;
    return false;
}

}  // namespace

std::string WindowTitle(Display* display, XID window) {
    const std::string utf8 =
        WindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                       XInternAtom(display, "UTF8_STRING", False));
    return utf8.empty() ? WindowProperty(display, window, XA_WM_NAME) : utf8;
}

XID FindWindowByTitle(Display* display, const std::string& prefix, pid_t pid) {
    return FindWindowOf(display, pid,
                        [&](XID window) { return WindowTitle(display, window).compare(0, prefix.size(), prefix) == 0; });
}

bool PressKey(Display* display, XID window, KeySym key, bool shift, std::string* error) {
    XSync(display, False);
    TakeLastXError();
    int major;
    int minor;
    int event;
    int errorBase;
    if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
        if (error != nullptr) *error = "the X server has no XTest extension";
        return false;
    }
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, key);
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    if (code == 0) {
        if (error != nullptr) *error = "no key for keysym " + std::to_string(key);
        return false;
    }
    if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    return Sent(display, "key", error);
}

bool MovePointer(Display* display, XID window, int x, int y, std::string* error) {
    XSync(display, False);
    TakeLastXError();
    int rootX = 0;
    int rootY = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child)) {
        if (error != nullptr) *error = "the window is on another screen";
        return false;
    }
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    return Sent(display, "pointer", error);
}

bool ResizeWindow(Display* display, XID window, int width, int height, std::string* error) {
    XSync(display, False);
    TakeLastXError();
    XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return Sent(display, "resize", error);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
