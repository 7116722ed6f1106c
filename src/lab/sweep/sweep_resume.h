// What --resume reads before a sweep goes on: the manifest beside the CSV, and
// the rows an earlier, interrupted attempt left, each held to the run it
// claims to be, a sample of them made again. Called by RunSweepCommand in the
// first process, before any file is opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/sweep/sweep_plan.h"
#include "lab/sweep/sweep_run.h"

// The kept runs' figures, in run order; drops a torn last line from the CSV.
// Throws CLabError (usage, one line naming the file) when the manifest is
// missing, empty, cut short or another sweep's, when a row is not whole, not
// the run of this sweep its line stands for (every column but the figures must
// be what the sweep writes for that run), or when a run of the sample
// (ResumeSample), made again on up to `jobs` threads, gives another row; with
// EXIT_INTERRUPTED when Ctrl-C stops that. Nothing is written but the cut.
std::vector<SRunFigures> ReadFinished(const SSweepPlan& plan, const std::string& csv, int jobs);

// The kept runs made again before a resume appends: the last kept run, and
// besides it at most one in 16 of the others, and at most four, drawn with a
// generator seeded with the sweep's seed. In increasing order; empty when no
// run is kept.
std::vector<std::int64_t> ResumeSample(const SSweepPlan& plan, std::int64_t kept);

// For --from-row: when FILE.sweep.json beside a sweep's CSV is a manifest of
// this version's format, what makes row (read from FILE) another run than the
// one its number names in that sweep: its point, replicate, seed, cap or model
// (a row edited to agree with itself); empty when the row agrees, or when no
// such manifest is there (a row file may travel without it).
std::string RowAgainstManifest(const std::string& csv, const SSweepRow& row);
