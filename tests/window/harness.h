// Tools for tests that run a real program in a real X server: a private Xvfb,
// a child process whose output is collected as it comes, a frozen wall clock,
// and Xlib helpers that find a window by title, grab its pixels and close it
// the way a window manager does.
//
// Failures of the harness itself (no Xvfb, fork failing, an X error) come back
// as false plus a text for the test to report; nothing here aborts the caller.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Xlib's types, declared here so that users of the harness need not see Xlib.
typedef struct _XDisplay Display;
typedef unsigned long XID;

using EnvironmentVars = std::vector<std::pair<std::string, std::string>>;

// An Xvfb server on a display that it picks itself (-displayfd), so that any
// number of test processes can run at the same time. Killed on destruction.
class CXServer {
public:
    CXServer() = default;
    CXServer(const CXServer&) = delete;
    CXServer& operator=(const CXServer&) = delete;
    ~CXServer();

    // Starts the server with one screen of width x height at 24 bits and waits
    // until it accepts connections.
    bool Start(int width, int height, std::string* error);
    // ":N", for the DISPLAY of the programs under test.
    const std::string& Name() const { return name; }
    // The harness's own connection, opened by Start. Its X errors are recorded
    // (see LastXError) instead of ending the process.
    Display* Connection() const { return connection; }
    void Stop();

private:
    pid_t pid = -1;
    std::string name;
    Display* connection = nullptr;
};

// The last X protocol error seen on any connection of this process, as text;
// empty when there was none. Cleared by reading it. FindWindow, GrabWindow and
// SendDeleteWindow clear it themselves before they start.
std::string TakeLastXError();

// A window's property as text: 8-bit data as it is, a 32-bit value as its
// number; empty when the window has none. property and type are atoms; type 0
// (AnyPropertyType) takes any.
std::string WindowProperty(Display* display, XID window, unsigned long property, unsigned long type = 0);

// A program started with its standard output on a pipe or, for line-by-line
// output, on a pseudo-terminal; standard error always on a pipe; standard input
// from /dev/null. The child inherits this process's environment with the given
// variables added or replaced. Killed (SIGKILL) on destruction if still alive.
class CChild {
public:
    enum class Output { Pipe, Terminal };

    CChild() = default;
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    ~CChild();

    bool Start(const std::string& path, const std::vector<std::string>& args,
               const EnvironmentVars& env, Output output, std::string* error);
    pid_t Pid() const { return pid; }

    // Reads what the child has written, waiting at most timeoutMs for the
    // first byte; notices the child's exit on the way.
    void Pump(int timeoutMs);
    // Reads until nothing has come for quietMs (or the output has ended): used
    // after SIGSTOP to collect every line the child wrote before it stopped.
    void Drain(int quietMs);
    // Pumps until standard output holds at least n complete lines; false on
    // timeout or when the output ends first.
    bool WaitForLines(std::size_t n, int timeoutMs);
    // Pumps until the child has exited and both outputs are closed; false on
    // timeout. The status is waitpid's.
    bool WaitForExit(int timeoutMs);

    bool Exited() const { return exited; }
    int Status() const { return status; }
    // Describes the exit status: "exit 0", "signal 9", or "running".
    std::string StatusText() const;
    void Signal(int signal) const;

    const std::string& Out() const { return out; }
    const std::string& Err() const { return err; }
    // Standard output split at '\n'; a last line without one is left out.
    std::vector<std::string> Lines() const;

private:
    void Reap(bool block);
    void CloseFds();

    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    bool exited = false;
    int status = 0;
    std::string out;
    std::string err;
};

// Variables that freeze the child's wall clock (time(), gettimeofday, the
// realtime clock) at the given second through libfaketime, while the monotonic
// clock and sleeping stay real, so the program's frame delays keep their pace.
EnvironmentVars FrozenClock(std::time_t second);
// What the window program needs to run on server as if started at second: the
// display and the frozen clock.
EnvironmentVars WindowProgramEnvironment(const CXServer& server, std::time_t second);

// Searches the window tree, depth first, for a window of process pid
// (_NET_WM_PID) that accepts takes; 0 when there is none yet.
XID FindWindowOf(Display* display, pid_t pid, const std::function<bool(XID)>& accepts);
// The same for a window titled title (WM_NAME or _NET_WM_NAME).
XID FindWindow(Display* display, const std::string& title, pid_t pid);
// Calls FindWindow until the same window has been there for half a second, or
// timeoutMs have passed (then the latest found, or 0). The wait skips the
// short-lived window that SDL replaces when it makes an OpenGL renderer.
XID WaitForWindow(Display* display, const std::string& title, pid_t pid, int timeoutMs);

// A picture as 0xRRGGBB words, row-major.
struct CImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;

    std::uint32_t At(int x, int y) const {
        return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
    }
};

// The window's pixels as the X server holds them now.
bool GrabWindow(Display* display, XID window, CImage* image, std::string* error);

// Sends the WM_DELETE_WINDOW client message that a window manager sends when the
// user closes the window.
bool SendDeleteWindow(Display* display, XID window, std::string* error);

// Writes the picture as a binary PPM, or as a PNG through netpbm's pnmtopng.
bool SavePpm(const CImage& image, const std::string& path, std::string* error);
bool SavePng(const CImage& image, const std::string& path, std::string* error);
