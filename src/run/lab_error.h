// The one way out of the lab on bad input or a failed write: the entry point
// catches it, says its message as one line (Note) and exits with its status.
// Thrown only before a run starts or while its files are written, so open
// output files are removed on the way out.
#pragma once

#include <stdexcept>
#include <string>

// Exit statuses of halvarine-lab.
constexpr int EXIT_IO_ERROR = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_INTERRUPTED = 130;  // 128 + SIGINT, as shells report it (others: InterruptStatus)

class CLabError : public std::runtime_error {
public:
    CLabError(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

// A writer's failure (PNG, GIF, MP4): its reason alone, since a writer has a
// stream, not a file name. The file it writes for turns it into its own
// "cannot write FILE: reason" (COutputFile::Write); status 1 either way.
class CWriteError : public CLabError {
public:
    explicit CWriteError(const std::string& reason) : CLabError(EXIT_IO_ERROR, reason) {}
};

// value as every message that echoes what was typed shows it: in single quotes
// and on one line, a backslash, newline, tab or other control character written
// as its C escape ("'a\\nb'" for a value holding a newline).
std::string QuotedValue(const std::string& value);
// text with its control characters written as C escapes, backslashes as they
// are: a message made of quoted values stays as it is.
std::string OneLine(const std::string& text);
// text unquoted, as it is when every byte is printable (UTF-8 included);
// otherwise escaped as QuotedValue escapes it. For messages that echo a file
// name, a row or a manifest's value in the middle of their own words.
std::string ShownText(const std::string& text);

// Says text on standard error as the lab says everything there, problems,
// warnings, notes and progress lines alike: "halvarine-lab: text".
void Note(const std::string& text);
