// The history of a line (a grid one cell tall): the rows of its space-time
// picture, time running downwards. The picture of step s shows the line at
// steps 0, p, 2p, ... up to s, and at s itself when s is no multiple of p,
// where the pace p is `every` doubled as often as it takes to keep those rows
// within the most a picture shows. A long run is thus seen whole, from the
// seeded line to the step pictured, at a coarser pace.
// Replay, the viewer, the browser and Python take rows here and draw them
// with CPicture::DrawHistory or the viewer's painter, so a picture of a step
// is the same whoever makes it and however: step by step or at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/params.h"
#include "engine/world.h"

// The most rows a line's picture shows, before the pixel limit of its pitch.
constexpr int MOST_HISTORY_ROWS = 1024;

// Whether a model's pictures are space-time pictures: the line's grid alone
// is one cell tall.
inline bool DrawsHistory(const SWorldParams& params) { return params.height == 1; }

// Rows a line's picture shows at most at a pitch: MOST_HISTORY_ROWS, fewer
// where their pixels would pass MAX_PICTURE_SIDE.
int HistoryRowsAt(int pitch);

// Rows the picture of step `step` shows at a pace.
std::int64_t HistoryRows(std::int64_t step, std::int64_t pace);

// Rows a picture of a run of at most `steps` steps can show, taking a row
// every `every` steps, at a pitch: what an animation's frames are sized to.
int HistoryRowsOfRun(std::int64_t steps, std::int64_t every, int pitch);

class CLineHistory {
public:
    // most: the rows a picture shows at most (HistoryRowsAt).
    CLineHistory(int cells, std::int64_t every, int most);

    // The line as it stands at the world's step. The callers take every step
    // that is a multiple of every, and the step of each picture; steps come in
    // increasing order, except after ForgetAfter.
    void Take(const CWorld& world);
    // Drops the rows after step: the run goes back there, and perhaps another
    // way from there. Where step's picture needs rows dropped for room, every
    // row goes, and Whole() says so: the run must be taken again from step 0.
    void ForgetAfter(std::int64_t step);
    void Clear();

    // The rows of the picture of the latest step taken, oldest first.
    int Rows() const { return static_cast<int>(rows_.size()); }
    std::int64_t RowStep(int row) const { return rows_[static_cast<std::size_t>(row)].step; }
    const std::uint8_t* Row(int row) const { return rows_[static_cast<std::size_t>(row)].kinds.data(); }

    int Cells() const { return cells_; }
    std::int64_t Pace() const { return pace_; }
    int MostRows() const { return most_; }
    // The step of the latest row taken, -1 before the first.
    std::int64_t LastStep() const { return rows_.empty() ? -1 : rows_.back().step; }
    // Whether the rows start at step 0: false after Clear, or a ForgetAfter
    // that went back past rows dropped for room.
    bool Whole() const { return !rows_.empty() && rows_.front().step == 0; }
    // Bumped whenever a row already taken may change (ForgetAfter, Clear): a
    // picture drawn from earlier rows must be drawn again.
    std::uint64_t Generation() const { return generation_; }

private:
    struct SRow {
        std::int64_t step;
        std::vector<std::uint8_t> kinds;
    };
    // The pace of step's picture.
    std::int64_t PaceFor(std::int64_t step) const;

    int cells_;
    std::int64_t every_;
    int most_;
    std::int64_t pace_;
    std::vector<SRow> rows_;
    std::uint64_t generation_ = 0;
};
