// The functions the page's worker calls (worker.js): one run at a time, text
// in as C strings, text out as JSON or bytes in the module's memory. Each
// returned pointer stays valid until the next call.
#include <emscripten/emscripten.h>
#include <emscripten/heap.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output/json_text.h"
#include "run/model_options.h"
#include "run/number_text.h"
#include "run/start_time.h"
#include "viewer/core/keymap.h"
#include "viewer/core/pace.h"
#include "web/web_run.h"

// Tells the worker how far seeding has come (worker.js, onSeeding), while the
// worker is busy in hv_open or a restart.
EM_JS(void, hv_seeding, (double share, int width, int height), {
    if (Module['onSeeding']) Module['onSeeding'](share, width, height);
});

namespace {

std::unique_ptr<CWebRun> run;
std::string text;                 // the last text returned
std::vector<std::uint8_t> bytes;  // the last bytes returned
CStepClock pace;
int imageWidth = 0;               // the last picture's size
int imageHeight = 0;
std::size_t imageBytes = 0;
bool clockRunning = false;
double clockSpeed = -1.0;

// What the module's code, its stack, its texts and the page's pictures (the
// grid and the chart at the screen's pixels) may take beside a run.
constexpr std::uint64_t PAGE_RESERVE_BYTES = std::uint64_t{96} << 20;

// The bytes a run may take: the most the module's memory may grow to, less
// the page's own.
std::uint64_t RunMemoryLimit() {
    const std::uint64_t most = emscripten_get_heap_max();
    return most > 2 * PAGE_RESERVE_BYTES ? most - PAGE_RESERVE_BYTES : most / 2;
}

std::string Json(const std::string& value) { return JsonString(value); }

std::string Json(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i > 0 ? "," : "") + Json(values[i]);
    return out + "]";
}

std::string Number(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%.17g", value);
    return out;
}

// "name=value" lines, split at the first '='.
std::vector<std::pair<std::string, std::string>> Lines(const char* query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string all = query;
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(at, end - at);
        if (!line.empty()) {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos)
                pairs.emplace_back(line, "");
            else
                pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        }
        at = end + 1;
    }
    return pairs;
}

const char* Out(std::string value) {
    text = std::move(value);
    return text.c_str();
}

const char* StateName(EState state) {
    switch (state) {
        case EState::Running: return "running";
        case EState::Paused: return "paused";
        case EState::Converged: return "converged";
    }
    return "";
}

}  // namespace

extern "C" {

// Opens the run the address names; the problems with its parameters, as JSON.
EMSCRIPTEN_KEEPALIVE const char* hv_open(const char* query) {
    // The last run's memory is free before the next is weighed and made.
    run.reset();
    SWebOptions options =
        ParseWebOptions(Lines(query), static_cast<std::uint32_t>(std::time(nullptr)), RunMemoryLimit());
    const int width = options.view.params.width;
    const int height = options.view.params.height;
    options.view.seedProgress = [width, height](double share) { hv_seeding(share, width, height); };
    run = std::make_unique<CWebRun>(options);
    clockRunning = false;
    return Out(Json(options.problems));
}

// Steps due by now (seconds), or as many as fit in budget milliseconds at
// full speed; the steps taken.
EMSCRIPTEN_KEEPALIVE double hv_tick(double now, double budget) {
    CSession& session = run->Session();
    if (!session.WantsSteps()) {
        clockRunning = false;
        return 0;
    }
    const CSpeed& speed = session.Speed();
    const double stepsPerSecond = speed.Unlimited() ? 0.0 : speed.StepsPerSecond();
    if (!clockRunning || stepsPerSecond != clockSpeed) {
        pace.Restart(now);
        clockRunning = true;
        clockSpeed = stepsPerSecond;
    }
    const double start = emscripten_get_now();
    std::int64_t taken = 0;
    std::int64_t batch = 1;
    for (;;) {
        std::int64_t want = batch;
        if (!speed.Unlimited()) {
            pace.ForgiveBacklog(now, stepsPerSecond, 0.25);
            want = std::min(batch, pace.Due(now, stepsPerSecond));
            if (want <= 0) break;
        }
        const std::int64_t made = run->Run(want);
        pace.Took(made);
        taken += made;
        if (made < want || emscripten_get_now() - start >= budget) break;
        batch = std::min<std::int64_t>(batch * 2, 4096);
    }
    return static_cast<double>(taken);
}

// When the next step is due (seconds, the clock of hv_tick); 0 at full speed.
EMSCRIPTEN_KEEPALIVE double hv_next_due() {
    const CSpeed& speed = run->Session().Speed();
    if (speed.Unlimited() || !clockRunning) return 0.0;
    return pace.NextDue(speed.StepsPerSecond());
}

EMSCRIPTEN_KEEPALIVE void hv_act(int action) { run->Session().Act(static_cast<EAction>(action)); }

// A key as the viewer's key map reads it (key: EKey; character: the
// unshifted character for EKey::Character). Acts on it unless it is Save or
// Quit, which are the page's; returns the action.
EMSCRIPTEN_KEEPALIVE int hv_key(int key, int character, int shift, int repeat) {
    SEvent event;
    event.kind = EEventKind::Key;
    event.key = static_cast<EKey>(key);
    event.character = static_cast<char>(character);
    event.shift = shift != 0;
    event.repeat = repeat != 0;
    const EAction action = ActionFor(event);
    if (action != EAction::Save && action != EAction::Quit) run->Session().Act(action);
    return static_cast<int>(action);
}

EMSCRIPTEN_KEEPALIVE void hv_set_threshold(double threshold) { run->SetThreshold(threshold); }

// A start second typed as a number or a UTC date; -1 when it is neither.
EMSCRIPTEN_KEEPALIVE double hv_parse_seed(const char* value) {
    const std::optional<Seed> seed = ParseStartSecond(value);
    return seed ? static_cast<double>(*seed) : -1.0;
}

EMSCRIPTEN_KEEPALIVE int hv_wants_steps() { return run->Session().WantsSteps() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE double hv_version() { return static_cast<double>(run->Session().Version()); }

// The grid and the chart at width x height device pixels: RGBA bytes
// (hv_image_bytes() of them) of the size hv_image_size() gives.
namespace {
const std::uint8_t* Image(const SRgbaImage& image) {
    imageWidth = image.width;
    imageHeight = image.height;
    imageBytes = image.size;
    return image.bytes;
}
}  // namespace
EMSCRIPTEN_KEEPALIVE const std::uint8_t* hv_grid(int width, int height) { return Image(run->PaintGrid(width, height)); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* hv_chart(int width, int height) { return Image(run->PaintChart(width, height)); }
EMSCRIPTEN_KEEPALIVE double hv_image_bytes() { return static_cast<double>(imageBytes); }
EMSCRIPTEN_KEEPALIVE const char* hv_image_size() {
    return Out("{\"width\":" + std::to_string(imageWidth) + ",\"height\":" + std::to_string(imageHeight) + "}");
}
EMSCRIPTEN_KEEPALIVE double hv_bytes_size() { return static_cast<double>(bytes.size()); }

// The cell under device pixel (x, y) of the last grid: the viewer's two lines.
EMSCRIPTEN_KEEPALIVE const char* hv_cell(int x, int y) { return Out(Json(run->CellLines(x, y))); }

// The model's options for the page's form, one object a row of the table
// (run/model_options.h), in its order: the name (the address's parameter), the
// help, the window's value, the choices of a name, and the control's label,
// bounds, step and hint.
EMSCRIPTEN_KEEPALIVE const char* hv_options() {
    std::string json = "[";
    for (const SModelOption& option : ModelOptions()) {
        std::vector<std::string> choices;
        for (const std::string& choice : SplitText(option.choices, ','))
            if (!choice.empty()) choices.push_back(choice);
        const SModelControl& c = option.control;
        json += std::string(json.size() > 1 ? "," : "") + "{\"name\":" + Json(option.name) +
                ",\"help\":" + Json(option.help) + ",\"window\":" + Json(option.window) +
                ",\"flag\":" + (option.flag != nullptr ? "true" : "false") + ",\"choices\":" + Json(choices) +
                ",\"label\":" + Json(c.label) + ",\"least\":" + ShortestNumber(c.least) + ",\"most\":" + ShortestNumber(c.most) +
                ",\"step\":" + ShortestNumber(c.step) + ",\"hint\":" + Json(c.hint) + "}";
    }
    return Out(json + "]");
}

// Everything the page shows in text, as JSON.
EMSCRIPTEN_KEEPALIVE const char* hv_info() {
    CSession& session = run->Session();
    const CTimeline& timeline = session.Timeline();
    const SWorldParams& now = timeline.World().Params();
    const CSpeed& speed = session.Speed();
    std::string json = "{";
    json += "\"step\":" + std::to_string(timeline.Step());
    json += ",\"seed\":" + std::to_string(timeline.Seed());
    json += ",\"date\":" + Json(FormatUtcDate(timeline.Seed()) + " UTC");
    json += ",\"state\":" + Json(StateName(session.State()));
    json += ",\"line\":" + Json(run->StatisticsLine());
    json += ",\"status\":" + Json(session.StatusLines());
    json += ",\"title\":" + Json(session.Title());
    json += ",\"message\":" + Json(session.Message());
    json += ",\"detail\":" + Json(session.MessageDetail());
    json += ",\"messageIsError\":" + std::string(session.MessageIsError() ? "true" : "false");
    json += ",\"speed\":" + Json(speed.Describe());
    json += ",\"unlimited\":" + std::string(speed.Unlimited() ? "true" : "false");
    json += ",\"threshold\":[" + Number(now.threshold[0]) + "," + Number(now.threshold[1]) + "]";
    json += ",\"thresholdText\":" + Json(session.Ladder().Describe(now.threshold[0]) +
                                        (now.threshold[1] != now.threshold[0]
                                             ? " / " + session.Ladder().Describe(now.threshold[1])
                                             : std::string()));
    json += ",\"query\":" + Json(run->Query());
    json += ",\"repeat\":" + Json(session.RepeatCommand());
    json += ",\"model\":" + Json(DescribeParams(timeline.StartParams()));
    json += ",\"cols\":" + std::to_string(now.width) + ",\"rows\":" + std::to_string(now.height);
    std::vector<std::string> rungs;
    for (double rung : run->Rungs()) rungs.push_back(Number(rung));
    json += ",\"rungs\":[";
    for (std::size_t i = 0; i < rungs.size(); ++i) json += (i > 0 ? "," : "") + rungs[i];
    json += "],\"rungTexts\":[";
    const std::vector<double> values = run->Rungs();
    for (std::size_t i = 0; i < values.size(); ++i)
        json += (i > 0 ? "," : "") + Json(session.Ladder().Describe(values[i]));
    json += "]}";
    return Out(json);
}

// The picture of the step on screen as a PNG (hv_bytes_size() bytes).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* hv_png() {
    bytes = run->Png();
    return bytes.data();
}

// The replay's CSV of the run up to the step on screen.
EMSCRIPTEN_KEEPALIVE const char* hv_csv() { return Out(run->Csv()); }

// An ensemble of the open run's model (for measuring speed against the lab's).
EMSCRIPTEN_KEEPALIVE const char* hv_ensemble(double from, double count, double maxFrames) {
    return Out(EnsembleCsv(run->Session().Timeline().StartParams(), static_cast<std::uint32_t>(from),
                           static_cast<std::int64_t>(count), static_cast<std::int64_t>(maxFrames)));
}

}  // extern "C"
