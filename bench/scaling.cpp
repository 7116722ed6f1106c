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
// logarithmic with a tick at every power of ten and its 2 and 5 multiples,
// one line per rule; sizes where a run hit its cap are drawn hollow.
std::string Plot(const std::vector<SRow>& rows) {
    constexpr double WIDTH = 700, HEIGHT = 440, LEFT = 80, RIGHT = 170, TOP = 40, BOTTOM = 60;
    const double plotWidth = WIDTH - LEFT - RIGHT, plotHeight = HEIGHT - TOP - BOTTOM;
    double low = 1e300, high = 0;
    for (const SRow& row : rows) {
        low = std::min(low, row.steps);
        high = std::max(high, row.steps);
    }
    const double xFrom = std::log10(40.0), xTo = std::log10(2500.0);
    const double yFrom = std::floor(std::log10(low)), yTo = std::ceil(std::log10(high));
    const auto X = [&](double side) { return LEFT + (std::log10(side) - xFrom) / (xTo - xFrom) * plotWidth; };
    const auto Y = [&](double steps) { return TOP + plotHeight - (std::log10(steps) - yFrom) / (yTo - yFrom) * plotHeight; };

    std::string svg;
    char item[512];
    std::snprintf(item, sizeof item,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                  "font-family=\"sans-serif\" font-size=\"12\">\n"
                  "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
                  "<text x=\"%.0f\" y=\"22\" font-size=\"15\" text-anchor=\"middle\">Steps to convergence against "
                  "grid side (vacancy 0.1, threshold 0.3)</text>\n",
                  WIDTH, HEIGHT, WIDTH / 2);
    svg += item;
    // Grid lines and ticks.
    for (double decade = 10; decade <= 10000; decade *= 10)
        for (double m : {1.0, 2.0, 5.0}) {
            const double side = decade * m;
            if (side < 40 || side > 2500) continue;
            std::snprintf(item, sizeof item,
                          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n"
                          "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%.0f</text>\n",
                          X(side), TOP, X(side), TOP + plotHeight, X(side), TOP + plotHeight + 18, side);
            svg += item;
        }
    for (double power = yFrom; power <= yTo; power += 1)
        for (double m : {1.0, 2.0, 5.0}) {
            const double steps = std::pow(10.0, power) * m;
            if (std::log10(steps) > yTo + 1e-9) continue;
            std::snprintf(item, sizeof item, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#%s\"/>\n",
                          LEFT, Y(steps), LEFT + plotWidth, Y(steps), m == 1.0 ? "ccc" : "eee");
            svg += item;
            if (m == 1.0) {
                std::snprintf(item, sizeof item,
                              "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">10<tspan dy=\"-6\" "
                              "font-size=\"9\">%.0f</tspan></text>\n",
                              LEFT - 8, Y(steps) + 4, power);
                svg += item;
            }
        }
    std::snprintf(item, sizeof item,
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"black\"/>\n"
                  "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">grid side (cells)</text>\n"
                  "<text transform=\"translate(22 %.1f) rotate(-90)\" text-anchor=\"middle\">steps to convergence "
                  "(mean)</text>\n",
                  LEFT, TOP, plotWidth, plotHeight, LEFT + plotWidth / 2, HEIGHT - 16, TOP + plotHeight / 2);
    svg += item;
    double legendY = TOP + 10;
    for (const SRule& rule : RULES) {
        std::string points;
        for (const SRow& row : rows) {
            if (row.rule != &rule) continue;
            std::snprintf(item, sizeof item, "%.1f,%.1f ", X(row.side), Y(row.steps));
            points += item;
        }
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(rule.colour) + "\" stroke-width=\"2\" points=\"" +
               points + "\"/>\n";
        for (const SRow& row : rows) {
            if (row.rule != &rule) continue;
            const bool capped = row.converged < row.runs;
            std::snprintf(item, sizeof item, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\" stroke=\"%s\"/>\n",
                          X(row.side), Y(row.steps), capped ? "white" : rule.colour, rule.colour);
            svg += item;
        }
        std::snprintf(item, sizeof item,
                      "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n"
                      "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n",
                      LEFT + plotWidth + 12, legendY, LEFT + plotWidth + 32, legendY, rule.colour,
                      LEFT + plotWidth + 38, legendY + 4,
                      rule.rule == ERule::Random ? "random (rounds)" : "window (attempts)");
        svg += item;
        legendY += 20;
    }
    svg += "</svg>\n";
    return svg;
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
    ok = WriteFile(base + ".svg", Plot(rows)) && ok;
    if (!ok) {
        std::fprintf(stderr, "halvarine_scaling: cannot write %s.md, .csv or .svg\n", base.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s.md, %s.csv and %s.svg\n", base.c_str(), base.c_str(), base.c_str());
    return 0;
}
