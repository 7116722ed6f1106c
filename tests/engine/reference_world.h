// The engine's slow twin: a Schelling world written from docs/engine.md alone,
// as plainly as the page reads. Of a run it keeps the grid of kinds and the two
// lists the page defines, and nothing else: every likeness and verdict is
// counted from the grid when it is needed, every list change is made as the
// page says (a removed entry found by searching the list), and its generator
// is the page's recurrence, word by word. Only each cell's neighbours, which
// follow from the parameters alone, are listed once. It logs every draw of a
// step and every move, so that a test can name the draw that made a difference.
//
// It is slow on purpose: small grids only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/params.h"

// The generator as the page defines it: glibc's srand and rand, from the
// recurrence itself.
class CReferenceGenerator {
public:
    void Seed(std::uint32_t s);
    // The next draw, from 0 to 2^31 - 1.
    std::uint32_t Next();
    // Draws taken since seeding.
    std::int64_t Drawn() const { return drawn_; }

private:
    std::uint32_t Word();

    std::deque<std::uint32_t> words_;  // the last 34 words r(i - 34) to r(i - 1)
    std::int64_t drawn_ = 0;
};

// "The portable logarithm" of x > 0, step by step as the page gives it: its
// constants as the page writes them, each operation in the page's order.
double ReferenceLog(double x);

// One draw of a step: its number since seeding, its value, what it was for.
struct SReferenceDraw {
    std::int64_t number;
    std::uint32_t value;
    const char* purpose;
};

// One move of a step (or an attempt that moved nobody): what it was (a move of
// the rule, an exchange, a noise move), the mover's cell, the destination (-1
// for none; for an exchange the second agent's cell), and the last draw that
// chose each (for a mover of a shuffled round, the shuffle's draw that settled
// its place; -1 where no draw did).
struct SReferenceMove {
    const char* what;
    int from;
    int to;
    bool moved;
    std::int64_t moverDraw;
    std::int64_t destinationDraw;
};

class CReferenceWorld {
public:
    // params must pass Validate.
    explicit CReferenceWorld(const SWorldParams& params);

    void Seed(std::uint32_t seed);
    // One step of the rule; the number of agents moved. Precondition: !Converged().
    int Step();
    // kindIndex 0 for kind 1, 1 for kind 2.
    void SetThreshold(int kindIndex, double threshold);

    bool Converged() const { return unhappy_.empty(); }
    std::int64_t Steps() const { return steps_; }
    std::int64_t Moves() const { return moves_; }
    const SWorldParams& Params() const { return params_; }

    // Row-major kinds, 0 empty, else the agent's kind.
    const std::vector<std::uint8_t>& Kinds() const { return kinds_; }
    // Each agent's own threshold by cell (0 elsewhere, and everywhere when
    // every agent takes its kind's).
    const std::vector<double>& Thresholds() const { return thresholds_; }
    const std::vector<int>& EmptyList() const { return empty_; }
    const std::vector<int>& UnhappyList() const { return unhappy_; }

    // Steps between sites a and b of the hexagonal lattice of p.
    static std::int64_t HexDistance(const SWorldParams& p, int a, int b);

    // Whether b is one of a's neighbours.
    bool AreNeighbours(int a, int b) const;

    // Counted from the grid as it stands.
    double Likeness(int cell) const;
    bool Content(int cell) const;

    // The sum of every agent's likeness, and the statistics line made from
    // it, with its line break.
    double LikenessSum() const;
    std::string StatisticsLine(double likenessSum) const;
    std::string StatisticsLine() const { return StatisticsLine(LikenessSum()); }

    // The generator's draws so far, and the draw that comes next (not taken).
    std::int64_t Drawn() const { return random_.Drawn(); }
    std::uint32_t NextDraw() const {
        CReferenceGenerator copy = random_;
        return copy.Next();
    }
    // What the last Seed or Step drew and did, in order.
    const std::vector<SReferenceDraw>& Draws() const { return draws_; }
    const std::vector<SReferenceMove>& Attempts() const { return attempts_; }

private:
    std::uint32_t Draw(const char* purpose);
    int Pick(int n, const char* purpose);
    // Cell draws until fits(cell); the cell and the number of its last draw.
    template <typename Fits>
    int DrawCellUntil(Fits fits, const char* purpose, std::int64_t& lastDraw);
    int DrawDestination(std::int64_t& lastDraw);
    int DrawMover(std::int64_t& lastDraw);

    static std::vector<int> NeighboursOf(const SWorldParams& p, int cell);
    // Same and other around cell for an agent of kind, as the grid stands.
    void CountAround(int cell, int kind, int& same, int& other) const;
    static double LikenessOf(int same, int other);
    bool Wants(int kind, int same, int other, double threshold) const;
    double ThresholdOf(int cell) const;
    void DrawThresholds();
    bool ContentAfterMove(int mover, int destination);
    bool ContentAfterExchange(int a, int b);
    // What the nearest rule compares: the squared distance on the grid, the
    // distance in steps on the hexagonal lattice.
    std::int64_t Distance2(int a, int b) const;
    bool WindowSum() const;

    bool InUnhappyList(int cell) const;
    void RemoveUnhappy(int cell);
    void Rejudge(int cell);
    void MakeLists();
    void Move(int from, int to);
    void Exchange(int a, int b);
    // The rounds' Fisher-Yates shuffle; for each place, the draw that settled it.
    std::vector<std::int64_t> Shuffle(std::vector<int>& m);

    int StepWindow();
    int StepRandom();
    int StepSatisfying();
    int StepSequential();
    int StepNearest();
    int StepSwap();
    int Noise();

    SWorldParams params_;
    std::vector<std::vector<int>> neighbours_;  // every cell's, in neighbour order
    std::vector<std::uint8_t> kinds_;
    std::vector<double> thresholds_;
    std::vector<int> empty_;
    std::vector<int> unhappy_;
    CReferenceGenerator random_;
    std::int64_t steps_ = 0;
    std::int64_t moves_ = 0;
    std::vector<SReferenceDraw> draws_;
    std::vector<SReferenceMove> attempts_;
};
