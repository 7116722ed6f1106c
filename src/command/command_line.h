// What every command of halvarine-lab shares on its command line: the struct
// its options are read into, the start second as --at or --seed, the file
// options and the formats they write, the largest counts an option takes, and
// what the lab says about a line it cannot take.
#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class App;
class Option;
class ParseError;
class Validator;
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

// The check of an option that takes a whole number from least to most:
// digits alone, so that "1e3", "2.5", "-1" and "0x10" are called what they are,
// and a leading zero is dropped before CLI11 reads the value (it would take
// "010" as octal 8). Given with transform(), since check() would keep the value
// as typed. Described as CLI::Range is, "INT in [least - most]", for the help
// and NeedsValueMessage.
CLI::Validator WholeNumber(std::int64_t least, std::int64_t most);

// Gives every flag of app's commands (--wrap, --metrics, ...) a check of the
// value CLI11 lets a flag take after "=": on, off, true, false, yes, no, 1 or 0,
// any other ("--wrap=3") refused. Called by the entry point once every command
// is declared.
void CheckFlagValues(CLI::App& app);

// Declares --at DATE and --seed N, which exclude each other. --at is checked
// as it is parsed (a UTC date YYYY-MM-DD HH:MM:SS that names a seed), --seed
// against the seed range; at stays empty and seed -1 when not given.
void AddStartOptions(CLI::App& command, std::string& at, std::int64_t& seed, const std::string& seedHelp);

// What a file option writes.
enum class EFileFormat { PNG, GIF, MP4, SVG, CSV };

// Declares a file option (FILE in the help) that writes format. A name whose
// extension is known to name another format ("v.gif" for a video, "x.png" for
// a CSV) is refused as the line is parsed, whatever the case of its letters;
// an unknown or missing extension is the user's choice and passes.
CLI::Option* AddFileOption(CLI::App& command, const std::string& name, std::string& path, const std::string& help,
                           EFileFormat format);

// The long option names of command nearest to typed ("--pgn" gives "--png"), as
// "--a" or "--a or --b" when several are as near; empty when none is near.
// Near: at most one edit (a letter added, dropped, changed, or two swapped) in
// a name of up to 4 letters, two up to 8, three beyond; or typed is the start
// of the names, at least 3 letters of them.
std::string NearestOptions(const CLI::App& command, const std::string& typed);

// "--seed needs a value: N, 0 to 4294967295; start second ...": the option's
// type name, its range when it has one, and its help, for an option given
// without its value.
std::string NeedsValueMessage(CLI::Option& option);

// The line for a command line CLI11 refused, app being the whole program, in
// the lab's words: an unknown command or option (with the nearest known ones of
// its command), an argument no option takes, an option without its value (with
// what it wants), one given twice, a required one left out, two that exclude
// each other or one that needs another; a value a check refused keeps that
// check's own words. Every value echoed goes through QuotedValue.
std::string ParseProblem(CLI::App& app, const CLI::ParseError& error);

// Values CLI11 takes but that are mistakes, not requests for the default: an
// empty one ("--threshold ''") and one that is another option of the command
// ("--png --seed 1": CLI11 hands an option whatever follows it). Throws
// CLabError (usage) naming the first such option.
void RefuseMissingValues(CLI::App& command);
