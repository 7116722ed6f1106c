// Ctrl-C for the lab's long loops: the handler only notes the signal, and the
// loops look at the note between runs or frames, so that they can finish the
// files of what is done and leave with EXIT_INTERRUPTED.
#pragma once

// Replaces SIGINT's default action with the note. Called once by main.
void InstallInterruptHandler();

bool Interrupted();
// The same note made by the program: a caller that sees Ctrl-C its own way
// (Python's handler) stops the loops so. ClearInterrupt forgets the note, for
// a process that goes on after an interrupted loop.
void RequestInterrupt();
void ClearInterrupt();

// Back to the default action: the viewer, whose SDL makes Ctrl-C a quit only
// while SIGINT has its default action.
void RestoreDefaultInterrupt();
