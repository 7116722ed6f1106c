#include "tests/window/harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

Clock::time_point After(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void Fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// The exec arguments are built before fork: between fork and exec the child
// makes only plain system calls.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::vector<std::string> MergedEnvironment(const EnvironmentVars& env) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        const std::string key = line.substr(0, line.find('='));
        bool replaced = false;
        for (const auto& [name, value] : env) replaced = replaced || name == key;
        if (!replaced) merged.push_back(line);
    }
    for (const auto& [name, value] : env) merged.push_back(name + "=" + value);
    return merged;
}

// In a child between fork and exec: a test killed on timeout (no destructors)
// must not leave its X server or program running.
void DieWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
}

// Xlib's default handler ends the process on any protocol error, which would
// take the whole test binary down for a window that vanished mid-grab.
std::string lastXError;

int RecordXError(Display* display, XErrorEvent* event) {
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    lastXError = std::string(text) + " (request " + std::to_string(event->request_code) + ")";
    return 0;
}

XID FindIn(Display* display, Window window, const std::string& pid, const std::function<bool(XID)>& accepts) {
    const Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    if (WindowProperty(display, window, netPid) == pid && accepts(window)) return window;

    Window root;
    Window parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    XID found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = FindIn(display, children[i], pid, accepts);
    if (children != nullptr) XFree(children);
    return found;
}

// What an instrumented program needs preloaded ahead of libfaketime, each
// followed by ':'; nothing in an uninstrumented build (this process is built
// like the program under test).
//
// The AddressSanitizer runtime must come first of all. (Letting it come after
// libfaketime, with verify_asan_link_order=0, makes the leak check at exit
// abort inside libfaketime's locks.)
//
// Mesa's software driver is loaded by SDL's renderer and unloaded again by
// SDL_Quit. Blocks that only the driver's own globals point to then look
// leaked to the check at exit, with no name to their stacks. Preloaded, the
// driver stays mapped to the end and its globals keep counting as roots.
std::string SanitizerPreload() {
    std::string runtime;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("/libasan.so") == std::string::npos) return 0;
            *static_cast<std::string*>(found) = name;
            return 1;
        },
        &runtime);
    if (runtime.empty()) return "";
    std::string preload = runtime + ":";
    if (access(HALVARINE_DRI_DRIVER, R_OK) == 0) preload += std::string(HALVARINE_DRI_DRIVER) + ":";
    return preload;
}

}  // namespace

std::string WindowProperty(Display* display, XID window, unsigned long property, unsigned long type) {
    Atom actual;
    int format;
    unsigned long count;
    unsigned long after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 8) value.assign(reinterpret_cast<char*>(data), count);
        if (format == 32 && count > 0) value = std::to_string(*reinterpret_cast<long*>(data));
    }
    if (data != nullptr) XFree(data);
    return value;
}


std::string TakeLastXError() {
    std::string text;
    text.swap(lastXError);
    return text;
}

// ---- CXServer ---------------------------------------------------------------

CXServer::~CXServer() { Stop(); }

bool CXServer::Start(int width, int height, std::string* error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Fail(error, Errno("pipe"));
        return false;
    }
    // Xvfb writes the display number it chose to this descriptor once it listens.
    const int childFd = 3;
    std::vector<std::string> args = {HALVARINE_XVFB, "-displayfd", std::to_string(childFd),
                                     "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> argv = CStrings(args);
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) {
        Fail(error, Errno("fork"));
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        DieWithParent(parent);
        dup2(fds[1], childFd);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);

    std::string number;
    const auto deadline = After(10000);
    while (number.find('\n') == std::string::npos) {
        pollfd entry{fds[0], POLLIN, 0};
        if (poll(&entry, 1, RemainingMs(deadline)) <= 0) break;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        Fail(error, "Xvfb did not report a display within 10 s");
        Stop();
        return false;
    }
    name = ":" + number.substr(0, number.find('\n'));

    XSetErrorHandler(RecordXError);
    connection = XOpenDisplay(name.c_str());
    if (connection == nullptr) {
        Fail(error, "cannot connect to Xvfb on " + name);
        Stop();
        return false;
    }
    return true;
}

void CXServer::Stop() {
    if (connection != nullptr) {
        XCloseDisplay(connection);
        connection = nullptr;
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        int ignored;
        waitpid(pid, &ignored, 0);
        pid = -1;
    }
}

// ---- CChild -----------------------------------------------------------------

CChild::~CChild() {
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        // A stopped child takes SIGKILL too; reap it so no zombie outlives the test.
        Reap(true);
    }
    CloseFds();
}

bool CChild::Start(const std::string& path, const std::vector<std::string>& args,
                   const EnvironmentVars& env, Output output, std::string* error) {
    int outWrite = -1;
    if (output == Output::Terminal) {
        outFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (outFd < 0 || grantpt(outFd) != 0 || unlockpt(outFd) != 0) {
            Fail(error, Errno("posix_openpt"));
            CloseFds();
            return false;
        }
        outWrite = open(ptsname(outFd), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (outWrite < 0) {
            Fail(error, Errno("open pty"));
            CloseFds();
            return false;
        }
        // Raw mode: bytes pass unchanged ("\n" stays "\n") and nothing echoes.
        termios mode;
        tcgetattr(outWrite, &mode);
        cfmakeraw(&mode);
        tcsetattr(outWrite, TCSANOW, &mode);
    } else {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            Fail(error, Errno("pipe"));
            return false;
        }
        outFd = fds[0];
        outWrite = fds[1];
    }
    int errFds[2];
    if (pipe2(errFds, O_CLOEXEC) != 0) {
        Fail(error, Errno("pipe"));
        close(outWrite);
        CloseFds();
        return false;
    }
    errFd = errFds[0];

    std::vector<std::string> argStrings = {path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = MergedEnvironment(env);
    std::vector<char*> argv = CStrings(argStrings);
    std::vector<char*> envp = CStrings(envStrings);

    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) {
        Fail(error, Errno("fork"));
        close(outWrite);
        close(errFds[1]);
        CloseFds();
        return false;
    }
    if (pid == 0) {
        DieWithParent(parent);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(outWrite, 1);
        dup2(errFds[1], 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(outWrite);
    close(errFds[1]);
    return true;
}

void CChild::Reap(bool block) {
    if (pid <= 0 || exited) return;
    int result;
    const pid_t done = waitpid(pid, &result, block ? 0 : WNOHANG);
    if (done == pid) {
        exited = true;
        status = result;
    }
}

void CChild::CloseFds() {
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    outFd = -1;
    errFd = -1;
}

void CChild::Pump(int timeoutMs) {
    pollfd entries[2];
    std::string* sinks[2];
    int* fds[2];
    nfds_t count = 0;
    for (auto [fd, sink] : {std::pair{&outFd, &out}, std::pair{&errFd, &err}}) {
        if (*fd < 0) continue;
        entries[count] = pollfd{*fd, POLLIN, 0};
        sinks[count] = sink;
        fds[count] = fd;
        ++count;
    }
    if (count == 0) {
        // Nothing left to read: only the exit remains to be seen.
        if (!exited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 10 ? timeoutMs : 10));
            Reap(false);
        }
        return;
    }
    if (poll(entries, count, timeoutMs) > 0) {
        for (nfds_t i = 0; i < count; ++i) {
            if (entries[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(*fds[i], buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // End of a pipe, or EIO from a terminal whose other side is gone.
                close(*fds[i]);
                *fds[i] = -1;
            }
        }
    }
    Reap(false);
}

void CChild::Drain(int quietMs) {
    for (;;) {
        const std::size_t before = out.size() + err.size();
        Pump(quietMs);
        if (out.size() + err.size() == before) return;
    }
}

bool CChild::WaitForLines(std::size_t n, int timeoutMs) {
    const auto deadline = After(timeoutMs);
    for (;;) {
        if (Lines().size() >= n) return true;
        if (outFd < 0 || RemainingMs(deadline) == 0) return false;
        Pump(RemainingMs(deadline) < 50 ? RemainingMs(deadline) : 50);
    }
}

bool CChild::WaitForExit(int timeoutMs) {
    const auto deadline = After(timeoutMs);
    while (!(exited && outFd < 0 && errFd < 0)) {
        if (RemainingMs(deadline) == 0) return false;
        Pump(RemainingMs(deadline) < 50 ? RemainingMs(deadline) : 50);
    }
    return true;
}

std::string CChild::StatusText() const {
    if (!exited) return "running";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

void CChild::Signal(int signal) const {
    if (pid > 0 && !exited) kill(pid, signal);
}

std::vector<std::string> CChild::Lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = out.find('\n'); end != std::string::npos;
         end = out.find('\n', start)) {
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// ---- Clock, windows, pictures -------------------------------------------------

EnvironmentVars FrozenClock(std::time_t second) {
    std::tm utc{};
    gmtime_r(&second, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    EnvironmentVars env = {
        {"LD_PRELOAD", SanitizerPreload() + HALVARINE_LIBFAKETIME},
        // An absolute FAKETIME without "@" stops the wall clock at that second
        // for the whole run; it is read in local time, hence TZ.
        {"FAKETIME", stamp},
        {"TZ", "UTC"},
        // SDL's tick counter and the renderer's waits run on the monotonic
        // clock; left real, they behave as without libfaketime.
        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
    };
    return env;
}

EnvironmentVars WindowProgramEnvironment(const CXServer& server, std::time_t second) {
    // Built in this order because GCC 12's link-time optimiser falsely warns of
    // an overflow when appending to the vector FrozenClock returns.
    EnvironmentVars env = {{"DISPLAY", server.Name()}};
    const EnvironmentVars frozen = FrozenClock(second);
    env.insert(env.end(), frozen.begin(), frozen.end());
    return env;
}

namespace {

// Starts a request of our own with a clean error record: errors left by an
// earlier search belong to windows that are gone and mean nothing now.
void ForgetXErrors(Display* display) {
    XSync(display, False);
    TakeLastXError();
}

}  // namespace

XID FindWindowOf(Display* display, pid_t pid, const std::function<bool(XID)>& accepts) {
    const XID window = FindIn(display, DefaultRootWindow(display), std::to_string(pid), accepts);
    // Windows of other clients may vanish between listing and reading them.
    ForgetXErrors(display);
    return window;
}

XID FindWindow(Display* display, const std::string& title, pid_t pid) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    return FindWindowOf(display, pid, [&](XID window) {
        return WindowProperty(display, window, XA_WM_NAME) == title ||
               WindowProperty(display, window, netName) == title;
    });
}

XID WaitForWindow(Display* display, const std::string& title, pid_t pid, int timeoutMs) {
    // SDL replaces the window it has just opened when it makes an OpenGL
    // renderer for it (destroyed, then made anew); the first one lives for
    // milliseconds. A window still there after SETTLE_MS is the lasting one.
    constexpr int SETTLE_MS = 500;
    const auto deadline = After(timeoutMs);
    XID candidate = 0;
    auto since = Clock::now();
    for (;;) {
        const XID window = FindWindow(display, title, pid);
        if (window != candidate) {
            candidate = window;
            since = Clock::now();
        }
        if (candidate != 0 && Clock::now() - since >= std::chrono::milliseconds(SETTLE_MS))
            return candidate;
        if (RemainingMs(deadline) == 0) return candidate;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool GrabWindow(Display* display, XID window, CImage* image, std::string* error) {
    ForgetXErrors(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        Fail(error, "no such window: " + TakeLastXError());
        return false;
    }
    XImage* grab = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (grab == nullptr) {
        Fail(error, "XGetImage failed: " + TakeLastXError());
        return false;
    }
    // Shifts that bring each channel mask down to its lowest byte.
    auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const int redShift = shiftOf(grab->red_mask);
    const int greenShift = shiftOf(grab->green_mask);
    const int blueShift = shiftOf(grab->blue_mask);
    image->width = attributes.width;
    image->height = attributes.height;
    image->rgb.assign(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height),
                      0);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(grab, x, y);
            const auto channel = [&](unsigned long mask, int shift) {
                return static_cast<std::uint32_t>(((pixel & mask) >> shift) & 0xFF);
            };
            image->rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) +
                       static_cast<std::size_t>(x)] =
                channel(grab->red_mask, redShift) << 16 |
                channel(grab->green_mask, greenShift) << 8 | channel(grab->blue_mask, blueShift);
        }
    }
    XDestroyImage(grab);
    return true;
}

bool SendDeleteWindow(Display* display, XID window, std::string* error) {
    ForgetXErrors(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
        Fail(error, "XSendEvent failed");
        return false;
    }
    XSync(display, False);
    const std::string xError = TakeLastXError();
    if (!xError.empty()) {
        Fail(error, "XSendEvent: " + xError);
        return false;
    }
    return true;
}

bool SavePpm(const CImage& image, const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        Fail(error, Errno(path.c_str()));
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (const std::uint32_t word : image.rgb) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(word >> 16),
                                      static_cast<unsigned char>(word >> 8),
                                      static_cast<unsigned char>(word)};
        std::fwrite(rgb, 1, 3, file);
    }
    if (std::fclose(file) != 0) {
        Fail(error, Errno(path.c_str()));
        return false;
    }
    return true;
}

bool SavePng(const CImage& image, const std::string& path, std::string* error) {
    const std::string ppm = path + ".ppm";
    if (!SavePpm(image, ppm, error)) return false;
    CChild converter;
    if (!converter.Start(HALVARINE_PNMTOPNG, {ppm}, {}, CChild::Output::Pipe, error)) return false;
    const bool finished = converter.WaitForExit(30000);
    std::remove(ppm.c_str());
    if (!finished || converter.StatusText() != "exit 0") {
        Fail(error, "pnmtopng: " + converter.StatusText() + " " + converter.Err());
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        Fail(error, Errno(path.c_str()));
        return false;
    }
    std::fwrite(converter.Out().data(), 1, converter.Out().size(), file);
    if (std::fclose(file) != 0) {
        Fail(error, Errno(path.c_str()));
        return false;
    }
    return true;
}
