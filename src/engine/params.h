// What makes a Schelling world: its grid, its population, what the agents want,
// who their neighbours are and how they move. Every default is the window's
// model, so a default SWorldParams runs exactly as the window does.
#pragma once

#include <cstdint>
#include <string>

// Line: the cells up to the radius to either side in the same row, on a grid
// one cell tall (a ring with wrap). Hex: the hexagonal lattice, W x H
// pointy-top hexagons with the odd rows shifted right by half a hexagon, the
// sites within the radius in steps (docs/engine.md, "Spaces").
enum class ENeighbourhood { Moore, VonNeumann, Line, Hex };

// How a step moves agents (README, "Rules").
enum class ERule {
    Window,      // one random unhappy agent tries one random empty cell, moves if content there
    Random,      // a round: every agent unhappy at its start moves to a random empty cell
    Satisfying,  // one random unhappy agent moves to a random empty cell where it is content, if any
    Sequential,  // a round: every agent in a shuffled order, each moving at its turn if unhappy then
    Nearest,     // a round: each agent unhappy at its start, in cell order, to the nearest cell it likes
    Swap,        // two unhappy agents of different kinds exchange places if both like the result
};

// True when the rule moves agents into empty cells, so that a model must leave
// at least one (every rule but swap).
bool RuleNeedsEmptyCell(ERule rule);

// How cells and agents are drawn from the generator.
enum class EDraws {
    Rejection,  // x = rand() % W then y = rand() % H, redrawn until the cell fits: the window's way
    Indexed,    // uniform picks from the maintained lists of empty cells and unhappy agents
};

constexpr int MIN_SIDE = 4;
constexpr int MAX_SIDE = 10000;
constexpr int MAX_RADIUS = 5;
constexpr int MAX_KINDS = 8;
// Levels of a two-level (or more) population of thresholds, mix:F1@S1,...
constexpr int MAX_MIX_LEVELS = 8;

// Where each agent's threshold comes from (README, "Wants").
enum class EThresholdDraw {
    PerKind,  // threshold[kind - 1], the same for every agent of a kind
    Uniform,  // uniform from drawA to drawB
    Normal,   // normal with mean drawA and deviation drawB, clipped to 0..1
    Mix,      // mixShare[j] of each kind's agents get mixThreshold[j]
};
// The line's radius: its 2r neighbours must fit a cell's one-byte counts.
constexpr int MAX_LINE_RADIUS = 127;

struct SWorldParams {
    int width = 40;
    int height = 40;
    double vacancy = 0.1;              // share of empty cells
    // Kinds of agents, 2 to MAX_KINDS. Every neighbour of another kind is unlike.
    int kinds = 2;
    // share[k] of the agents are of kind k + 1, for the first kinds - 1 kinds;
    // the last kind takes the rest, so share[kinds - 1] is never read.
    double share[MAX_KINDS] = {0.5, 0.5, 0, 0, 0, 0, 0, 0};
    // Least share of like neighbours an agent of kind k + 1 is content with,
    // and the most (wants of diversity: 1 asks for no most).
    double threshold[MAX_KINDS] = {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3};
    double maxLikeness[MAX_KINDS] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Count wants: content with at least this many like neighbours, whatever
    // the unlike ones; -1 for share wants (threshold and max-likeness).
    int likeCount = -1;
    // A threshold of its own for every agent, drawn at seeding; PerKind for
    // the thresholds above.
    EThresholdDraw thresholdDraw = EThresholdDraw::PerKind;
    double drawA = 0.0;
    double drawB = 0.0;
    int mixLevels = 0;
    double mixThreshold[MAX_MIX_LEVELS] = {};
    double mixShare[MAX_MIX_LEVELS] = {};
    ENeighbourhood neighbourhood = ENeighbourhood::Moore;
    int radius = 1;
    bool wrap = false;  // a torus; otherwise the edges bound the grid
    ERule rule = ERule::Window;
    EDraws draws = EDraws::Rejection;
    // Chance that a step ends by moving one random agent to a random empty
    // cell, whatever its verdict. 0: no such move, and no draw for it.
    double noise = 0.0;

    std::int64_t Cells() const { return static_cast<std::int64_t>(width) * height; }
    // Empty cells: vacancy x cells, rounded to the nearest whole cell.
    std::int64_t Empties() const;
    std::int64_t Agents() const { return Cells() - Empties(); }
    // Agents of one kind (1 to kinds): share x agents, rounded, for every
    // kind but the last, which takes the rest.
    std::int64_t KindCount(int kind) const;
    std::int64_t KindOne() const { return KindCount(1); }
    std::int64_t KindTwo() const { return KindCount(2); }
    // True when each agent has a threshold of its own.
    bool PerAgentThresholds() const { return thresholdDraw != EThresholdDraw::PerKind; }
    // Cells around one cell that count as its neighbours (on a grid large enough).
    int NeighbourCount() const;

    // True when these are the window's settings, whose runs the engine must
    // reproduce bit for bit.
    bool IsWindowModel() const;
};

// Why parameters make no world, as data: the option to blame and the line a
// user of the lab reads. Front ends take the option from here (the browser puts
// it back to its default), never from the words.
struct SParamsProblem {
    std::string option;  // without its dashes ("vacancy"); empty when several together are at fault
    std::string text;    // the whole line ("--vacancy: must lie ..."); empty when there is no problem
    explicit operator bool() const { return !text.empty(); }
};

// The first problem of the parameters; none (false) when they make a world.
SParamsProblem CheckParams(const SWorldParams& params);

// CheckParams' line alone: empty when the parameters make a world.
std::string Validate(const SWorldParams& params);

const char* RuleName(ERule rule);
const char* DrawsName(EDraws draws);
const char* NeighbourhoodName(ENeighbourhood neighbourhood);
