// halvarine_scaling: how long a world takes to converge as its grid grows.
// Sides 50 to 2000, vacancy 0.1, threshold 0.3, indexed draws, two rules: the
// window's (one attempt a step) and the random rule (a round a step). For each
// rule and side it runs a few seeds to convergence, or to a cap, and prints a
// Markdown table; it writes the table, a CSV of every run and an SVG plot of
// steps to convergence against side, both axes logarithmic, into a folder.
//
//   halvarine_scaling FOLDER [--seeds N]    (10 seeds unless told)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/world.h"
#include "output/svg.h"

namespace {

constexpr int SIDES[] = {50, 100, 200, 500, 1000, 2000};

struct SRule {
    ERule rule;
    const char* name;
    const char* colour;
    // Steps after which a run counts as not converged. Far beyond what any
    // run here needs (about 0.4 attempts a cell, some 20 rounds), so that a
    // cap shows a change in behaviour rather than cutting runs short.
    std::int64_t CapFor(std::int64_t cells) const { return rule == ERule::Random ? 100000 : 50 * cells; }
};

constexpr SRule RULES[] = {
    {ERule::Window, "window", "#1f77b4"},
    {ERule::Random, "random", "#d62728"},
};

struct SRun {
    const SRule* rule;
    int side;
    std::uint32_t seed;
    std::int64_t steps;
    std::int64_t moves;
    bool converged;
    double seedSeconds;  // placing the agents
    double stepSeconds;  // the steps
    double likenessPercent;
};

struct SRow {
    const SRule* rule;
    int side;
    int runs = 0;
    int converged = 0;
    double steps = 0.0, moves = 0.0, seedSeconds = 0.0, stepSeconds = 0.0;  // means
    std::int64_t minSteps = 0, maxSteps = 0;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

SRun RunOne(const SRule& rule, int side, std::uint32_t seed) {
    SWorldParams p;
    p.width = p.height = side;
    p.vacancy = 0.1;
    p.threshold[0] = p.threshold[1] = 0.3;
    p.rule = rule.rule;
    p.draws = EDraws::Indexed;
    const std::int64_t cap = rule.CapFor(p.Cells());
    CWorld world(p);
    const auto start = std::chrono::steady_clock::now();
    world.Seed(seed);
    const auto seeded = std::chrono::steady_clock::now();
    while (!world.Converged() && world.Steps() < cap) world.Step();
    const auto end = std::chrono::steady_clock::now();
    return {&rule,         side,         seed, world.Steps(), world.Moves(), world.Converged(), Seconds(seeded - start),
            Seconds(end - seeded), world.Statistics().LikenessPercent()};
}

std::vector<SRow> Summarise(const std::vector<SRun>& runs) {
    std::vector<SRow> rows;
    for (const SRun& run : runs) {
        if (rows.empty() || rows.back().rule != run.rule || rows.back().side != run.side) {
            rows.push_back({run.rule, run.side});
            rows.back().minSteps = run.steps;
            rows.back().maxSteps = run.steps;
        }
        SRow& row = rows.back();
        ++row.runs;
        row.converged += run.converged ? 1 : 0;
        row.steps += static_cast<double>(run.steps);
        row.moves += static_cast<double>(run.moves);
        row.seedSeconds += run.seedSeconds;
        row.stepSeconds += run.stepSeconds;
        row.minSteps = std::min(row.minSteps, run.steps);
        row.maxSteps = std::max(row.maxSteps, run.steps);
    }
    for (SRow& row : rows) {
        row.steps /= row.runs;
        row.moves /= row.runs;
        row.seedSeconds /= row.runs;
        row.stepSeconds /= row.runs;
    }
    return rows;
}

// The least-squares slope of log(figure) against log(side) over the sizes
// where every run converged: the figure grows as side to this power (cells
// grow as side squared).
template <typename Figure>
double Exponent(const std::vector<SRow>& rows, const SRule& rule, Figure figure) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const SRow& row : rows) {
        if (row.rule != &rule || row.converged < row.runs || figure(row) <= 0) continue;
        const double x = std::log(static_cast<double>(row.side));
        const double y = std::log(figure(row));
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return n < 2 ? NAN : (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

std::string Table(const std::vector<SRow>& rows, int seeds) {
    std::string text;
    char line[400];
    text += "| rule | side | cells | converged | steps (mean) | steps (min to max) | steps per cell | moves (mean) "
            "| moves per agent | seeding ms | steps ms | total ms |\n"
            "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const SRow& row : rows) {
        const double cells = static_cast<double>(row.side) * row.side;
        const double agents = cells - std::round(0.1 * cells);
        std::snprintf(line, sizeof line,
                      "| %s | %d | %.0f | %d of %d | %.0f | %lld to %lld | %.3g | %.0f | %.3f | %.3g | %.3g | %.3g |\n",
                      row.rule->name, row.side, cells, row.converged, row.runs, row.steps,
                      static_cast<long long>(row.minSteps), static_cast<long long>(row.maxSteps), row.steps / cells,
                      row.moves, row.moves / agents, 1e3 * row.seedSeconds, 1e3 * row.stepSeconds,
                      1e3 * (row.seedSeconds + row.stepSeconds));
        text += line;
    }
    text += "\n";
    for (const SRule& rule : RULES) {
        std::snprintf(line, sizeof line,
                      "- %s: steps grow as side^%.2f, moves as side^%.2f, seconds as side^%.2f (least squares over "
                      "the sides, log-log; cells grow as side^2)\n",
                      rule.name, Exponent(rows, rule, [](const SRow& r) { return r.steps; }),
                      Exponent(rows, rule, [](const SRow& r) { return r.moves; }),
                      Exponent(rows, rule, [](const SRow& r) { return r.seedSeconds + r.stepSeconds; }));
        text += line;
    }
    std::snprintf(line, sizeof line,
                  "\nVacancy 0.1, threshold 0.3, Moore neighbourhood of radius 1, no wrap, indexed draws; seeds 1 to "
                  "%d for every side. A window step is one attempt, a random step one round. Means over the seeds; "
                  "wall time on one thread, seeding (placing the agents) apart from the steps.\n",
                  seeds);
    text += line;
    return text;
}

bool WriteFile(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && ok;
}

std::string Csv(const std::vector<SRun>& runs) {
    std::string text = "rule,draws,side,cells,seed,steps,moves,converged,seed_seconds,step_seconds,likeness_percent\n";
    char line[256];
    for (const SRun& run : runs) {
        std::snprintf(line, sizeof line, "%s,indexed,%d,%lld,%u,%lld,%lld,%d,%.6f,%.6f,%.6f\n", run.rule->name,
                      run.side, static_cast<long long>(run.side) * run.side, run.seed,
                      static_cast<long long>(run.steps), static_cast<long long>(run.moves), run.converged ? 1 : 0,
                      run.seedSeconds, run.stepSeconds, run.likenessPercent);
        text += line;
    }
    return text;
}

// Steps to convergence (mean over the seeds) against side, both axes
// logarithmic: grid lines at every power of ten and its 2 and 5 multiples, a
// tick at every power; one line per rule; sizes where a run hit its cap are
// drawn hollow.
void WritePlot(FILE* out, const std::vector<SRow>& rows) {
    constexpr double WIDTH = 700, HEIGHT = 440, LEFT = 80, RIGHT = 170, TOP = 40, BOTTOM = 60;
    double low = 1e300, high = 0;
    for (const SRow& row : rows) {
        low = std::min(low, row.steps);
        high = std::max(high, row.steps);
    }
    SPlotArea area;
    area.left = LEFT;
    area.top = TOP;
    area.width = WIDTH - LEFT - RIGHT;
    area.height = HEIGHT - TOP - BOTTOM;
    area.x0 = 40;
    area.x1 = 2500;
    area.y0 = std::pow(10.0, std::floor(std::log10(low)));
    area.y1 = std::pow(10.0, std::ceil(std::log10(high)));
    area.logX = area.logY = true;

    std::vector<double> sides, steps;
    std::vector<STick> powers;
    for (double decade = 10; decade <= 10000; decade *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (decade * m >= area.x0 && decade * m <= area.x1) sides.push_back(decade * m);
    for (double power = std::log10(area.y0); power <= std::log10(area.y1) + 1e-9; power += 1) {
        static const char* const SUPERSCRIPTS[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                                   "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
        std::string label = "10";
        for (const char digit : std::to_string(static_cast<int>(power))) label += SUPERSCRIPTS[digit - '0'];
        powers.push_back({std::pow(10.0, power), label});
        for (double m : {1.0, 2.0, 5.0})
            if (std::pow(10.0, power) * m <= area.y1 * (1 + 1e-9)) steps.push_back(std::pow(10.0, power) * m);
    }

    SvgBegin(out, WIDTH, HEIGHT, 22, "Steps to convergence against grid side (vacancy 0.1, threshold 0.3)");
    SvgGridLinesX(out, area, sides);
    SvgGridLinesY(out, area, steps);
    SvgTicksX(out, area, NumberTicks(sides), 18);
    SvgTicksY(out, area, powers);
    SvgFrame(out, area);
    SvgLabelX(out, area, BOTTOM - 16, "grid side (cells)");
    SvgLabelY(out, area, LEFT - 18, "steps to convergence (mean)");
    double legendY = TOP + 6;
    for (const SRule& rule : RULES) {
        std::vector<SPoint> points;
        for (const SRow& row : rows)
            if (row.rule == &rule) points.push_back({area.X(row.side), area.Y(row.steps)});
        SvgPolyline(out, points, rule.colour, 2);
        for (const SRow& row : rows) {
            if (row.rule != &rule) continue;
            const bool capped = row.converged < row.runs;
            std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\" stroke=\"%s\"/>\n",
                         area.X(row.side), area.Y(row.steps), capped ? "white" : rule.colour, rule.colour);
        }
        SvgLegendEntry(out, area.left + area.width + 12, legendY, rule.colour,
                       rule.rule == ERule::Random ? "random (rounds)" : "window (attempts)");
        legendY += 20;
    }
    SvgEnd(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int seeds = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
            seeds = std::atoi(argv[++i]);
        } else if (folder.empty() && argv[i][0] != '-') {
            folder = argv[i];
        } else {
            folder.clear();
            break;
        }
    }
    if (folder.empty() || seeds < 1) {
        std::fprintf(stderr, "usage: halvarine_scaling FOLDER [--seeds N]\n");
        return 2;
    }
    mkdir(folder.c_str(), 0777);  // may exist already; a failure shows when writing

    std::vector<SRun> runs;
    for (const SRule& rule : RULES)
        for (int side : SIDES)
            for (int s = 1; s <= seeds; ++s) {
                runs.push_back(RunOne(rule, side, static_cast<std::uint32_t>(s)));
                const SRun& run = runs.back();
                std::fprintf(stderr, "%-6s %4d x %-4d seed %d: %lld steps, %lld moves, %s, %.3f s\n", rule.name,
                             side, side, s, static_cast<long long>(run.steps), static_cast<long long>(run.moves),
                             run.converged ? "converged" : "capped", run.seedSeconds + run.stepSeconds);
            }
    const std::vector<SRow> rows = Summarise(runs);
    const std::string table = Table(rows, seeds);
    std::fputs(table.c_str(), stdout);
    const std::string base = folder + "/scaling";
    bool ok = WriteFile(base + ".md", table);
    ok = WriteFile(base + ".csv", Csv(runs)) && ok;
    FILE* plot = std::fopen((base + ".svg").c_str(), "w");
    if (plot != nullptr) WritePlot(plot, rows);
    ok = plot != nullptr && std::fclose(plot) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "halvarine_scaling: cannot write %s.md, .csv or .svg\n", base.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s.md, %s.csv and %s.svg\n", base.c_str(), base.c_str(), base.c_str());
    return 0;
}
