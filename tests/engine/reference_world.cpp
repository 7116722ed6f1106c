// Each function follows a paragraph of docs/engine.md, named in its comment.
#include "tests/engine/reference_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

// "The generator", steps 1 to 5.
void CReferenceGenerator::Seed(std::uint32_t s) {
    std::vector<std::int32_t> r(31);
    r[0] = s == 0 ? 1 : static_cast<std::int32_t>(s);
    for (std::size_t i = 1; i <= 30; ++i) {
        const std::int32_t hi = r[i - 1] / 127773;
        const std::int32_t lo = r[i - 1] % 127773;
        std::int32_t word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        r[i] = word;
    }
    words_.assign(r.begin(), r.end());
    for (std::size_t i = 0; i < 3; ++i) words_.push_back(static_cast<std::uint32_t>(r[i]));
    for (int i = 34; i <= 343; ++i) Word();
    drawn_ = 0;
}

std::uint32_t CReferenceGenerator::Word() {
    const std::uint32_t word = words_[words_.size() - 31] + words_[words_.size() - 3];
    words_.push_back(word);
    words_.pop_front();
    return word;
}

std::uint32_t CReferenceGenerator::Next() {
    ++drawn_;
    return Word() >> 1;
}

CReferenceWorld::CReferenceWorld(const SWorldParams& params)
    : params_(params),
      kinds_(static_cast<std::size_t>(params.width * params.height), 0),
      thresholds_(kinds_.size(), 0.0) {
    for (std::size_t i = 0; i < kinds_.size(); ++i) neighbours_.push_back(NeighboursOf(params, static_cast<int>(i)));
}

std::uint32_t CReferenceWorld::Draw(const char* purpose) {
    const std::uint32_t value = random_.Next();
    draws_.push_back({random_.Drawn(), value, purpose});
    return value;
}

// "Uniform picks": v in the last, incomplete copy of 0 to n - 1 is thrown away.
int CReferenceWorld::Pick(int n, const char* purpose) {
    const std::uint32_t range = 1u << 31;
    const std::uint32_t limit = range - range % static_cast<std::uint32_t>(n);
    std::uint32_t v = Draw(purpose);
    while (v >= limit) v = Draw(purpose);
    return static_cast<int>(v % static_cast<std::uint32_t>(n));
}

// "Cell draws": x from one draw, y from the next, both drawn again until the cell fits.
template <typename Fits>
int CReferenceWorld::DrawCellUntil(Fits fits, const char* purpose, std::int64_t& lastDraw) {
    for (;;) {
        const auto x = static_cast<int>(Draw(purpose) % static_cast<std::uint32_t>(params_.width));
        const auto y = static_cast<int>(Draw(purpose) % static_cast<std::uint32_t>(params_.height));
        lastDraw = random_.Drawn();
        const int cell = y * params_.width + x;
        if (fits(cell)) return cell;
    }
}

// "Rules": how a destination and a mover are drawn.
int CReferenceWorld::DrawDestination(std::int64_t& lastDraw) {
    if (params_.draws == EDraws::Rejection)
        return DrawCellUntil([this](int cell) { return kinds_[static_cast<std::size_t>(cell)] == 0; },
                             "destination (cell draw)", lastDraw);
    const int at = Pick(static_cast<int>(empty_.size()), "destination (pick from the empty list)");
    lastDraw = random_.Drawn();
    return empty_[static_cast<std::size_t>(at)];
}

int CReferenceWorld::DrawMover(std::int64_t& lastDraw) {
    if (params_.draws == EDraws::Rejection)
        return DrawCellUntil(
            [this](int cell) { return kinds_[static_cast<std::size_t>(cell)] != 0 && !Content(cell); },
            "mover (cell draw)", lastDraw);
    const int at = Pick(static_cast<int>(unhappy_.size()), "mover (pick from the unhappy list)");
    lastDraw = random_.Drawn();
    return unhappy_[static_cast<std::size_t>(at)];
}

// "Neighbours" and "Neighbour order": dx from -r to r, for each dx dy from -r
// to r. Made once for every cell: they depend on the parameters alone.
std::vector<int> CReferenceWorld::NeighboursOf(const SWorldParams& p, int cell) {
    if (p.neighbourhood == ENeighbourhood::Hex) {
        // "The hexagonal lattice": every site 1 to r steps away, in
        // increasing site number.
        std::vector<int> out;
        for (int other = 0; other < p.width * p.height; ++other)
            if (other != cell && HexDistance(p, cell, other) <= p.radius) out.push_back(other);
        return out;
    }
    const int w = p.width;
    const int h = p.height;
    const int r = p.radius;
    const int x = cell % w;
    const int y = cell / w;
    std::vector<int> out;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            if (dx == 0 && dy == 0) continue;
            if (p.neighbourhood == ENeighbourhood::VonNeumann && std::abs(dx) + std::abs(dy) > r) continue;
            if (p.neighbourhood == ENeighbourhood::Line && dy != 0) continue;
            int nx = x + dx;
            int ny = y + dy;
            if (p.wrap) {
                nx = (nx % w + w) % w;
                ny = (ny % h + h) % h;
            } else if (nx < 0 || nx >= w || ny < 0 || ny >= h) {
                continue;
            }
            out.push_back(ny * w + nx);
        }
    return out;
}

bool CReferenceWorld::AreNeighbours(int a, int b) const {
    const std::vector<int>& around = neighbours_[static_cast<std::size_t>(a)];
    return std::find(around.begin(), around.end(), b) != around.end();
}

void CReferenceWorld::CountAround(int cell, int kind, int& same, int& other) const {
    same = 0;
    other = 0;
    for (const int n : neighbours_[static_cast<std::size_t>(cell)]) {
        const int k = kinds_[static_cast<std::size_t>(n)];
        if (k == kind) ++same;
        else if (k != 0) ++other;
    }
}

// "Likeness and verdict".
double CReferenceWorld::LikenessOf(int same, int other) {
    return same + other == 0 ? 0.0 : static_cast<double>(same) / static_cast<double>(same + other);
}

double CReferenceWorld::Likeness(int cell) const {
    const int kind = kinds_[static_cast<std::size_t>(cell)];
    if (kind == 0) return 0.0;
    int same, other;
    CountAround(cell, kind, same, other);
    return LikenessOf(same, other);
}

// "Wants": the least (a share, or a count of like neighbours) and the most.
bool CReferenceWorld::Wants(int kind, int same, int other, double threshold) const {
    const double l = LikenessOf(same, other);
    const bool enough = params_.likeCount >= 0 ? same >= params_.likeCount : l >= threshold;
    return enough && l <= params_.maxLikeness[kind - 1];
}

double CReferenceWorld::ThresholdOf(int cell) const {
    const int kind = kinds_[static_cast<std::size_t>(cell)];
    return params_.thresholdDraw == EThresholdDraw::PerKind ? params_.threshold[kind - 1]
                                                             : thresholds_[static_cast<std::size_t>(cell)];
}

bool CReferenceWorld::Content(int cell) const {
    const int kind = kinds_[static_cast<std::size_t>(cell)];
    if (kind == 0) return true;
    int same, other;
    CountAround(cell, kind, same, other);
    return Wants(kind, same, other, ThresholdOf(cell));
}

// "Population" and "Seeding".
void CReferenceWorld::Seed(std::uint32_t seed) {
    random_.Seed(seed);
    draws_.clear();
    attempts_.clear();
    std::fill(kinds_.begin(), kinds_.end(), 0);
    steps_ = 0;
    moves_ = 0;
    const auto cells = static_cast<std::int64_t>(kinds_.size());
    const std::int64_t empties = std::llround(params_.vacancy * static_cast<double>(cells));
    const std::int64_t agents = cells - empties;
    // "Population": every kind but the last its rounded share, the last the rest.
    std::vector<int> kindOf;
    for (int k = 1; k <= params_.kinds; ++k) {
        std::int64_t n = agents - static_cast<std::int64_t>(kindOf.size());
        if (k < params_.kinds) n = std::llround(params_.share[k - 1] * static_cast<double>(agents));
        kindOf.insert(kindOf.end(), static_cast<std::size_t>(n), k);
    }
    if (params_.draws == EDraws::Rejection) {
        for (std::int64_t i = 0; i < agents; ++i) {
            std::int64_t lastDraw;
            const int cell = DrawCellUntil([this](int c) { return kinds_[static_cast<std::size_t>(c)] == 0; },
                                           "seeding (cell draw)", lastDraw);
            kinds_[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(kindOf[static_cast<std::size_t>(i)]);
        }
    } else {
        std::vector<int> p(kinds_.size());
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<int>(i);
        for (std::int64_t i = 0; i < agents; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const std::size_t j = at + static_cast<std::size_t>(Pick(static_cast<int>(cells - i), "seeding shuffle"));
            std::swap(p[at], p[j]);
            kinds_[static_cast<std::size_t>(p[at])] = static_cast<std::uint8_t>(kindOf[static_cast<std::size_t>(i)]);
        }
    }
    DrawThresholds();
    MakeLists();
}

double ReferenceLog(double x) {
    // 1. x = m 2^e, 1/2 <= m < 1.
    int e = 0;
    double m = std::frexp(x, &e);
    // 2. Below the double nearest the square root of 1/2: one power of two over.
    if (m < 0x1.6a09e667f3bcdp-1) {
        m = 2 * m;
        e = e - 1;
    }
    // 3.
    const double y = (m - 1) / (m + 1);
    const double z = y * y;
    // 4. Fourteen terms, 1/27 first.
    double p = 0;
    for (int k = 27; k >= 1; k -= 2) p = p * z + 1.0 / static_cast<double>(k);
    // 5.
    const double h = 0x1.62e42feep-1;
    const double l = 0x1.a39ef35793c76p-33;
    const double ed = e;
    return ed * h + ((2 * y) * p + ed * l);
}

// "A threshold per agent": drawn after every agent is placed.
void CReferenceWorld::DrawThresholds() {
    const double unit = 2147483648.0;
    std::fill(thresholds_.begin(), thresholds_.end(), 0.0);
    switch (params_.thresholdDraw) {
        case EThresholdDraw::PerKind: return;
        case EThresholdDraw::Uniform:
            for (std::size_t i = 0; i < kinds_.size(); ++i)
                if (kinds_[i] != 0)
                    thresholds_[i] = params_.drawA + (params_.drawB - params_.drawA) * (Draw("uniform threshold") / unit);
            return;
        case EThresholdDraw::Normal:
            for (std::size_t i = 0; i < kinds_.size(); ++i) {
                if (kinds_[i] == 0) continue;
                double v1, s;
                do {
                    v1 = 2.0 * (Draw("normal threshold, v1") / unit) - 1.0;
                    const double v2 = 2.0 * (Draw("normal threshold, v2") / unit) - 1.0;
                    s = v1 * v1 + v2 * v2;
                } while (!(s > 0.0 && s < 1.0));
                const double t = params_.drawA + params_.drawB * (v1 * std::sqrt((-2.0 * ReferenceLog(s)) / s));
                thresholds_[i] = std::min(1.0, std::max(0.0, t));
            }
            return;
        case EThresholdDraw::Mix:
            for (int kind = 1; kind <= params_.kinds; ++kind) {
                std::vector<std::size_t> agents;
                for (std::size_t i = 0; i < kinds_.size(); ++i)
                    if (kinds_[i] == kind) agents.push_back(i);
                const auto n = static_cast<double>(agents.size());
                std::vector<double> levels;
                double upTo = 0.0;
                for (int j = 0; j < params_.mixLevels; ++j) {
                    const std::int64_t from = std::llround(upTo * n);
                    upTo += params_.mixShare[j];
                    const std::int64_t to = j + 1 == params_.mixLevels ? static_cast<std::int64_t>(agents.size())
                                                                        : std::llround(upTo * n);
                    for (std::int64_t a = from; a < to; ++a) levels.push_back(params_.mixThreshold[j]);
                }
                for (std::size_t i = levels.size(); i >= 2; --i)
                    std::swap(levels[i - 1], levels[static_cast<std::size_t>(Pick(static_cast<int>(i), "mix shuffle"))]);
                for (std::size_t a = 0; a < agents.size(); ++a) thresholds_[agents[a]] = levels[a];
            }
            return;
    }
}

// The empty list and the unhappy list, each in cell order.
void CReferenceWorld::MakeLists() {
    empty_.clear();
    unhappy_.clear();
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        const int cell = static_cast<int>(i);
        if (kinds_[i] == 0) empty_.push_back(cell);
        else if (!Content(cell)) unhappy_.push_back(cell);
    }
}

// "Threshold changes": everyone judged again, both lists made anew in cell order.
void CReferenceWorld::SetThreshold(int kindIndex, double threshold) {
    params_.threshold[kindIndex] = threshold;
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] == kindIndex + 1) thresholds_[i] = threshold;
    MakeLists();
}

bool CReferenceWorld::InUnhappyList(int cell) const {
    return std::find(unhappy_.begin(), unhappy_.end(), cell) != unhappy_.end();
}

// "The lists and a move": the last entry takes the removed one's place.
void CReferenceWorld::RemoveUnhappy(int cell) {
    const auto at = std::find(unhappy_.begin(), unhappy_.end(), cell);
    *at = unhappy_.back();
    unhappy_.pop_back();
}

// An agent judged again: appended when it turns unhappy, removed when it turns content.
void CReferenceWorld::Rejudge(int cell) {
    if (kinds_[static_cast<std::size_t>(cell)] == 0) return;
    const bool listed = InUnhappyList(cell);
    const bool content = Content(cell);
    if (!content && !listed) unhappy_.push_back(cell);
    if (content && listed) RemoveUnhappy(cell);
}

// "The lists and a move", steps 1 to 6.
void CReferenceWorld::Move(int from, int to) {
    const std::uint8_t kind = kinds_[static_cast<std::size_t>(from)];
    if (InUnhappyList(from)) RemoveUnhappy(from);
    kinds_[static_cast<std::size_t>(from)] = 0;
    thresholds_[static_cast<std::size_t>(to)] = thresholds_[static_cast<std::size_t>(from)];
    thresholds_[static_cast<std::size_t>(from)] = 0.0;
    *std::find(empty_.begin(), empty_.end(), to) = from;
    for (const int n : neighbours_[static_cast<std::size_t>(from)]) Rejudge(n);
    kinds_[static_cast<std::size_t>(to)] = kind;
    for (const int n : neighbours_[static_cast<std::size_t>(to)]) Rejudge(n);
    if (!Content(to)) unhappy_.push_back(to);
    ++moves_;
}

int CReferenceWorld::Step() {
    draws_.clear();
    attempts_.clear();
    int moved = 0;
    switch (params_.rule) {
        case ERule::Window: moved = StepWindow(); break;
        case ERule::Random: moved = StepRandom(); break;
        case ERule::Satisfying: moved = StepSatisfying(); break;
        case ERule::Sequential: moved = StepSequential(); break;
        case ERule::Nearest: moved = StepNearest(); break;
        case ERule::Swap: moved = StepSwap(); break;
    }
    if (params_.noise > 0.0) moved += Noise();
    ++steps_;
    return moved;
}

// "window": the destination first, then the mover, judged at the destination
// while it still stands in its old cell.
int CReferenceWorld::StepWindow() {
    std::int64_t destinationDraw, moverDraw;
    const int to = DrawDestination(destinationDraw);
    const int from = DrawMover(moverDraw);
    const int kind = kinds_[static_cast<std::size_t>(from)];
    int same, other;
    CountAround(to, kind, same, other);
    const bool moves = Wants(kind, same, other, ThresholdOf(from));
    attempts_.push_back({"move", from, to, moves, moverDraw, destinationDraw});
    if (!moves) return 0;
    Move(from, to);
    return 1;
}

// "random": the movers listed, shuffled, each to a destination drawn after the move before.
int CReferenceWorld::StepRandom() {
    std::vector<int> m;
    if (params_.draws == EDraws::Rejection) {
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] != 0 && !Content(static_cast<int>(i))) m.push_back(static_cast<int>(i));
    } else {
        m = unhappy_;
    }
    const std::vector<std::int64_t> settledBy = Shuffle(m);
    for (std::size_t k = 0; k < m.size(); ++k) {
        std::int64_t destinationDraw;
        const int to = DrawDestination(destinationDraw);
        attempts_.push_back({"move", m[k], to, true, settledBy[k], destinationDraw});
        Move(m[k], to);
    }
    return static_cast<int>(m.size());
}

// "random", step 2: for i = |M| down to 2, j = pick(i), swap M[i - 1] and M[j].
// Place i - 1 holds its mover for good once the draw for i is made (place 0
// once the draw for 2 is): the draw that names that place's mover.
std::vector<std::int64_t> CReferenceWorld::Shuffle(std::vector<int>& m) {
    std::vector<std::int64_t> settledBy(m.size(), -1);
    for (std::size_t i = m.size(); i >= 2; --i) {
        const auto j = static_cast<std::size_t>(Pick(static_cast<int>(i), "round shuffle"));
        std::swap(m[i - 1], m[j]);
        settledBy[i - 1] = random_.Drawn();
        if (i == 2) settledBy[0] = random_.Drawn();
    }
    return settledBy;
}

// Counted as if the mover stood on the destination: its old cell empty.
bool CReferenceWorld::ContentAfterMove(int mover, int destination) {
    const std::uint8_t kind = kinds_[static_cast<std::size_t>(mover)];
    const double threshold = ThresholdOf(mover);
    kinds_[static_cast<std::size_t>(mover)] = 0;
    int same, other;
    CountAround(destination, kind, same, other);
    kinds_[static_cast<std::size_t>(mover)] = kind;
    return Wants(kind, same, other, threshold);
}

// "satisfying": up to 64 destinations drawn, then every fitting empty cell and a pick.
int CReferenceWorld::StepSatisfying() {
    std::int64_t moverDraw;
    const int from = DrawMover(moverDraw);
    for (int t = 0; t < 64; ++t) {
        std::int64_t destinationDraw;
        const int to = DrawDestination(destinationDraw);
        if (ContentAfterMove(from, to)) {
            attempts_.push_back({"move", from, to, true, moverDraw, destinationDraw});
            Move(from, to);
            return 1;
        }
    }
    std::vector<int> fitting;
    if (params_.draws == EDraws::Rejection) {
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] == 0 && ContentAfterMove(from, static_cast<int>(i))) fitting.push_back(static_cast<int>(i));
    } else {
        for (const int e : empty_)
            if (ContentAfterMove(from, e)) fitting.push_back(e);
    }
    if (fitting.empty()) {
        attempts_.push_back({"move", from, -1, false, moverDraw, -1});
        return 0;
    }
    const int to = fitting[static_cast<std::size_t>(Pick(static_cast<int>(fitting.size()), "last-resort pick"))];
    attempts_.push_back({"move", from, to, true, moverDraw, random_.Drawn()});
    Move(from, to);
    return 1;
}

// "sequential": every agent in cell order, shuffled; at its turn each is judged
// from the grid as it stands, and an unhappy one moves to a drawn destination.
int CReferenceWorld::StepSequential() {
    std::vector<int> a;
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] != 0) a.push_back(static_cast<int>(i));
    const std::vector<std::int64_t> settledBy = Shuffle(a);
    int moved = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (Content(a[k])) continue;
        std::int64_t destinationDraw;
        const int to = DrawDestination(destinationDraw);
        attempts_.push_back({"move", a[k], to, true, settledBy[k], destinationDraw});
        Move(a[k], to);
        ++moved;
    }
    return moved;
}

// "nearest": squared Euclidean distance in whole numbers, across the edges on a torus.
// "The hexagonal lattice": axial coordinates q = x - (y - (y & 1)) / 2 and
// r = y, the distance (|dq| + |dr| + |dq + dr|) / 2; round a torus, the least
// over the copies of b shifted by whole widths and heights (in offset
// coordinates), a few copies to each side.
std::int64_t CReferenceWorld::HexDistance(const SWorldParams& p, int a, int b) {
    const auto axial = [](int x, int y, std::int64_t& q, std::int64_t& r) {
        r = y;
        q = x - (y - (y & 1)) / 2;
    };
    std::int64_t qa, ra;
    axial(a % p.width, a / p.width, qa, ra);
    const int copies = p.wrap ? 2 + p.height / p.width : 0;
    std::int64_t least = -1;
    for (int k = -copies; k <= copies; ++k)
        for (int l = -std::min(copies, 2); l <= std::min(copies, 2); ++l) {
            std::int64_t qb, rb;
            axial(b % p.width + k * p.width, b / p.width + l * p.height, qb, rb);
            const std::int64_t dq = qb - qa, dr = rb - ra;
            const std::int64_t d = (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
            if (least < 0 || d < least) least = d;
        }
    return least;
}

std::int64_t CReferenceWorld::Distance2(int a, int b) const {
    if (params_.neighbourhood == ENeighbourhood::Hex) return HexDistance(params_, a, b);
    const int w = params_.width;
    const int h = params_.height;
    std::int64_t dx = std::abs(a % w - b % w);
    std::int64_t dy = std::abs(a / w - b / w);
    if (params_.wrap) {
        dx = std::min<std::int64_t>(dx, w - dx);
        dy = std::min<std::int64_t>(dy, h - dy);
    }
    return dx * dx + dy * dy;
}

// "nearest": the agents unhappy at the round's start, in cell order; each
// still unhappy at its turn goes to the nearest empty cell where it would be
// content, every empty cell of the grid a candidate; ties listed in cell order
// and picked among.
int CReferenceWorld::StepNearest() {
    std::vector<int> m;
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] != 0 && !Content(static_cast<int>(i))) m.push_back(static_cast<int>(i));
    int moved = 0;
    for (const int from : m) {
        if (Content(from)) continue;
        std::vector<int> nearest;
        std::int64_t least = -1;
        for (std::size_t i = 0; i < kinds_.size(); ++i) {
            const int e = static_cast<int>(i);
            if (kinds_[i] != 0 || !ContentAfterMove(from, e)) continue;
            const std::int64_t d = Distance2(from, e);
            if (least >= 0 && d > least) continue;
            if (d < least || least < 0) nearest.clear();
            least = d;
            nearest.push_back(e);
        }
        if (nearest.empty()) {
            attempts_.push_back({"move", from, -1, false, -1, -1});
            continue;
        }
        int to = nearest.front();
        std::int64_t destinationDraw = -1;
        if (nearest.size() > 1) {
            to = nearest[static_cast<std::size_t>(Pick(static_cast<int>(nearest.size()), "nearest tie pick"))];
            destinationDraw = random_.Drawn();
        }
        attempts_.push_back({"move", from, to, true, -1, destinationDraw});
        Move(from, to);
        ++moved;
    }
    return moved;
}

// "swap", step 4: each judged in the other's cell once the two have changed
// places, counted from the grid with the exchange made for a moment.
bool CReferenceWorld::ContentAfterExchange(int a, int b) {
    const auto swap = [&] {
        std::swap(kinds_[static_cast<std::size_t>(a)], kinds_[static_cast<std::size_t>(b)]);
        std::swap(thresholds_[static_cast<std::size_t>(a)], thresholds_[static_cast<std::size_t>(b)]);
    };
    swap();
    const bool both = Content(a) && Content(b);
    swap();
    return both;
}

// "An exchange", steps 1 to 4. The kinds change first, so every verdict below
// is counted on the final grid.
void CReferenceWorld::Exchange(int a, int b) {
    RemoveUnhappy(a);
    RemoveUnhappy(b);
    std::swap(kinds_[static_cast<std::size_t>(a)], kinds_[static_cast<std::size_t>(b)]);
    std::swap(thresholds_[static_cast<std::size_t>(a)], thresholds_[static_cast<std::size_t>(b)]);
    for (const int n : neighbours_[static_cast<std::size_t>(a)]) Rejudge(n);
    for (const int n : neighbours_[static_cast<std::size_t>(b)]) Rejudge(n);
    Rejudge(a);
    Rejudge(b);
    moves_ += 2;
}

// "swap": an unhappy agent, then an unhappy agent of another kind; exchanged
// when both would be content. No draw while fewer than two kinds have an
// unhappy agent.
int CReferenceWorld::StepSwap() {
    std::vector<bool> unhappyOf(static_cast<std::size_t>(params_.kinds) + 1, false);
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] != 0 && !Content(static_cast<int>(i))) unhappyOf[kinds_[i]] = true;
    if (std::count(unhappyOf.begin(), unhappyOf.end(), true) < 2) return 0;
    std::int64_t firstDraw, secondDraw;
    const int a = DrawMover(firstDraw);
    const int kind = kinds_[static_cast<std::size_t>(a)];
    int b;
    if (params_.draws == EDraws::Rejection) {
        b = DrawCellUntil(
            [this, kind](int cell) {
                const int k = kinds_[static_cast<std::size_t>(cell)];
                return k != 0 && k != kind && !Content(cell);
            },
            "second agent (cell draw)", secondDraw);
    } else {
        const char* purpose = "second agent (pick from the unhappy list)";
        do {
            b = unhappy_[static_cast<std::size_t>(Pick(static_cast<int>(unhappy_.size()), purpose))];
            purpose = "second agent, drawn again (pick from the unhappy list)";
        } while (kinds_[static_cast<std::size_t>(b)] == kind);
        secondDraw = random_.Drawn();
    }
    const bool exchanged = ContentAfterExchange(a, b);
    attempts_.push_back({"exchange", a, b, exchanged, firstDraw, secondDraw});
    if (!exchanged) return 0;
    Exchange(a, b);
    return 2;
}

// "Noise": one draw against P x 2^31; on a hit, any agent to a drawn destination.
int CReferenceWorld::Noise() {
    if (!(static_cast<double>(Draw("noise's chance")) < params_.noise * 2147483648.0)) return 0;
    std::int64_t agentDraw, destinationDraw;
    int agent;
    if (params_.draws == EDraws::Rejection) {
        agent = DrawCellUntil([this](int cell) { return kinds_[static_cast<std::size_t>(cell)] != 0; },
                              "noise's agent (cell draw)", agentDraw);
    } else {
        const char* purpose = "noise's agent (pick from every cell)";
        do {
            agent = Pick(static_cast<int>(kinds_.size()), purpose);
            purpose = "noise's agent, drawn again (pick from every cell)";
        } while (kinds_[static_cast<std::size_t>(agent)] == 0);
        agentDraw = random_.Drawn();
    }
    const int to = DrawDestination(destinationDraw);
    attempts_.push_back({"noise move", agent, to, true, agentDraw, destinationDraw});
    Move(agent, to);
    return 1;
}

// "The statistics line": single precision while every parameter is the window's.
bool CReferenceWorld::WindowSum() const {
    const SWorldParams& p = params_;
    return p.width == 40 && p.height == 40 && p.vacancy == 0.1 && p.kinds == 2 && p.share[0] == 0.5 &&
           p.threshold[0] == 0.3 && p.threshold[1] == 0.3 && p.maxLikeness[0] == 1.0 && p.maxLikeness[1] == 1.0 &&
           p.likeCount < 0 && p.thresholdDraw == EThresholdDraw::PerKind &&
           p.neighbourhood == ENeighbourhood::Moore && p.radius == 1 && !p.wrap && p.rule == ERule::Window &&
           p.draws == EDraws::Rejection && p.noise == 0.0;
}

double CReferenceWorld::LikenessSum() const {
    if (WindowSum()) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] != 0) sum = static_cast<float>(sum + Likeness(static_cast<int>(i)));
        return sum;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] != 0) sum += Likeness(static_cast<int>(i));
    return sum;
}

std::string CReferenceWorld::StatisticsLine(double likenessSum) const {
    double agents = 0.0;
    for (const std::uint8_t k : kinds_) agents += k != 0 ? 1.0 : 0.0;
    const double l = 100.0 * likenessSum / agents;
    const double u = 100.0 * static_cast<double>(unhappy_.size()) / agents;
    char text[128];
    std::snprintf(text, sizeof text, "likeness: %f%% unhappy: %f%%\n", l, u);
    return text;
}
