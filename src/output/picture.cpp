#include "output/picture.h"

#include <algorithm>
#include <cstring>

int DefaultCellPitch(int cols, int rows) {
    return std::clamp(960 / std::max(cols, rows), 1, CELL_PITCH);
}

int GutterFor(int pitch) {
    if (pitch >= 8) return CELL_PITCH - CELL_SIZE;
    return pitch >= 3 ? 1 : 0;
}

ECellShape CellShapeOf(const SWorldParams& params) {
    return params.neighbourhood == ENeighbourhood::Hex ? ECellShape::Hexagon : ECellShape::Square;
}

int PictureWidth(int cols, int rows, int pitch, ECellShape shape) {
    if (shape == ECellShape::Hexagon) return CHexGeometry(pitch, GutterFor(pitch)).PictureWidth(cols, rows);
    return cols * pitch;
}

int PictureHeight(int cols, int rows, int pitch, ECellShape shape) {
    (void)cols;
    if (shape == ECellShape::Hexagon) return CHexGeometry(pitch, GutterFor(pitch)).PictureHeight(rows);
    return rows * pitch;
}

CPicture::CPicture(int cols, int rows, int pitch, ECellShape shape)
    : cols_(cols),
      rows_(rows),
      pitch_(pitch),
      shape_(shape),
      size_(pitch - GutterFor(pitch)),
      hex_(pitch, GutterFor(pitch)),
      buffer_(static_cast<std::size_t>(PictureWidth(cols, rows, pitch, shape)) *
              static_cast<std::size_t>(PictureHeight(cols, rows, pitch, shape))) {
    canvas_.width = PictureWidth(cols, rows, pitch, shape);
    canvas_.height = PictureHeight(cols, rows, pitch, shape);
    canvas_.pixels = buffer_.data();
    // Only memory, as the window's set-up clears its buffer.
    canvas_.Fill(BACKGROUND);
}

void CPicture::Draw(const CWorld& world) {
    const std::vector<SCell>& cells = world.Cells();
    DrawSites([&](std::size_t site) { return cells[site].kind; });
}

void CPicture::Draw(const std::vector<std::uint8_t>& kinds) {
    DrawSites([&](std::size_t site) { return kinds[site]; });
}

template <class KindOf>
void CPicture::DrawSites(KindOf kindOf) {
    if (shape_ == ECellShape::Hexagon) {
        // The gutters keep the background: only the hexagons change.
        hex_.Draw(canvas_, 0, 0, cols_, rows_,
                  [&](int site) { return PALETTE.colours[kindOf(static_cast<std::size_t>(site))]; });
        return;
    }
    for (int y = 0; y < rows_; ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(cols_);
        const int top = y * pitch_;
        for (int x = 0; x < cols_; ++x) {
            const int left = x * pitch_;
            canvas_.FillRect(left, top, left + size_, top + size_, PALETTE.colours[kindOf(first + static_cast<std::size_t>(x))]);
        }
    }
}

void CPicture::DrawHistory(const CLineHistory& history) {
    const int rows = std::min(history.Rows(), canvas_.height / pitch_);
    if (history.Generation() != drawnGeneration_) drawnSteps_.clear();
    drawnGeneration_ = history.Generation();
    // Rows already on the picture move up by as many as have scrolled away.
    if (!drawnSteps_.empty() && rows > 0) {
        const auto first = std::find(drawnSteps_.begin(), drawnSteps_.end(), history.RowStep(0));
        const std::size_t gone = static_cast<std::size_t>(first - drawnSteps_.begin());
        if (first == drawnSteps_.end()) {
            drawnSteps_.clear();
        } else if (gone > 0) {
            const std::size_t rowPixels = static_cast<std::size_t>(canvas_.width) * static_cast<std::size_t>(pitch_);
            std::memmove(buffer_.data(), buffer_.data() + gone * rowPixels,
                         (drawnSteps_.size() - gone) * rowPixels * sizeof(CColor));
            drawnSteps_.erase(drawnSteps_.begin(), first);
        }
    }
    std::size_t same = 0;
    while (same < drawnSteps_.size() && same < static_cast<std::size_t>(rows) &&
           drawnSteps_[same] == history.RowStep(static_cast<int>(same)))
        ++same;
    const int from = static_cast<int>(same);
    const int to = std::max(rows, static_cast<int>(drawnSteps_.size()));
    canvas_.FillRect(0, from * pitch_, canvas_.width, to * pitch_, BACKGROUND);
    drawnSteps_.resize(static_cast<std::size_t>(rows));
    for (int y = from; y < rows; ++y) {
        const std::uint8_t* kinds = history.Row(y);
        const int top = y * pitch_;
        for (int x = 0; x < history.Cells(); ++x) {
            const int left = x * pitch_;
            canvas_.FillRect(left, top, left + size_, top + size_, PALETTE.colours[kinds[x]]);
        }
        drawnSteps_[static_cast<std::size_t>(y)] = history.RowStep(y);
    }
}
