#include "output/line_history.h"

#include <algorithm>
#include <cassert>

#include "output/picture.h"

int HistoryRowsAt(int pitch) { return std::min(MOST_HISTORY_ROWS, MAX_PICTURE_SIDE / std::max(pitch, 1)); }

std::int64_t HistoryRows(std::int64_t step, std::int64_t pace) {
    // Steps 0, pace, 2 pace, ... and the step itself between two of them.
    return (step + pace - 1) / pace + 1;
}

int HistoryRowsOfRun(std::int64_t steps, std::int64_t every, int pitch) {
    return static_cast<int>(std::min<std::int64_t>(HistoryRows(steps, every), HistoryRowsAt(pitch)));
}

CLineHistory::CLineHistory(int cells, std::int64_t every, int most)
    : cells_(cells), every_(every), most_(std::max(most, 2)), pace_(every) {}

std::int64_t CLineHistory::PaceFor(std::int64_t step) const {
    std::int64_t pace = every_;
    while (HistoryRows(step, pace) > most_) pace *= 2;
    return pace;
}

void CLineHistory::Take(const CWorld& world) {
    assert(world.Width() == cells_ && world.Height() == 1);
    const std::int64_t step = world.Steps();
    if (step == LastStep()) return;
    assert(step > LastStep());
    // The live row of an earlier step gives way.
    if (!rows_.empty() && rows_.back().step % pace_ != 0) rows_.pop_back();
    const std::int64_t pace = PaceFor(step);
    if (pace != pace_) {
        pace_ = pace;
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [pace](const SRow& r) { return r.step % pace != 0; }),
                    rows_.end());
    }
    SRow row{step, std::vector<std::uint8_t>(static_cast<std::size_t>(cells_))};
    const std::vector<SCell>& cells = world.Cells();
    for (int x = 0; x < cells_; ++x) row.kinds[static_cast<std::size_t>(x)] = cells[static_cast<std::size_t>(x)].kind;
    rows_.push_back(std::move(row));
}

void CLineHistory::ForgetAfter(std::int64_t step) {
    ++generation_;
    while (!rows_.empty() && rows_.back().step > step) rows_.pop_back();
    const std::int64_t pace = PaceFor(step);
    if (pace != pace_) {
        // Rows between the kept ones went for room; they are needed again.
        rows_.clear();
        pace_ = every_;
    }
}

void CLineHistory::Clear() {
    rows_.clear();
    pace_ = every_;
    ++generation_;
}
