// What every command of halvarine-lab shares on its command line: the struct
// its options are read into, the start second as --at or --seed, the largest
// counts an option takes, and the refusal of empty values.
#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class App;
}

// Frames, steps, runs and start seconds an option may ask for at most.
constexpr int MOST_FRAMES = 1000000000;
// Statistics lines (frames) of a replayed or ensemble run before it is given
// up as not converged, unless told.
constexpr int DEFAULT_FRAME_CAP = 100000;
// Worker threads --jobs may ask for at most.
constexpr int MOST_JOBS = 1024;

// What --jobs means wherever runs are spread over threads (parallel/parallel.h).
constexpr const char* JOBS_HELP = "Worker threads (of the first process in an MPI job; the others are one worker each)";

// The base of every command's options (S<Command>CommandLine): the command as
// CLI11 parsed it, to ask which options were given, and the whole command
// line as typed, kept by the files that record how they were made.
struct SCommandLine {
    CLI::App* command = nullptr;
    std::string typed;
};

// Declares --at DATE and --seed N, which exclude each other. --at is checked
// as it is parsed (a UTC date YYYY-MM-DD HH:MM:SS that names a seed), --seed
// against the seed range; at stays empty and seed -1 when not given.
void AddStartOptions(CLI::App& command, std::string& at, std::int64_t& seed, const std::string& seedHelp);

// An option given with an empty value ("--threshold ''") is a mistake, not a
// request for the default: throws CLabError (usage) naming the first one.
void RefuseEmptyValues(const CLI::App& command);
