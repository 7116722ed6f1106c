// What the viewer's window tests add to the window harness: finding a window
// whose title changes, reading that title, and driving the window with real
// key presses and pointer moves through the X test extension (XTest), as a
// user at the keyboard would.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/window/harness.h"

typedef unsigned long KeySym;

// The window of process pid whose title starts with prefix; 0 when none.
XID FindWindowByTitle(Display* display, const std::string& prefix, pid_t pid);
// Its title (_NET_WM_NAME, else WM_NAME); empty when it has none or is gone.
std::string WindowTitle(Display* display, XID window);

// Gives the window the keyboard focus and presses and releases the key, with
// Shift held around it when shift is set. Waits until the server has sent the
// events on.
bool PressKey(Display* display, XID window, KeySym key, bool shift, std::string* error);
// Moves the pointer to (x, y) of the window.
bool MovePointer(Display* display, XID window, int x, int y, std::string* error);
// Asks for a new size, as a user dragging the window's edge would, with the
// window moved to the screen's corner: a window that reaches past the screen
// cannot be grabbed.
bool ResizeWindow(Display* display, XID window, int width, int height, std::string* error);

// Polls every 20 ms until done() is true or timeoutMs have passed.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
