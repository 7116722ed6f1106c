// An output file that appears whole or not at all: written under a temporary
// name in the same folder and renamed onto its own name by Commit. Opening it
// early makes an unwritable path fail before any work; a file dropped without
// Commit (an error, an interrupt) leaves nothing behind.
#pragma once

#include <cstdio>
#include <functional>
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

    // Runs write on the stream. A writer's failure (CWriteError) becomes this
    // file's: Fail with the writer's reason.
    void Write(const std::function<void(FILE*)>& write);

    // Throws CLabError (I/O) for this file with the reason given.
    [[noreturn]] void Fail(const std::string& reason);

private:
    void Discard();

    std::string path_;
    std::string temporary_;
    FILE* stream_ = nullptr;
};

// A file that grows a line at a time and holds every line written so far at any
// moment, under its own name: a sweep's rows, which a later run resumes from.
// A write that fails is remembered and reported by Check, so that results
// keep arriving in order while it is written.
class CAppendFile {
public:
    // Opens path to append to it, or to replace it. Throws CLabError (I/O)
    // naming path when it cannot be opened.
    CAppendFile(std::string path, bool append);
    ~CAppendFile();
    CAppendFile(const CAppendFile&) = delete;
    CAppendFile& operator=(const CAppendFile&) = delete;

    // Writes text and a line break.
    void Line(const std::string& text);
    // Hands what is written to the system.
    void Flush();
    // Flushes; throws CLabError (I/O) naming the file when that or any write
    // before it failed.
    void Check();

private:
    std::string path_;
    FILE* stream_ = nullptr;
    bool failed_ = false;
};
