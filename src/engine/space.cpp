#include "engine/space.h"

#include <cstdlib>

CSpace::CSpace(const SWorldParams& p)
    : width_(p.width),
      height_(p.height),
      radius_(p.radius),
      wrap_(p.wrap),
      neighbourhood_(p.neighbourhood),
      maxNeighbours_(p.NeighbourCount()),
      fromTable_(p.neighbourhood == ENeighbourhood::Hex),
      fixed_(p.radius == 1 && p.neighbourhood == ENeighbourhood::Moore        ? 8
             : p.radius == 1 && p.neighbourhood == ENeighbourhood::VonNeumann ? 4
                                                                              : 0),
      line_(p.neighbourhood == ENeighbourhood::Line),
      moore_(p.neighbourhood == ENeighbourhood::Moore),
      windowGrid_(p.width == SWorldParams{}.width && p.height == SWorldParams{}.height &&
                  p.neighbourhood != ENeighbourhood::Hex),
      moduloX_(static_cast<std::uint32_t>(p.width)),
      moduloY_(static_cast<std::uint32_t>(p.height)) {
    if (fromTable_) {
        BuildHexTable();
        return;
    }
    const int r = p.radius;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            if (dx == 0 && dy == 0) continue;
            if (p.neighbourhood == ENeighbourhood::VonNeumann && std::abs(dx) + std::abs(dy) > r) continue;
            if (p.neighbourhood == ENeighbourhood::Line && dy != 0) continue;
            offsets_.emplace_back(dx, dy);
            interiorOffsets_.push_back(dy * width_ + dx);
        }
}

int CSpace::HexSite(int x, int y) const {
    if (wrap_) {
        // Validate asks an even height of a wrapped lattice, so a row keeps
        // its parity, and with it its shift, round the torus.
        x = (x % width_ + width_) % width_;
        y = (y % height_ + height_) % height_;
    } else if (x < 0 || x >= width_ || y < 0 || y >= height_) {
        return -1;
    }
    return y * width_ + x;
}

// The sites within radius steps, by axial coordinates: q = x - (y - (y & 1)) / 2,
// r = y; a site (q + dq, r + dr) lies within R steps when |dq|, |dr| and
// |dq + dr| are all at most R. Back to offset coordinates, wrapped or dropped
// at the edges, and sorted into site order.
void CSpace::BuildHexTable() {
    const int R = radius_;
    const auto sites = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    rowStart_.reserve(sites + 1);
    table_.reserve(sites * static_cast<std::size_t>(maxNeighbours_));
    rowStart_.push_back(0);
    std::vector<std::int32_t> row;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const int q = x - (y - (y & 1)) / 2;
            row.clear();
            for (int dr = -R; dr <= R; ++dr)
                for (int dq = std::max(-R, -dr - R); dq <= std::min(R, -dr + R); ++dq) {
                    if (dq == 0 && dr == 0) continue;
                    const int nr = y + dr;
                    // nr - (nr & 1) is even, so the halving is exact for negative rows too.
                    const int nx = q + dq + (nr - (nr & 1)) / 2;
                    const int n = HexSite(nx, nr);
                    if (n >= 0) row.push_back(n);
                }
            std::sort(row.begin(), row.end());
            table_.insert(table_.end(), row.begin(), row.end());
            rowStart_.push_back(static_cast<std::uint32_t>(table_.size()));
        }
}

bool CSpace::Adjacent(int a, int b) const {
    if (fromTable_) {
        const std::int32_t* const from = table_.data() + rowStart_[static_cast<std::size_t>(a)];
        const std::int32_t* const to = table_.data() + rowStart_[static_cast<std::size_t>(a) + 1];
        return std::binary_search(from, to, b);
    }
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    int dx = std::abs(static_cast<int>(moduloX_(ua)) - static_cast<int>(moduloX_(ub)));
    int dy = std::abs(static_cast<int>(moduloX_.Quotient(ua)) - static_cast<int>(moduloX_.Quotient(ub)));
    if (wrap_) {
        dx = std::min(dx, width_ - dx);
        dy = std::min(dy, height_ - dy);
    }
    if (dx == 0 && dy == 0) return false;
    const int r = radius_;
    if (neighbourhood_ == ENeighbourhood::Line) return dy == 0 && dx <= r;
    return neighbourhood_ == ENeighbourhood::Moore ? dx <= r && dy <= r : dx + dy <= r;
}

std::pair<double, double> CSpace::Position(int i) const {
    const int x = i % width_;
    const int y = i / width_;
    const double shift = neighbourhood_ == ENeighbourhood::Hex && (y & 1) != 0 ? 0.5 : 0.0;
    return {x + 0.5 + shift, y + 0.5};
}

std::size_t CSpace::HeldBytes() const {
    return offsets_.capacity() * sizeof(offsets_[0]) + interiorOffsets_.capacity() * sizeof(std::int32_t) +
           rowStart_.capacity() * sizeof(std::uint32_t) + table_.capacity() * sizeof(std::int32_t);
}

std::uint64_t CSpace::EstimateBytes(const SWorldParams& p) {
    const auto neighbours = static_cast<std::uint64_t>(p.NeighbourCount());
    if (p.neighbourhood == ENeighbourhood::Hex) {
        // Reserved at their full sizes, not grown.
        const auto sites = static_cast<std::uint64_t>(p.Cells());
        return (sites + 1) * sizeof(std::uint32_t) + sites * neighbours * sizeof(std::int32_t);
    }
    // The offsets grow by doubling, so they may hold twice what they need.
    return 2 * neighbours * (sizeof(std::pair<int, int>) + sizeof(std::int32_t));
}
