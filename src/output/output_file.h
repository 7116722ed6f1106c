// An output file that appears whole or not at all: written under a temporary
// name in the same folder and renamed onto its own name by Commit. Opening it
// early makes an unwritable path fail before any work; a file dropped without
// Commit (an error, an interrupt) leaves nothing behind.
#pragma once

#include <cstdio>
#include <string>

class COutputFile {
public:
    // Creates the temporary file next to path. Throws CLabError (I/O) naming
    // path when the folder cannot take it.
    explicit COutputFile(std::string path);
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    FILE* Stream() { return stream_; }
    const std::string& Path() const { return path_; }

    // Flushes, closes and renames onto path. Throws CLabError (I/O) on any
    // failure, the temporary file then removed.
    void Commit();

    // Throws CLabError (I/O) for this file with the reason given.
    [[noreturn]] void Fail(const std::string& reason);

private:
    void Discard();

    std::string path_;
    std::string temporary_;
    FILE* stream_ = nullptr;
};
