#include "output/picture.h"

#include <algorithm>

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
