#include "output/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "run/interrupt.h"
#include "run/lab_error.h"

namespace {

namespace fs = std::filesystem;

// The temporary files open now, for the exit cleanup, which may run in a
// signal handler: fixed slots of atomic pointers, no allocation, no lock. A
// command opens a handful of files; one beyond the slots is just not tracked.
constexpr int TRACKED_FILES = 64;
std::atomic<const char*> temporaries[TRACKED_FILES];

void RemoveTemporaries() {
    for (std::atomic<const char*>& slot : temporaries)
        if (const char* name = slot.load()) unlink(name);
}

int Track(const char* name) {
    SetExitCleanup(RemoveTemporaries);
    for (int i = 0; i < TRACKED_FILES; ++i) {
        const char* none = nullptr;
        if (temporaries[i].compare_exchange_strong(none, name)) return i;
    }
    return -1;
}

void Untrack(int& slot) {
    if (slot >= 0) temporaries[slot].store(nullptr);
    slot = -1;
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp makes the file 0600; the finished file gets what it had, or what a
// plain fopen would give a new one.
mode_t FinalMode(const std::string& target) {
    struct stat old {};
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return static_cast<mode_t>(old.st_mode & 0777);
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Where a write to path lands: path, or the end of its chain of symbolic
// links, each relative one read from its link's folder. Empty with errno set
// when the chain cannot be read or does not end (ELOOP).
std::string LinkEnd(const std::string& path) {
    std::string at = path;
    // The kernel's own limit on links followed in one lookup.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error))) return at;
        const fs::path to = fs::read_symlink(at, error);
        if (error) {
            errno = error.value();
            return {};
        }
        at = to.is_absolute() ? to.string() : Folder(at) + to.string();
    }
    errno = ELOOP;
    return {};
}

// One output's file, as far as it can be known before it is written.
struct SFileIdentity {
    std::string path;  // absolute, links followed, normalised
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

SFileIdentity IdentityOf(const std::string& path) {
    SFileIdentity identity;
    std::string end = LinkEnd(path);
    if (end.empty()) end = path;  // a broken chain: compared by its own name
    std::error_code error;
    fs::path normal = fs::weakly_canonical(fs::absolute(end, error), error);
    if (error) normal = fs::absolute(end, error).lexically_normal();
    identity.path = normal.string();
    struct stat info {};
    if (stat(end.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    return identity;
}

bool SameFile(const SFileIdentity& a, const SFileIdentity& b) {
    return a.path == b.path || (a.exists && b.exists && a.device == b.device && a.inode == b.inode);
}

}  // namespace

void RefuseSharedOutputs(const std::vector<SOutputName>& outputs) {
    std::vector<std::pair<const SOutputName*, SFileIdentity>> seen;
    for (const SOutputName& output : outputs) {
        if (output.path.empty()) continue;
        SFileIdentity identity = IdentityOf(output.path);
        for (const auto& [earlier, itsIdentity] : seen)
            if (SameFile(itsIdentity, identity))
                throw CLabError(EXIT_USAGE, earlier->option + " and " + output.option + " name the same file: " +
                                                (earlier->path == output.path ? output.path
                                                                              : earlier->path + " and " + output.path));
        seen.emplace_back(&output, std::move(identity));
    }
}

COutputFile::COutputFile(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_.back() == '/') throw CLabError(EXIT_USAGE, "no file name in '" + path_ + "'");
    target_ = LinkEnd(path_);
    if (target_.empty()) throw CLabError(EXIT_IO_ERROR, "cannot write " + path_ + ": " + std::strerror(errno));
    struct stat existing {};
    if (stat(target_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw CLabError(EXIT_IO_ERROR, "cannot write " + path_ + ": Is a directory");

    std::string pattern = Folder(target_) + "." + BaseName(target_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) Fail(std::strerror(errno));
    temporary_ = name.data();
    tracked_ = Track(temporary_.c_str());
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        close(fd);
        Fail(std::strerror(error));
    }
}

COutputFile::~COutputFile() { Discard(); }

void COutputFile::Discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        Untrack(tracked_);
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void COutputFile::Write(const std::function<void(FILE*)>& write) {
    try {
        write(stream_);
    } catch (const CWriteError& e) {
        Fail(e.what());
    }
}

void COutputFile::Fail(const std::string& reason) {
    Discard();
    throw CLabError(EXIT_IO_ERROR, "cannot write " + path_ + ": " + reason);
}

void COutputFile::Commit() {
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) Fail(std::strerror(errno));
    if (fchmod(fileno(stream_), FinalMode(target_)) != 0) Fail(std::strerror(errno));
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) Fail(std::strerror(errno));
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(std::strerror(errno));
    Untrack(tracked_);
    temporary_.clear();
}

CAppendFile::CAppendFile(std::string path, bool append) : path_(std::move(path)) {
    stream_ = std::fopen(path_.c_str(), append ? "a" : "w");
    if (stream_ == nullptr) throw CLabError(EXIT_IO_ERROR, "cannot write " + path_ + ": " + std::strerror(errno));
}

CAppendFile::~CAppendFile() { std::fclose(stream_); }

void CAppendFile::Line(const std::string& text) {
    if (std::fprintf(stream_, "%s\n", text.c_str()) < 0) failed_ = true;
}

void CAppendFile::Flush() {
    if (std::fflush(stream_) != 0) failed_ = true;
}

void CAppendFile::Check() {
    if (std::fflush(stream_) != 0 || failed_)
        throw CLabError(EXIT_IO_ERROR, "cannot write " + path_ + ": " + std::strerror(errno));
}
