// What the death tests of the display layer share. The fatal line goes to
// standard output, while a death test reads standard error: for the rest of
// the (child) process, standard output goes where standard error went, and
// standard error is discarded. The expected text then proves the stream, and
// a sanitizer's warnings cannot mix in. (A sanitizer's report of a real fault
// is lost with it, but the exit status still fails the test.)
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

inline void OnlyStdoutIsSeen() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
}

// The whole text, not a pattern: death tests take a regular expression otherwise.
inline testing::Matcher<const std::string&> Exactly(const std::string& text) { return text; }
