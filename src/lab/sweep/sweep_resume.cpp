/*
 * Decides whether an interrupted sweep's CSV can be continued, and returns the figures already in
 * it. ReadFinished holds the manifest against the plan, then each whole row against the run its
 * position stands for, then makes a sample of the runs again on worker threads and compares the
 * results. The CSV is cut back to its last whole row after these checks have passed, so a refusal
 * leaves it untouched. Problems there are thrown as CLabError; RowAgainstManifest, which checks a
 * single row from the manifest's text without a plan, returns its finding as a string instead.
 */
#include "lab/sweep/sweep_resume.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "lab/sweep/sweep_command.h"
#include "output/json_text.h"
#include "run/interrupt.h"
#include "run/lab_error.h"
#include "run/model_options.h"

namespace {

// Drawn runs at most, and the share of the kept runs they may be: the check
// costs one run more than the drawn ones, at most a sixteenth of the work kept.
constexpr std::int64_t MOST_DRAWN = 4;
constexpr std::int64_t KEPT_PER_DRAWN = 16;

// A manifest is a few lines and one definition per point; anything far larger
// is not one.
constexpr std::uintmax_t MOST_MANIFEST_BYTES = std::uintmax_t{1} << 30;

// Being noreturn, it lets callers go on as if the check had passed, such as Needed reading its
// optional right after.
[[noreturn]] void Refuse(const std::string& text) { throw CLabError(EXIT_USAGE, "--resume: " + text); }

// The string value of key in a manifest this program wrote; nothing when the
// key is missing or its string does not end.
std::optional<std::string> JsonField(const std::string& json, const std::string& key) {
    // A plain text search, not a JSON parser: the key must be followed by exactly a colon, one
    // space and a quote, and the first such place wins. Changing how the manifest is laid out
    // would make its keys unfindable here.
    const std::string opening = JsonString(key) + ": \"";
    const std::size_t at = json.find(opening);
    if (at == std::string::npos) return std::nullopt;
    std::string value;
    for (std::size_t i = at + opening.size(); i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') return value;
        // A backslash as the very last byte has nothing to escape and is taken as it is; the loop
        // then ends without a closing quote and nothing is returned.
        if (c != '\\' || i + 1 >= json.size()) {
            value += c;
            continue;
        }
        const char next = json[++i];
        if (next != 'u') {
            value += next;
            continue;
        }
        // JsonString writes \u00XX for control bytes only.
        const std::string hex = json.substr(i + 1, 4);
        // Checking for four hex digits first means stoi cannot throw on a damaged manifest.
        if (hex.size() != 4 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        value += static_cast<char>(std::stoi(hex, nullptr, 16));
        i += 4;
    }
    return std::nullopt;
}

// A manifest's text, refusing what no sweep of this program left.
std::string ReadManifest(const std::string& csv) {
    const std::string path = ManifestPath(csv);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) Refuse(ShownText(path) + " is missing: nothing to resume");
    // Tested before opening, because opening a FIFO can wait for a writer and the file is read
    // whole into memory.
    if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > MOST_MANIFEST_BYTES)
        Refuse(ShownText(path) + " is not a sweep's manifest (not a regular file of a sane size)");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    if (in) all << in.rdbuf();
    // Inserting an empty file's buffer sets the fail bit on all, not on in, so an empty manifest
    // gets past this line to the message of its own below.
    if (!in) Refuse("cannot read " + ShownText(path) + ": " + std::strerror(errno));
    const std::string text = all.str();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        Refuse(ShownText(path) + " is empty, so nothing says which sweep " + ShownText(csv) +
               " belongs to; run the sweep anew with a new --csv");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    // Looks at the outermost characters alone, leaving out surrounding blanks; a file cut off in
    // the middle usually lacks the closing brace.
    if (text[first] != '{' || text[last] != '}')
        Refuse(ShownText(path) + " is cut short or damaged (a sweep's manifest is one JSON object from { to }); "
               "run the sweep anew with a new --csv");
    // Comparing optionals makes a missing key count as a wrong one.
    if (JsonField(text, "program") != std::optional<std::string>("halvarine-lab sweep"))
        Refuse(ShownText(path) + " is not the manifest of a halvarine-lab sweep");
    return text;
}

// The manifest's string at key, refusing a manifest without it.
std::string Needed(const std::string& manifest, const std::string& csv, const std::string& key) {
    const std::optional<std::string> value = JsonField(manifest, key);
    if (!value)
        Refuse(ShownText(ManifestPath(csv)) + " has no \"" + key + "\"; run the sweep anew with a new --csv");
    return *value;
}

// Compares format, then definition, then version, and throws at the first mismatch. The format is
// read with JsonField and not Needed, because a manifest without that key is reported as the first
// sweep format.
void CheckManifest(const SSweepPlan& plan, const std::string& csv) {
    const std::string manifest = ReadManifest(csv);
    // Before the definition: an older sweep's definition may read the same,
    // while its rows lack columns that these would hold.
    const std::optional<std::string> format = JsonField(manifest, "format");
    if (format != std::optional<std::string>(SWEEP_FORMAT))
        Refuse(ShownText(csv) + " was written in " +
               (!format ? std::string("the first sweep format") : "sweep format " + ShownText(*format)) +
               ", whose columns differ from this version's (format " + SWEEP_FORMAT +
               "); run the sweep anew with a new --csv");
    // The definitions are compared as whole strings. The command is looked up for the message
    // alone, and so needs to exist just when they differ.
    if (Needed(manifest, csv, "definition") != plan.Definition())
        Refuse(ShownText(csv) + " belongs to another sweep (" + ShownText(Needed(manifest, csv, "command")) +
               "); give the same options or a new --csv");
    // An equal definition is not enough: kept rows and the rows to come must be made by the same
    // version.
    const std::string version = Needed(manifest, csv, "version");
    if (version != HALVARINE_VERSION)
        Refuse(ShownText(csv) + " was made by version " + ShownText(version) + " of halvarine-lab, this is " +
               HALVARINE_VERSION);
}

// The row the sweep writes for run k with these figures.
std::string RowOf(const SSweepPlan& plan, std::int64_t run, const SRunFigures& figures) {
    // Derives everything but the figures from the run's number. ReadFinished uses this twice: with
    // a row's own figures, to check the other columns, and with figures made again, to check the
    // figures too. The run must be below plan.RunCount(), as its point indexes plan.points.
    const std::int64_t point = plan.PointOf(run);
    return FormatSweepRow(SSweepRow{run, point, plan.ReplicateOf(run), plan.SeedOf(run), plan.maxSteps,
                                    plan.points[static_cast<std::size_t>(point)], figures});
}

// Makes runs again on up to jobs threads, each on a world of its own; false
// after Ctrl-C.
bool MakeAgain(const SSweepPlan& plan, const std::vector<std::int64_t>& runs, int jobs,
               std::vector<SRunFigures>& figures) {
    // Sized before the threads start, so a worker writes to its own slot figures[i] without a lock
    // and nothing is reallocated under the others.
    figures.assign(runs.size(), SRunFigures{});
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> next{0};
    std::atomic<bool> cut{false};
    const auto work = [&] {
        // The atomic next++ gives an index to one worker only; a worker that gets one past the end
        // is finished.
        for (std::size_t i = next++; i < runs.size(); i = next++) {
            CWorld world(plan.points[static_cast<std::size_t>(plan.PointOf(runs[i]))]);
            const std::optional<SRunFigures> made = RunSweepRun(world, plan.SeedOf(runs[i]), plan.maxSteps, stop);
            // No figures means the run was given up, so the worker leaves its remaining runs and
            // cut makes the whole call return false.
            if (!made) {
                cut = true;
                return;
            }
            figures[i] = *made;
        }
    };
    std::vector<std::thread> threads;
    // No more threads than runs, and a jobs value below 1 counts as 1: 3 runs with 8 jobs start 3
    // threads. With no runs no worker starts, and just the watcher comes and goes.
    const std::size_t count = std::min(runs.size(), static_cast<std::size_t>(std::max(jobs, 1)));
    for (std::size_t t = 0; t < count; ++t) threads.emplace_back(work);
    // The workers look at stop between steps; Ctrl-C is only noted (interrupt.h).
    std::atomic<bool> done{false};
    std::thread watch([&] {
        while (!done) {
            if (Interrupted()) stop = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // The workers are joined before done is set, so Ctrl-C is passed on for as long as one of them
    // runs. Both kinds of thread hold references to this function's locals, so they must be joined
    // before it returns.
    for (std::thread& thread : threads) thread.join();
    done = true;
    watch.join();
    // Also asks Interrupted() itself, so a Ctrl-C that came too late to stop a run still counts.
    return !cut && !Interrupted();
}

}  // namespace

std::vector<std::int64_t> ResumeSample(const SSweepPlan& plan, std::int64_t kept) {
    if (kept <= 0) return {};
    const std::int64_t others = kept - 1;
    // The division rounds down, so fewer than 17 kept runs draw none. With 40 kept, 39 / 16 = 2
    // are drawn and the last makes 3; from 65 kept on the cap of 4 holds. With one kept run, drawn
    // is 0 and the loop below, which would take a remainder by zero, is not entered.
    const std::int64_t drawn = std::min(MOST_DRAWN, others / KEPT_PER_DRAWN);
    std::vector<std::int64_t> sample;
    // SplitMix64 from the sweep's seed: the same runs on every machine.
    std::uint64_t state = plan.seed;
    // Each call moves state on by a fixed step and mixes a copy of it; the arithmetic is unsigned,
    // so overflow wraps in a defined way.
    const auto draw = [&state] {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    };
    while (static_cast<std::int64_t>(sample.size()) < drawn) {
        // The remainder lies between 0 and kept - 2, so the last kept run cannot be drawn here and
        // is added just once below. A run drawn twice is skipped and another is drawn, which ends
        // because drawn is at most a sixteenth of the others.
        const auto run = static_cast<std::int64_t>(draw() % static_cast<std::uint64_t>(others));
        if (std::find(sample.begin(), sample.end(), run) == sample.end()) sample.push_back(run);
    }
    sample.push_back(kept - 1);
    std::sort(sample.begin(), sample.end());
    return sample;
}

std::vector<SRunFigures> ReadFinished(const SSweepPlan& plan, const std::string& csv, int jobs) {
    CheckManifest(plan, csv);
    std::string text;
    {
        // The inner block closes the CSV and drops the stream's copy of the text before any runs
        // are made again.
        std::ifstream in(csv, std::ios::binary);
        std::ostringstream all;
        if (in) all << in.rdbuf();
        if (!in) Refuse("cannot read " + ShownText(csv) + ": " + std::strerror(errno));
        text = all.str();
    }
    const std::string header = std::string(SWEEP_CSV_HEADER) + "\n";
    // A file shorter than the header compares unequal as well, so it is refused rather than
    // treated as having no runs.
    if (text.compare(0, header.size(), header) != 0) Refuse(ShownText(csv) + " does not start with a sweep's header");
    std::vector<SRunFigures> finished;
    std::vector<std::size_t> starts;  // of each kept row, for the sample
    // From here on start is the offset just after the last accepted row, which is also the length
    // the file is cut to at the end.
    std::size_t start = header.size();
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a torn last line, or the end
        const auto run = static_cast<std::int64_t>(finished.size());
        const std::string where = "line " + std::to_string(run + 2) + " of " + ShownText(csv);
        const std::string line = text.substr(start, end - start);
        SSweepRow row;
        std::string problem;
        if (!ParseSweepRow(line, row, &problem)) Refuse(where + " is not a sweep's row: " + problem);
        if (!HasLaterFigures(row.figures))
            Refuse(where + " has the columns of an older sweep's row; run the sweep anew with a new --csv");
        // Must come before RowOf, which would index plan.points with a point the plan does not
        // have.
        if (run >= plan.RunCount())
            Refuse(where + " is past the sweep's last run, " + std::to_string(plan.RunCount() - 1));
        // Every column but the figures follows from the run's number: its
        // point's parameters, replicate, seed and cap, as this sweep writes them.
        const std::string difference = RowDifference(line, RowOf(plan, run, row.figures));
        if (!difference.empty())
            Refuse(where + " is not run " + std::to_string(run) + " of this sweep: its " + difference);
        finished.push_back(row.figures);
        // Kept in step with finished, so that starts[run] finds the row's text again.
        starts.push_back(start);
        start = end + 1;
    }

    // The figures cannot be told from the run's number; some are made again.
    const std::vector<std::int64_t> sample = ResumeSample(plan, static_cast<std::int64_t>(finished.size()));
    std::vector<SRunFigures> again;
    // An interruption is thrown before the cut below, which is what makes the message's last words
    // true.
    if (!MakeAgain(plan, sample, jobs, again))
        throw CLabError(EXIT_INTERRUPTED, "interrupted while making kept runs of " + ShownText(csv) +
                                              " again; the file is as it was");
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const auto at = static_cast<std::size_t>(sample[i]);
        const std::string line = text.substr(starts[at], text.find('\n', starts[at]) - starts[at]);
        // This time the expected row holds the new figures, so a changed or differently computed
        // figure shows up as a difference.
        const std::string difference = RowDifference(line, RowOf(plan, sample[i], again[i]));
        if (!difference.empty())
            Refuse("run " + std::to_string(sample[i]) + " of " + ShownText(csv) + " (line " +
                   std::to_string(sample[i] + 2) + ") differs from the same run made again: its " + difference +
                   "; run the sweep anew with a new --csv");
    }

    // The last step, taken when bytes follow the last newline: with 5000 bytes read and start at
    // 4990, the final 10 are dropped, so the next row appended begins on a line of its own.
    if (start < text.size() && truncate(csv.c_str(), static_cast<off_t>(start)) != 0)
        throw CLabError(EXIT_IO_ERROR, "cannot write " + ShownText(csv) + ": " + std::strerror(errno));
    return finished;
}

std::string RowAgainstManifest(const std::string& csv, const SSweepRow& row) {
    const std::string path = ManifestPath(csv);
    struct stat info {};
    // What would be a refusal on resume is here a reason to say nothing, and an empty string is
    // returned.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > MOST_MANIFEST_BYTES || !HasLaterFigures(row.figures))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string manifest = all.str();
    const std::optional<std::string> definition = JsonField(manifest, "definition");
    // A manifest that could not be read gives an empty text, which has no format and so ends here
    // too.
    if (JsonField(manifest, "format") != std::optional<std::string>(SWEEP_FORMAT) || !definition) return {};
    // "runs R; seed S; max-steps M; points [P0] [P1] ...", as SSweepPlan::Definition writes it.
    long long runs = 0, seed = 0, maxSteps = 0;
    int read = 0;
    // %n does not count towards the 3. If the text after the third number differs, read stays 0
    // and the loop below gives up at its first comparison. Requiring runs of at least 1 keeps the
    // divisions further down from dividing by zero.
    if (std::sscanf(definition->c_str(), "runs %lld; seed %lld; max-steps %lld; points%n", &runs, &seed, &maxSteps,
                    &read) != 3 ||
        runs < 1)
        return {};
    std::vector<std::string> points;
    // Takes one " [...]" at a time, with at moved to just after the closing bracket: " [a] [b]"
    // gives "a" and "b". Anything else between the brackets' groups makes the definition unusable
    // and the result empty.
    for (std::size_t at = static_cast<std::size_t>(read); at + 1 < definition->size();) {
        const std::size_t close = definition->find(']', at);
        if (definition->compare(at, 2, " [") != 0 || close == std::string::npos) return {};
        points.push_back(definition->substr(at + 2, close - at - 2));
        at = close + 1;
    }
    const std::string what = "run " + std::to_string(row.run) + " of " + ShownText(csv) + " is not that run of the sweep in " +
                             ShownText(path) + ": ";
    // Replicates of a point are consecutive: with 5 runs per point, run 12 is point 2, replicate
    // 2, and its seed is the first seed plus 2.
    const std::int64_t point = row.run / runs;
    const auto replicate = static_cast<int>(row.run % runs);
    // Has to precede the model comparison, which indexes points with this number.
    if (point >= static_cast<std::int64_t>(points.size()))
        return what + "the sweep has " + std::to_string(points.size() * static_cast<std::size_t>(runs)) + " runs";
    // The comparisons go from point to replicate, seed, cap and model, and the first that fails is
    // the one reported.
    if (row.point != point)
        return what + "its point is " + std::to_string(row.point) + " where " + std::to_string(point) + " belongs";
    if (row.replicate != replicate)
        return what + "its replicate is " + std::to_string(row.replicate) + " where " + std::to_string(replicate) +
               " belongs";
    if (static_cast<long long>(row.seed) != seed + replicate)
        return what + "its seed is " + std::to_string(row.seed) + " where " + std::to_string(seed + replicate) +
               " belongs";
    if (row.maxSteps != maxSteps)
        return what + "its max_steps is " + std::to_string(row.maxSteps) + " where " + std::to_string(maxSteps) +
               " belongs";
    const std::string described = DescribeParams(row.params);
    // An empty description is written as "window" before it is held against the manifest's text
    // for the point.
    const std::string model = described.empty() ? "window" : described;
    if (model != points[static_cast<std::size_t>(point)])
        return what + "its model is " + model + " where point " + std::to_string(point) + "'s is " +
               ShownText(points[static_cast<std::size_t>(point)]);
    return {};
}
