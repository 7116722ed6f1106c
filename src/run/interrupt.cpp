#include "run/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

// The first signal noted, 0 for none: a second one (Ctrl-C pressed twice, the
// scheduler's SIGTERM after a hangup) does not change the status.
volatile std::sig_atomic_t interrupted = 0;

std::atomic<void (*)()> exitCleanup{nullptr};

void NoteInterrupt(int signal) {
    if (interrupted == 0) interrupted = signal;
}

void RunExitCleanup() {
    if (void (*cleanup)() = exitCleanup.load()) cleanup();
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking poll or read returns early with EINTR.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

// The signal's own end, with the cleanup first: the default action is put back
// and the signal raised again, delivered once the handler returns, so that the
// parent sees the process ended by it.
void CleanUpAndDie(int signal) {
    RunExitCleanup();
    Handle(signal, SIG_DFL);
    std::raise(signal);
}

bool Ignored(int signal) {
    struct sigaction now {};
    return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

void InstallInterruptHandler() {
    Handle(SIGINT, NoteInterrupt);
    Handle(SIGTERM, NoteInterrupt);
    if (!Ignored(SIGHUP)) Handle(SIGHUP, NoteInterrupt);
    // An ignored signal (SIGPIPE under some parents) stays ignored: then the
    // write fails and is reported as one.
    for (int signal : {SIGPIPE, SIGQUIT, SIGABRT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ})
        if (!Ignored(signal)) Handle(signal, CleanUpAndDie);
    std::atexit(RunExitCleanup);
}

bool Interrupted() { return interrupted != 0; }

int InterruptStatus() { return 128 + (interrupted != 0 ? static_cast<int>(interrupted) : SIGINT); }

void RequestInterrupt() {
    if (interrupted == 0) interrupted = SIGINT;
}

void ClearInterrupt() { interrupted = 0; }

void RestoreDefaultInterrupt() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (!Ignored(SIGHUP)) Handle(SIGHUP, CleanUpAndDie);
}

void SetExitCleanup(void (*cleanup)()) { exitCleanup.store(cleanup); }
