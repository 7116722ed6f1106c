// The extension module halvarine._halvarine: one world of the engine, run as
// the lab runs it (started at a second, or at a date read as --at is), its
// grid as a NumPy view, its tables and pictures made by the lab's own writers;
// and the lab's ensemble and sweep on its threads. The package halvarine
// (python/halvarine) passes the keywords' values as they are, and turns the
// tables into DataFrames. Each keyword is a row of the table of model options
// (run/model_options.h): its value is checked by the kind of value the row
// takes, then by the lab's own reading (MakeParams), so a bad one reads as
// the lab's message.
#include <CLI/CLI.hpp>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/metrics.h"
#include "lab/ensemble/ensemble.h"
#include "lab/ensemble/ensemble_command.h"
#include "lab/sweep/sweep_command.h"
#include "lab/sweep/sweep_plan.h"
#include "lab/sweep/sweep_run.h"
#include "engine/world.h"
#include "output/csv_writer.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "parallel/parallel.h"
#include "command/command_line.h"
#include "run/interrupt.h"
#include "run/lab_error.h"
#include "run/model_options.h"
#include "run/number_text.h"
#include "run/report_columns.h"
#include "run/run.h"
#include "run/run_record.h"
#include "run/start_time.h"
#include "run/threshold_change.h"

namespace py = pybind11;

namespace {

// What a writer puts in a FILE, as a string: the lab's writers write to
// streams, and this one is in memory.
class CMemoryFile {
public:
    CMemoryFile() : file_(open_memstream(&data_, &size_)) {
        if (file_ == nullptr) throw std::runtime_error("cannot open a stream in memory");
    }
    ~CMemoryFile() {
        if (file_ != nullptr) std::fclose(file_);
        std::free(data_);
    }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    FILE* Stream() { return file_; }
    std::string Text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    FILE* file_;
};

std::string StatisticsLine(const SStatistics& s) {
    char line[128];
    const int n = std::snprintf(line, sizeof line, STATISTICS_LINE_FORMAT, s.LikenessPercent(), s.UnhappyPercent());
    std::string text(line, static_cast<std::size_t>(n > 0 ? n : 0));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

using OptionTexts = std::map<std::string, std::string>;

// Steps between two looks for Ctrl-C while a world steps.
constexpr std::int64_t STEPS_BETWEEN_SIGNAL_CHECKS = 1 << 16;

// The row whose Python keyword is key; a TypeError, as an unknown keyword of a
// Python function is, when none is (the flags are keywords of their own).
const SModelOption& RowOf(const std::string& key) {
    for (const SModelOption& option : ModelOptions())
        if (key == option.keyword && option.text != nullptr) return option;
    throw py::type_error("unexpected model option '" + key + "'");
}

bool IsWhole(py::handle value) {
    static const py::object integral = py::module_::import("numbers").attr("Integral");
    return !py::isinstance<py::bool_>(value) && py::isinstance(value, integral);
}

bool IsNumber(py::handle value) {
    static const py::object real = py::module_::import("numbers").attr("Real");
    return !py::isinstance<py::bool_>(value) && py::isinstance(value, real);
}

std::string TypeName(py::handle value) { return py::str(py::type::of(value).attr("__name__")).cast<std::string>(); }

std::string WholeText(const std::string& key, py::handle value) {
    if (!IsWhole(value)) throw py::type_error(key + ": expected a whole number, not " + TypeName(value));
    return py::str(py::int_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
}

// As Python writes the number: a whole one as it is, any other as the float
// it is (repr, the shortest text that reads back the same).
std::string NumberText(const std::string& key, py::handle value) {
    if (IsWhole(value)) return WholeText(key, value);
    if (!IsNumber(value)) throw py::type_error(key + ": expected a number, not " + TypeName(value));
    return py::repr(py::float_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
}

// One value of a keyword as its option's text, by the kind of value its row
// takes: a number, a whole number, a name, width and height, one value per
// kind (joined by joiner: the lab's comma, or a sweep's slash, whose commas
// part a list). A string is the lab's own text and passes as it is.
std::string TypedText(const SModelOption& row, py::handle value, const std::string& joiner) {
    const std::string key = row.keyword;
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    const bool several = py::isinstance<py::tuple>(value) || py::isinstance<py::list>(value);
    switch (row.value) {
        case EModelValue::Size: {
            if (!several) return WholeText(key, value);
            const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
            if (pair.size() != 2) throw py::type_error(key + ": expected one value or two, not " + std::to_string(pair.size()));
            const auto one = [&](py::handle v) { return py::isinstance<py::str>(v) ? v.cast<std::string>() : WholeText(key, v); };
            return one(pair[0]) + "x" + one(pair[1]);
        }
        case EModelValue::PerKind:
        case EModelValue::Threshold: {
            if (!several) return NumberText(key, value);
            const py::sequence values = py::reinterpret_borrow<py::sequence>(value);
            if (values.size() < 1 || values.size() > static_cast<std::size_t>(MAX_KINDS))
                throw py::type_error(key + ": expected one value or one per kind (at most " + std::to_string(MAX_KINDS) +
                                     "), not " + std::to_string(values.size()));
            std::string text;
            for (std::size_t i = 0; i < values.size(); ++i) {
                const py::object v = values[i];
                text += (i == 0 ? "" : joiner) + (py::isinstance<py::str>(v) ? v.cast<std::string>() : NumberText(key, v));
            }
            return text;
        }
        case EModelValue::Number: return NumberText(key, value);
        case EModelValue::Whole: return WholeText(key, value);
        case EModelValue::Name:
        case EModelValue::Flag: break;
    }
    throw py::type_error(key + ": expected a string, not " + TypeName(value));
}

// Keywords and their values as the lab's option texts; None is left out. A
// sweep's keyword may also hold a list of values, or a range (hv.range), where
// its row is swept.
OptionTexts TextsFrom(const py::dict& options, bool sweep) {
    OptionTexts texts;
    for (const auto& [name, value] : options) {
        if (value.is_none()) continue;
        const SModelOption& row = RowOf(py::str(name).cast<std::string>());
        const std::string key = row.keyword;
        const bool swept = sweep && row.sweepAxis >= 0;
        if (swept && py::isinstance<py::tuple>(value) && py::hasattr(value, "_fields") && py::hasattr(value, "step")) {
            texts[key] = NumberText(key, value.attr("start")) + ":" + NumberText(key, value.attr("stop")) + ":" +
                         NumberText(key, value.attr("step"));
        } else if (swept && py::isinstance<py::list>(value)) {
            const py::list list = py::reinterpret_borrow<py::list>(value);
            if (list.empty()) throw py::value_error(key + ": an empty list");
            std::string text;
            for (std::size_t i = 0; i < list.size(); ++i) text += (i == 0 ? "" : ",") + TypedText(row, list[i], "/");
            texts[key] = text;
        } else {
            texts[key] = TypedText(row, value, sweep ? "/" : ",");
        }
    }
    return texts;
}

// The model options as the lab reads them: keys are Python's keywords, values
// the options' texts.
SModelOptionText ModelText(const OptionTexts& texts, bool wrap) {
    SModelOptionText text;
    text.wrap = wrap;
    for (const auto& [key, value] : texts) text.*RowOf(key).text = value;
    return text;
}

SWorldParams ParamsFrom(const OptionTexts& texts, bool wrap) { return MakeParams(ModelText(texts, wrap)); }

// A seed as Python's whole number, of any size.
Seed SeedFrom(const py::int_& seed) {
    const std::string text = py::str(static_cast<const py::object&>(seed)).cast<std::string>();
    const std::optional<Seed> second = ParseStartSecond(text);
    if (!second) throw CLabError(EXIT_USAGE, "--seed: " + text + " is not in 0 to " + std::to_string(LAST_SEED));
    return *second;
}

// A start second named by its UTC date, read as the lab reads --at: the same
// check and, for a bad date, the lab's own line.
std::int64_t SecondAt(const std::string& date) {
    CLI::App command;
    std::string at;
    std::int64_t second = -1;
    AddStartOptions(command, at, second, "");
    // As typed after the command: --at, then the date (CLI11 takes a list of
    // arguments last first).
    std::vector<std::string> args{date, "--at"};
    try {
        command.parse(args);
    } catch (const CLI::ParseError& e) {
        throw CLabError(EXIT_USAGE, ParseProblem(command, e));
    }
    RefuseMissingValues(command);
    return static_cast<std::int64_t>(ParseUtcDate(at).value());
}

// The replay's record, which also looks for Ctrl-C now and then (the GIL is
// released while it runs) and stops the run between frames when it comes.
class CInterruptibleRecord : public CRunRecord {
public:
    using CRunRecord::CRunRecord;

    bool OnPass(std::int64_t frame, const CWorld& world, bool last) override {
        if (!CRunRecord::OnPass(frame, world, last)) return false;
        if (frame % STEPS_BETWEEN_SIGNAL_CHECKS != 0) return true;
        py::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() == 0) return true;
        error = std::make_unique<py::error_already_set>();
        return false;
    }

    std::unique_ptr<py::error_already_set> error;  // what stopped the run
};

// A seeded world, the options that made it and the threshold changes made on
// it, so that a pickle can make it again step by step.
class CPyWorld {
public:
    CPyWorld(const py::int_& seed, const OptionTexts& texts, bool wrap)
        : seed_(SeedFrom(seed)), texts_(texts), wrap_(wrap), world_(ParamsFrom(texts, wrap)) {
        world_.Seed(seed_);
    }

    // The world again from its seed: the same changes at the same steps, then
    // as many steps. Every step draws from the world's own generator, so the
    // result is the world that was pickled, draw for draw.
    static CPyWorld Restore(const py::int_& seed, const OptionTexts& texts, bool wrap,
                            const std::vector<SThresholdChange>& changes, std::int64_t steps) {
        CPyWorld w(seed, texts, wrap);
        w.changes_ = changes;
        {
            py::gil_scoped_release release;
            while (true) {
                ApplyThresholdChanges(changes, w.world_);
                if (w.world_.Steps() >= steps || w.world_.Converged()) break;
                w.world_.Step();
            }
        }
        if (w.world_.Steps() != steps) throw py::value_error("the state does not describe a run of this world");
        return w;
    }

    CWorld& World() { return world_; }
    const CWorld& World() const { return world_; }
    Seed SeedValue() const { return seed_; }
    const OptionTexts& Texts() const { return texts_; }
    bool Wrap() const { return wrap_; }
    const std::vector<SThresholdChange>& Changes() const { return changes_; }

    std::string Line() const {
        Idle();
        return StatisticsLine(world_.Statistics());
    }

    // Up to n steps, fewer when nobody is left unhappy; the moves they made.
    std::int64_t Step(std::int64_t n) {
        if (n < 0) throw py::value_error("step: " + std::to_string(n) + " is not a number of steps");
        Busy busy(*this);
        std::int64_t moves = 0;
        std::int64_t i = 0;
        while (i < n && !world_.Converged()) {
            // Ctrl-C between batches of steps: the world stays whole, stopped
            // after a step, and KeyboardInterrupt is raised.
            if (i > 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
            const std::int64_t until = std::min(n, i + STEPS_BETWEEN_SIGNAL_CHECKS);
            py::gil_scoped_release release;
            for (; i < until && !world_.Converged(); ++i) moves += world_.Step();
        }
        return moves;
    }

    // As the viewer's change: new thresholds from the next step on.
    void SetThreshold(const std::string& text) {
        Idle();
        SModelOptionText option;
        option.threshold = text;
        const int kinds = world_.Params().kinds;
        option.kinds = std::to_string(kinds);
        const SWorldParams p = MakeParams(option);
        SThresholdChange change;
        change.from = world_.Steps() + 1;
        change.given = kinds;
        for (int k = 0; k < kinds; ++k) change.threshold[k] = p.threshold[k];
        CheckThresholdChanges({change}, world_.Params());
        changes_.push_back(change);
        for (int k = 0; k < kinds; ++k) world_.SetThreshold(k, change.threshold[k]);
    }

    // Frames from the world as it stands, as replay runs them from its seed:
    // the CSV's text, the statistics lines' text and whether it converged.
    py::tuple Run(std::int64_t maxFrames, std::int64_t every, bool metrics) {
        if (maxFrames < 1 || maxFrames > MOST_FRAMES)
            throw py::value_error("--max-steps: " + std::to_string(maxFrames) + " is not in 1 to " +
                                  std::to_string(MOST_FRAMES));
        if (every < 1 || every > MOST_FRAMES)
            throw py::value_error("--every: " + std::to_string(every) + " is not in 1 to " +
                                  std::to_string(MOST_FRAMES));
        Busy busy(*this);
        CInterruptibleRecord record(every, metrics);
        SRunOutcome outcome;
        CMemoryFile csv;
        CMemoryFile lines;
        {
            py::gil_scoped_release release;
            outcome = RunFrames(world_, maxFrames, &record);
            if (record.error == nullptr) {
                WriteRunCsv(csv.Stream(), record);
                for (const SFrameRecord& frame : record.frames) PrintLine(lines.Stream(), frame.pass);
            }
        }
        if (record.error != nullptr) throw std::move(*record.error);
        return py::make_tuple(csv.Text(), lines.Text(), outcome.converged, outcome.frames);
    }

    // The world's picture as replay --png draws it, as PNG bytes.
    py::bytes Png(int pitch) {
        Idle();
        const int cols = world_.Width();
        const int rows = world_.Height();
        if (pitch == 0) pitch = DefaultCellPitch(cols, rows);
        if (pitch < 1 || static_cast<std::int64_t>(pitch) * std::max(cols, rows) > MAX_PICTURE_SIDE)
            throw py::value_error("--cell: " + std::to_string(pitch) + " pixels a cell make no picture of at most " +
                                  std::to_string(MAX_PICTURE_SIDE) + " pixels a side");
        CMemoryFile png;
        if (DrawsHistory(world_.Params())) {
            // A line's picture is its history: the run again from its seed,
            // as the world was made, a row taken at every step.
            CLineHistory history(cols, 1, HistoryRowsAt(pitch));
            CWorld again(world_.Params());
            again.Seed(seed_);
            while (true) {
                ApplyThresholdChanges(changes_, again);
                history.Take(again);
                if (again.Steps() >= world_.Steps()) break;
                again.Step();
            }
            CPicture picture(cols, history.Rows(), pitch);
            picture.DrawHistory(history);
            WritePng(png.Stream(), picture.Pixels(), picture.Width(), picture.Height());
            return py::bytes(png.Text());
        }
        CPicture picture(cols, rows, pitch, CellShapeOf(world_.Params()));
        picture.Draw(world_);
        WritePng(png.Stream(), picture.Pixels(), picture.Width(), picture.Height());
        return py::bytes(png.Text());
    }

    void Idle() const {
        if (busy_) throw py::value_error("the world is busy stepping in another thread");
    }

private:
    // Marks the world as stepping while the GIL is released, so that another
    // thread's call on it is refused instead of racing it.
    struct Busy {
        explicit Busy(CPyWorld& w) : w_(w) {
            w.Idle();
            w.busy_ = true;
        }
        ~Busy() { w_.busy_ = false; }
        CPyWorld& w_;
    };

    Seed seed_;
    OptionTexts texts_;
    bool wrap_;
    CWorld world_;
    std::vector<SThresholdChange> changes_;
    bool busy_ = false;
};

// The kinds as a read-only view of the cells: no copy, kept alive by the world.
py::array Grid(py::object self) {
    const CPyWorld& w = self.cast<const CPyWorld&>();
    const CWorld& world = w.World();
    const auto* base = reinterpret_cast<const std::uint8_t*>(world.Cells().data()) + offsetof(SCell, kind);
    const auto rowBytes = static_cast<py::ssize_t>(sizeof(SCell)) * world.Width();
    py::array view(py::dtype::of<std::uint8_t>(), {world.Height(), world.Width()},
                   {rowBytes, static_cast<py::ssize_t>(sizeof(SCell))}, base, self);
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

// A value of every cell, as an array of rows.
template <typename T, typename Of>
py::array_t<T> EveryCell(const CPyWorld& w, Of of) {
    w.Idle();
    const CWorld& world = w.World();
    py::array_t<T> values({world.Height(), world.Width()});
    auto v = values.template mutable_unchecked<2>();
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x) v(y, x) = of(world, x, y);
    return values;
}

py::array_t<bool> UnhappyMask(const CPyWorld& w) {
    return EveryCell<bool>(w, [](const CWorld& world, int x, int y) {
        const SCell& c = world.At(x, y);
        return c.kind != 0 && c.content == 0;
    });
}

py::array_t<double> Likeness(const CPyWorld& w) {
    return EveryCell<double>(w, [](const CWorld& world, int x, int y) { return world.LikenessAt(x, y); });
}

// The threshold each agent is judged by: its own under drawn thresholds, its
// kind's otherwise; 0 on an empty cell.
py::array_t<double> OwnThresholds(const CPyWorld& w) {
    return EveryCell<double>(w, [](const CWorld& world, int x, int y) { return world.ThresholdAt(x, y); });
}

// Named and ordered as the table of report columns' metrics; a figure that
// does not apply to the world's space is None.
py::dict Metrics(const CPyWorld& w) {
    w.Idle();
    SFigures figures;
    static_cast<SMetrics&>(figures) = ComputeMetrics(w.World());
    py::dict d;
    for (const EColumn c : MetricColumns()) {
        const SColumn& column = Column(c);
        if (column.format == EColumnFormat::Whole)
            d[column.name] = figures.*column.whole;
        else if (Applies(column, figures))
            d[column.name] = figures.*column.real;
        else
            d[column.name] = py::none();
    }
    return d;
}

const char* FormatName(EColumnFormat format) {
    switch (format) {
        case EColumnFormat::Whole: return "whole";
        case EColumnFormat::Shortest: return "shortest";
        case EColumnFormat::SixDecimals: return "six_decimals";
        case EColumnFormat::UtcDate: return "utc_date";
    }
    return "";
}

// The table of report columns: (name, group, format, description) a row, in
// the table's order.
py::list ReportColumnTable() {
    py::list rows;
    for (const SColumn& c : ReportColumns())
        rows.append(py::make_tuple(c.name, c.group == EColumnGroup::Metric ? "metric" : "statistics",
                                   FormatName(c.format), c.description));
    return rows;
}

// The columns of one report, in order: "replay" and "ensemble" (with or
// without metrics), "sweep" (a row of its CSV) or "metrics" (World.metrics).
std::vector<std::string> ReportLayout(const std::string& report, bool metrics) {
    std::vector<EColumn> layout;
    if (report == "replay")
        layout = ReplayColumns(metrics);
    else if (report == "ensemble")
        layout = EnsembleColumns(metrics);
    else if (report == "metrics")
        layout = MetricColumns();
    else if (report == "sweep")
        return SplitText(SWEEP_CSV_HEADER, ',');
    else
        throw py::value_error("report: replay, ensemble, sweep or metrics, not " + report);
    return SplitText(ColumnNames(layout), ',');
}

py::tuple State(const CPyWorld& w) {
    w.Idle();
    py::list changes;
    const int kinds = w.World().Params().kinds;
    for (const SThresholdChange& c : w.Changes()) {
        py::list change;
        change.append(c.from);
        for (int k = 0; k < kinds; ++k) change.append(c.threshold[k]);
        changes.append(py::tuple(change));
    }
    return py::make_tuple(static_cast<std::int64_t>(w.SeedValue()), w.Texts(), w.Wrap(), changes, w.World().Steps());
}

CPyWorld FromState(const py::int_& seed, const OptionTexts& texts, bool wrap, const std::vector<py::tuple>& changeList,
                   std::int64_t steps) {
    std::vector<SThresholdChange> changes;
    for (const py::tuple& t : changeList) {
        SThresholdChange c;
        c.from = t[0].cast<std::int64_t>();
        c.given = static_cast<int>(t.size()) - 1;
        for (int k = 0; k < c.given && k < MAX_KINDS; ++k) c.threshold[k] = t[static_cast<std::size_t>(k + 1)].cast<double>();
        changes.push_back(c);
    }
    return CPyWorld::Restore(seed, texts, wrap, changes, steps);
}

void CheckRange(const char* option, std::int64_t value, std::int64_t least, std::int64_t most) {
    if (value < least || value > most)
        throw CLabError(EXIT_USAGE, std::string(option) + ": " + std::to_string(value) + " is not in " +
                                        std::to_string(least) + " to " + std::to_string(most));
}

// Calls progress(done) with the GIL held, and turns Ctrl-C seen by Python's
// handler into the lab's interrupt note, so the loop stops between runs. An
// exception of the callable stops the loop the same way and is raised once it
// has ended: nothing is thrown through the lab's loop.
class CPythonProgress {
public:
    explicit CPythonProgress(py::object progress) : progress_(std::move(progress)) {}

    void Update(std::int64_t done) {
        py::gil_scoped_acquire acquire;
        if (error_ != nullptr) return;
        try {
            if (!progress_.is_none()) progress_(done);
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        } catch (py::error_already_set& e) {
            error_ = std::make_unique<py::error_already_set>(std::move(e));
            RequestInterrupt();
        }
    }
    // After the loop, with the GIL: true when Ctrl-C stopped it; raises the
    // callable's own exception.
    bool Interrupted() {
        if (error_ == nullptr) return false;
        if (error_->matches(PyExc_KeyboardInterrupt)) return true;
        throw std::move(*error_);
    }

private:
    py::object progress_;
    std::unique_ptr<py::error_already_set> error_;
};

// halvarine-lab ensemble on this process's threads: the CSV's text, whether
// Ctrl-C stopped it (the text then holds the runs finished), and the seconds.
py::tuple Ensemble(const std::string& from, std::int64_t count, std::int64_t jobs, std::int64_t maxFrames,
                   bool metrics, const py::dict& options, bool wrap, py::object progress) {
    const OptionTexts texts = TextsFrom(options, false);
    CheckRange("--count", count, 1, MOST_FRAMES);
    CheckRange("--jobs", jobs, 1, MOST_JOBS);
    CheckRange("--max-steps", maxFrames, 1, MOST_FRAMES);
    SEnsembleCommandLine line;
    line.from = from;
    line.count = static_cast<int>(count);
    line.jobs = static_cast<int>(jobs);
    line.maxFrames = static_cast<int>(maxFrames);
    line.metrics = metrics;
    line.model = ModelText(texts, wrap);
    const SEnsembleOptions plan = PlanEnsemble(line);

    CPythonProgress watcher(std::move(progress));
    SEnsembleResult result;
    {
        py::gil_scoped_release release;
        ClearInterrupt();
        try {
            result = RunEnsemble(plan, [&](int done) { watcher.Update(done); });
        } catch (...) {
            ClearInterrupt();
            throw;
        }
        ClearInterrupt();
    }
    const bool interrupted = watcher.Interrupted();
    CMemoryFile csv;
    WriteEnsembleCsv(csv.Stream(), result.runs, metrics);
    return py::make_tuple(csv.Text(), interrupted || result.interrupted, result.seconds);
}

SSweepPlan SweepPlan(const OptionTexts& texts, bool wrap, std::int64_t runs, std::int64_t seed, std::int64_t maxSteps,
                     bool yes) {
    CheckRange("--runs", runs, 1, MOST_FRAMES);
    CheckRange("--max-steps", maxSteps, 1, MOST_FRAMES);
    SSweepText text;
    text.model = ModelText(texts, wrap);
    text.runs = static_cast<int>(runs);
    text.seed = seed;
    text.maxSteps = maxSteps;
    text.yes = yes;
    return MakePlan(text);
}

// halvarine-lab sweep on this process's threads: its CSV's text (the rows
// finished, in run order, when Ctrl-C stopped it), whether it was stopped and
// the seconds. The option texts may hold the lab's lists and ranges.
py::tuple Sweep(const OptionTexts& texts, bool wrap, std::int64_t runs, std::int64_t seed, std::int64_t maxSteps,
                std::int64_t jobs, bool yes, py::object progress) {
    const SSweepPlan plan = SweepPlan(texts, wrap, runs, seed, maxSteps, yes);
    CheckRange("--jobs", jobs, 1, MOST_JOBS);

    SParallelPlan parallel;
    parallel.count = plan.RunCount();
    parallel.jobs = static_cast<int>(jobs);
    CPythonProgress watcher(std::move(progress));
    CMemoryFile csv;
    std::fprintf(csv.Stream(), "%s\n", SWEEP_CSV_HEADER);
    SParallelResults<SRunFigures> outcome;
    {
        py::gil_scoped_release release;
        const auto deliver = [&](std::int64_t run, const SRunFigures& f) {
            const SSweepRow row{run, plan.PointOf(run), plan.ReplicateOf(run), plan.SeedOf(run), plan.maxSteps,
                                plan.points[static_cast<std::size_t>(plan.PointOf(run))], f};
            std::fprintf(csv.Stream(), "%s\n", FormatSweepRow(row).c_str());
        };
        ClearInterrupt();
        try {
            outcome = RunSweepPlan(plan, parallel, false, deliver, [&](std::int64_t done) { watcher.Update(done); });
        } catch (...) {
            ClearInterrupt();
            throw;
        }
        ClearInterrupt();
    }
    const bool interrupted = watcher.Interrupted();
    return py::make_tuple(csv.Text(), interrupted || outcome.interrupted, outcome.seconds);
}

}  // namespace

PYBIND11_MODULE(_halvarine, m) {
    m.doc() = "The Halvarine engine and run layer";
    m.attr("__version__") = HALVARINE_VERSION;
    // Every lab error is a bad value here: the lab's own words.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const CWriteError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const CLabError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });

    py::class_<CPyWorld>(m, "CoreWorld")
        .def(py::init([](const py::int_& seed, const py::dict& options, bool wrap) {
                 return CPyWorld(seed, TextsFrom(options, false), wrap);
             }),
             py::arg("seed"), py::arg("options"), py::arg("wrap"))
        .def("statistics_line", &CPyWorld::Line)
        .def("step", &CPyWorld::Step, py::arg("n") = 1)
        .def_property_readonly("converged", [](const CPyWorld& w) { return w.World().Converged(); })
        .def_property_readonly("frozen", [](const CPyWorld& w) { return w.World().Frozen(); })
        .def_property_readonly("steps", [](const CPyWorld& w) { return w.World().Steps(); })
        .def_property_readonly("moves", [](const CPyWorld& w) { return w.World().Moves(); })
        .def_property_readonly("width", [](const CPyWorld& w) { return w.World().Width(); })
        .def_property_readonly("height", [](const CPyWorld& w) { return w.World().Height(); })
        .def_property_readonly("seed", [](const CPyWorld& w) { return static_cast<std::int64_t>(w.SeedValue()); })
        .def_property_readonly("thresholds",
                               [](const CPyWorld& w) {
                                   const SWorldParams& p = w.World().Params();
                                   py::list t;
                                   for (int k = 0; k < p.kinds; ++k) t.append(p.threshold[k]);
                                   return py::tuple(t);
                               })
        .def_property_readonly("options", [](const CPyWorld& w) { return DescribeParams(w.World().Params()); })
        .def_property_readonly("grid", &Grid)
        .def("unhappy_mask", &UnhappyMask)
        .def("likeness", &Likeness)
        .def("own_thresholds", &OwnThresholds)
        .def("metrics", &Metrics)
        .def(
            "set_threshold",
            [](CPyWorld& w, py::handle threshold) {
                w.SetThreshold(TypedText(*FindModelOption("threshold"), threshold, ","));
            },
            py::arg("threshold"))
        .def("run", &CPyWorld::Run, py::arg("max_frames"), py::arg("every"), py::arg("metrics"))
        .def("png", &CPyWorld::Png, py::arg("pitch") = 0)
        .def("copy",
             [](const CPyWorld& w) {
                 w.Idle();
                 return CPyWorld(w);
             })
        .def("state", &State);
    m.def("ensemble", &Ensemble, py::arg("start"), py::arg("count"), py::arg("jobs"), py::arg("max_frames"),
          py::arg("metrics"), py::arg("options"), py::arg("wrap"), py::arg("progress"));
    m.def(
        "sweep",
        [](const py::dict& options, bool wrap, std::int64_t runs, std::int64_t seed, std::int64_t maxSteps,
           std::int64_t jobs, bool yes, py::object progress) {
            return Sweep(TextsFrom(options, true), wrap, runs, seed, maxSteps, jobs, yes, std::move(progress));
        },
        py::arg("options"), py::arg("wrap"), py::arg("runs"), py::arg("seed"),
          py::arg("max_steps"), py::arg("jobs"), py::arg("yes"), py::arg("progress"));
    m.def(
        "sweep_runs",
        [](const py::dict& options, bool wrap, std::int64_t runs, std::int64_t seed, std::int64_t maxSteps, bool yes) {
            return SweepPlan(TextsFrom(options, true), wrap, runs, seed, maxSteps, yes).RunCount();
        },
        py::arg("options"), py::arg("wrap"), py::arg("runs"), py::arg("seed"), py::arg("max_steps"), py::arg("yes"));
    m.def("report_columns", &ReportColumnTable);
    m.def("report_layout", &ReportLayout, py::arg("report"), py::arg("metrics"));
    m.attr("default_jobs") = DefaultWorkerThreads();
    m.attr("max_kinds") = MAX_KINDS;
    // The table of model options as Python sees it: each row's keyword, the
    // lab's name, and whether a sweep may give it a list.
    py::list rows;
    for (const SModelOption& option : ModelOptions())
        rows.append(py::make_tuple(option.keyword, option.name, option.sweepAxis >= 0));
    m.attr("model_options") = py::tuple(rows);
    m.def("second_at", &SecondAt, py::arg("date"));
    m.def("from_state", &FromState, py::arg("seed"), py::arg("options"), py::arg("wrap"), py::arg("changes"),
          py::arg("steps"));
}
