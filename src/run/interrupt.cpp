#include "run/interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t interrupted = 0;

void NoteInterrupt(int) { interrupted = 1; }

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking poll or read returns early with EINTR.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

void RequestInterrupt() { interrupted = 1; }

void ClearInterrupt() { interrupted = 0; }

void RestoreDefaultInterrupt() { std::signal(SIGINT, SIG_DFL); }
