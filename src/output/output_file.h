// An output file that appears whole or not at all: written under a temporary
// name in the same folder and renamed onto its own name by Commit. Opening it
// early makes an unwritable path fail before any work; a file dropped without
// Commit (an error, an interrupt) leaves nothing behind, and neither does a
// process that dies of a signal or an abort while it is open (the temporary
// names are handed to run/interrupt.h's exit cleanup).
//
// A name that is a symbolic link is written through: the temporary sits beside
// the file at the end of the link (or of its chain of links) and replaces it,
// the link kept. A link that points at nothing yet makes the file it points at,
// as a shell's redirection would. A file replaced keeps its permission bits; a
// new one gets 0666 less the umask.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// One output of a command: the option that asks for it, as the user knows it,
// and its path as given (empty: not asked for).
struct SOutputName {
    std::string option;
    std::string path;
};

// Called by every command that writes files, with all of them, before any
// work: throws CLabError (usage) naming both options when two outputs are the
// same file, so that one cannot overwrite the other. Paths are the same after
// following symbolic links and normalising the folder (also for files that do
// not exist yet), or as one existing file under two names (same device and
// inode: a hard link).
void RefuseSharedOutputs(const std::vector<SOutputName>& outputs);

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
    std::string target_;  // path_, or where its symbolic links lead
    std::string temporary_;
    int tracked_ = -1;  // the temporary's slot in the exit cleanup's list
    FILE* stream_ = nullptr;
};

// A file that grows a line at a time and holds every line written so far at any
// moment, under its own name: a sweep's rows, which a later run resumes from.
// Written in place, so through a symbolic link and keeping the file's mode.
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
