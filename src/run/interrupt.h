// Ctrl-C, and the signals a batch scheduler or a closed terminal send, for the
// lab's long loops: the handler only notes the signal, and the loops look at the
// note between runs or frames, so that they can finish the files of what is
// done and leave with InterruptStatus().
#pragma once

// SIGINT, SIGTERM and SIGHUP become the note (a hangup that the parent ignored,
// as nohup does, stays ignored). The signals that would otherwise end the
// process at once (SIGPIPE, SIGQUIT, SIGABRT, SIGALRM, SIGUSR1, SIGUSR2,
// SIGXCPU, SIGXFSZ), and std::exit, run the exit cleanup first. Called once by
// main, in every process of an MPI job.
void InstallInterruptHandler();

bool Interrupted();
// 128 + the signal noted first, as shells report a process that it ended:
// 130 for Ctrl-C (and a note made by RequestInterrupt), 143 for SIGTERM, 129
// for SIGHUP.
int InterruptStatus();
// The same note made by the program: a caller that sees Ctrl-C its own way
// (Python's handler) stops the loops so. ClearInterrupt forgets the note, for
// a process that goes on after an interrupted loop.
void RequestInterrupt();
void ClearInterrupt();

// Back to the default action for SIGINT and SIGTERM: the viewer, whose SDL
// makes them a quit only while they have their default action. SIGHUP, which
// SDL leaves alone, then ends the viewer after the exit cleanup.
void RestoreDefaultInterrupt();

// What must happen however the process ends: output/output_file.cpp removes its
// temporary files. Runs in a signal handler, so it may only make
// async-signal-safe calls (unlink). One at a time; set by the output layer.
void SetExitCleanup(void (*cleanup)());
