// The one way out of the lab on bad input or a failed write: main catches it,
// prints its message as one line and exits with its status. Thrown only before
// a run starts or while its files are written, so open output files are removed
// on the way out.
#pragma once

#include <stdexcept>
#include <string>

// Exit statuses of halvarine-lab.
constexpr int EXIT_IO_ERROR = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_INTERRUPTED = 130;  // 128 + SIGINT, as shells report it

class CLabError : public std::runtime_error {
public:
    CLabError(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};
