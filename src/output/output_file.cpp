#include "output/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "run/lab_error.h"

namespace {

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp makes the file 0600; the finished file gets what a plain fopen would.
mode_t CreationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

COutputFile::COutputFile(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_.back() == '/') throw CLabError(EXIT_USAGE, "no file name in '" + path_ + "'");
    struct stat existing {};
    if (stat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw CLabError(EXIT_IO_ERROR, "cannot write " + path_ + ": Is a directory");

    std::string pattern = Folder(path_) + "." + BaseName(path_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) Fail(std::strerror(errno));
    temporary_ = name.data();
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
    if (fchmod(fileno(stream_), CreationMode()) != 0) Fail(std::strerror(errno));
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) Fail(std::strerror(errno));
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) Fail(std::strerror(errno));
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
