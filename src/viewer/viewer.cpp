#include "viewer/viewer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "gfx/canvas.h"
#include "gfx/events.h"
#include "run/interrupt.h"
#include "viewer/core/keymap.h"
#include "viewer/core/layout.h"
#include "viewer/core/painter.h"
#include "viewer/core/session.h"
#include "gfx/text.h"

namespace {

constexpr int FONT_POINTS = 13;
// Frames never come closer than this; at 60 steps a second or more, each
// frame shows the latest of several steps.
constexpr double MIN_FRAME_GAP = 1.0 / 60.0;
// At high speeds the steps of one frame may take this share of its time; the
// rest goes to drawing and to the events.
constexpr double STEP_SHARE = 0.6;
// A clock owing more than this many seconds of steps (the machine cannot keep
// up, or the process was stopped) starts afresh instead of rushing.
constexpr double BACKLOG_SLACK = 0.25;
// While running, the title (seed, step, ...) changes at most this often, so
// that window managers and task bars are not flooded.
constexpr double RUNNING_TITLE_GAP = 0.25;
constexpr std::size_t TEXT_CACHE_LIMIT = 512;
constexpr int CLOSING_QUIET_MS = 100;

const char* const KEY_LINES[] = {
    "Space run / pause    \u2190 \u2192  or  , .  step",
    "+ \u2212  speed    [ ]  threshold    S save PNG",
    "R next seed    Shift+R again    Q Esc quit",
};

double Now() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Rendered lines by their text: most lines stay the same from frame to frame.
class CTextCache {
public:
    explicit CTextCache(const CFont& font) : font_(font) {}
    const CCoverage& Get(const std::string& text) {
        const auto found = lines_.find(text);
        if (found != lines_.end()) return found->second;
        if (lines_.size() >= TEXT_CACHE_LIMIT) lines_.clear();
        return lines_.emplace(text, font_.Render(text)).first->second;
    }

private:
    const CFont& font_;
    std::unordered_map<std::string, CCoverage> lines_;
};

class CViewer {
public:
    explicit CViewer(const SViewOptions& options) : options_(options), session_(options), text_(font_) {}

    int Run() {
        Open();
        while (!quit_) {
            AdvanceRun(Now());
            const double now = Now();
            if (dirty_ && now - lastFrame_ >= MIN_FRAME_GAP) Render(now);
            SEvent event;
            if (events_.Wait(event, TimeoutMs(Now()))) {
                Handle(event);
                while (!quit_ && events_.Wait(event, 0)) Handle(event);
            }
        }
        std::printf("%s\n", session_.Summary().c_str());
        std::fflush(stdout);
        // SDL 2 on X11 wakes a waiting loop by sending its window an event
        // over a second connection to the X server, whenever an event is
        // queued during a wait (the close request's own included). Destroyed
        // before the server has handled that request, the window makes it
        // fail, and Xlib's default handler then ends the process with status
        // 1. Taking events until none has come for a while gives the server
        // the time to handle it.
        SEvent ignored;
        while (events_.Wait(ignored, CLOSING_QUIET_MS)) {
        }
        font_.Close();
        canvas_.Close();
        return 0;
    }

private:
    // A line is shown as its history: more rows than the world has.
    int Cols() const { return session_.PictureCols(); }
    int Rows() const { return session_.PictureRows(); }
    ECellShape Shape() const { return CellShapeOf(options_.params); }

    void Open() {
        int usableWidth = 0;
        int usableHeight = 0;
        UsableDisplaySize(usableWidth, usableHeight);
        const auto [width, height] = InitialWindowSize(Cols(), Rows(), usableWidth, usableHeight, Shape());
        title_ = session_.Title();
        canvas_.InitResizable(title_.c_str(), width, height);
        canvas_.SetMinimumSize(MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
        // The window manager may have given another size than the one asked for.
        canvas_.OutputSize(canvas_.width, canvas_.height);
        canvas_.CreateBuffer();
        font_.Open(options_.font.c_str(), FONT_POINTS);
        layout_ = ComputeLayout(canvas_.width, canvas_.height, Cols(), Rows(), Shape());
    }

    // The steps owed by now, within this frame's share of time.
    void AdvanceRun(double now) {
        if (!session_.WantsSteps()) {
            clockRunning_ = false;
            return;
        }
        if (!clockRunning_) {
            clock_.Restart(now);
            clockRunning_ = true;
            return;
        }
        const bool unlimited = session_.Speed().Unlimited();
        const double speed = session_.Speed().StepsPerSecond();
        const std::int64_t due = unlimited ? std::numeric_limits<std::int64_t>::max() : clock_.Due(now, speed);
        if (due == 0) return;
        const double deadline = now + STEP_SHARE * MIN_FRAME_GAP;
        std::int64_t taken = 0;
        while (taken < due && session_.RunStep()) {
            ++taken;
            if (Now() > deadline) break;
        }
        dirty_ = true;
        if (unlimited) return;
        clock_.Took(taken);
        clock_.ForgiveBacklog(Now(), speed, BACKLOG_SLACK);
    }

    // How long the events may keep the loop waiting: until the next step or
    // frame is due, or, paused and with nothing to draw, for as long as it takes.
    int TimeoutMs(double now) const {
        double wake = std::numeric_limits<double>::infinity();
        if (session_.WantsSteps()) {
            if (!clockRunning_ || session_.Speed().Unlimited())
                wake = now;
            else
                wake = clock_.NextDue(session_.Speed().StepsPerSecond());
        }
        if (dirty_) wake = std::min(wake, lastFrame_ + MIN_FRAME_GAP);
        if (std::isinf(wake)) return -1;
        const double ms = std::ceil((wake - now) * 1000.0);
        return ms <= 0.0 ? 0 : static_cast<int>(std::min(ms, static_cast<double>(INT_MAX)));
    }

    void Handle(const SEvent& event) {
        switch (event.kind) {
            case EEventKind::Quit: quit_ = true; break;
            case EEventKind::Key: Act(ActionFor(event)); break;
            case EEventKind::MouseMove:
                mouse_ = std::make_pair(event.x, event.y);
                PointAt();
                break;
            case EEventKind::MouseLeave:
                mouse_.reset();
                PointAt();
                break;
            case EEventKind::Resized: Relayout(); break;
            case EEventKind::Exposed: dirty_ = true; break;
            case EEventKind::None: break;
        }
    }

    void Act(EAction action) {
        switch (action) {
            case EAction::None: return;
            case EAction::Quit: quit_ = true; return;
            case EAction::Save: Save(); break;
            case EAction::Faster:
            case EAction::Slower:
                // The clock counts steps at one speed since its start.
                clockRunning_ = false;
                session_.Act(action);
                break;
            default: session_.Act(action); break;
        }
        dirty_ = true;
    }

    void Save() {
        char folder[4096];
        const std::string where = getcwd(folder, sizeof folder) != nullptr ? folder : ".";
        const SSaved saved = session_.Save(where);
        if (saved.ok)
            std::printf("view: saved %s\n", saved.path.c_str());
        else
            std::printf("view: %s: %s\n", session_.Message().c_str(), session_.MessageDetail().c_str());
        std::fflush(stdout);
    }

    void PointAt() {
        std::optional<std::pair<int, int>> cell;
        if (mouse_) cell = CellAt(layout_.grid, Cols(), Rows(), mouse_->first, mouse_->second);
        if (cell != hover_) {
            hover_ = cell;
            dirty_ = true;
        }
    }

    void Relayout() {
        int width = 0;
        int height = 0;
        canvas_.OutputSize(width, height);
        if (width != canvas_.width || height != canvas_.height) canvas_.Resize(width, height);
        layout_ = ComputeLayout(width, height, Cols(), Rows(), Shape());
        PointAt();
        dirty_ = true;
    }

    // One line of text, vertically centred in its LINE_HEIGHT, cut to clip.
    int Text(const std::string& line, int x, int y, const SRect& clip, CColor colour) {
        const CCoverage& mask = text_.Get(line);
        const int top = y + (LINE_HEIGHT - mask.height) / 2;
        DrawCoverage(canvas_, x, top, mask, colour, SClip{clip.x, clip.y, clip.w, clip.h});
        return mask.width;
    }

    void Render(double now) {
        const std::vector<std::string> status = session_.StatusLines();
        const SStatistics& figures = session_.Figures();
        const CTimeline& timeline = session_.Timeline();

        canvas_.Clear(WINDOW_COLOUR);
        if (session_.History() != nullptr)
            PaintHistory(canvas_, layout_.grid, *session_.History());
        else
            PaintGrid(canvas_, layout_.grid, timeline.World());

        const SRect& s = layout_.status;
        for (std::size_t i = 0; i < status.size(); ++i)
            Text(status[i], s.x, s.y + static_cast<int>(i) * LINE_HEIGHT, s, TEXT_COLOUR);

        const SRect& c = layout_.chart;
        const SRect plot{c.x, c.y, c.w, c.h - LINE_HEIGHT};
        std::vector<std::int64_t> changes;
        for (const SThresholdChange& change : timeline.Changes()) changes.push_back(change.from);
        const SChartPoint latest{timeline.Step(), figures.LikenessPercent(), figures.UnhappyPercent()};
        PaintChart(canvas_, plot, session_.Chart(), latest, changes);
        // The scale inside the plot's corners, the legend under it.
        Text("100 %", plot.x + 3, plot.y, plot, AXIS_COLOUR);
        Text("0", plot.x + 3, plot.Bottom() - LINE_HEIGHT, plot, AXIS_COLOUR);
        const std::string last = "step " + std::to_string(timeline.Step());
        Text(last, plot.Right() - 3 - text_.Get(last).width, plot.Bottom() - LINE_HEIGHT, plot, AXIS_COLOUR);
        int x = c.x;
        const int legendY = plot.Bottom();
        x += Text("likeness", x, legendY, c, LIKENESS_COLOUR) + 14;
        x += Text("unhappy", x, legendY, c, UNHAPPY_COLOUR) + 14;
        Text("threshold change", x, legendY, c, CHANGE_COLOUR);

        const SRect& n = layout_.notes;
        const std::vector<std::string> cell = session_.CellLines(hover_);
        Text(cell[0], n.x, n.y, n, TEXT_COLOUR);
        Text(cell[1], n.x, n.y + LINE_HEIGHT, n, TEXT_COLOUR);
        const CColor said = session_.MessageIsError() ? ERROR_COLOUR : TEXT_COLOUR;
        Text(session_.Message(), n.x, n.y + 2 * LINE_HEIGHT, n, said);
        Text(session_.MessageDetail(), n.x, n.y + 3 * LINE_HEIGHT, n, said);
        for (int i = 0; i < 3; ++i) Text(KEY_LINES[i], n.x, n.y + (4 + i) * LINE_HEIGHT, n, TEXT_COLOUR);

        canvas_.Present();
        lastFrame_ = now;
        dirty_ = false;

        const std::string title = session_.Title();
        if (title != title_ && (session_.State() != EState::Running || now - lastTitle_ >= RUNNING_TITLE_GAP)) {
            title_ = title;
            lastTitle_ = now;
            canvas_.SetTitle(title_.c_str());
        }
    }

    SViewOptions options_;
    CSession session_;
    CCanvas canvas_;
    CFont font_;
    CTextCache text_;
    CEvents events_;
    SLayout layout_;
    CStepClock clock_;
    bool clockRunning_ = false;
    std::optional<std::pair<int, int>> mouse_;
    std::optional<std::pair<int, int>> hover_;
    bool dirty_ = true;
    bool quit_ = false;
    double lastFrame_ = -1.0e9;
    double lastTitle_ = -1.0e9;
    std::string title_;
};

}  // namespace

int RunView(const SViewOptions& options) {
    // The lab notes Ctrl-C for its own loops; here SDL should turn it into a
    // quit, which it does only for a signal left at its default.
    RestoreDefaultInterrupt();
    CViewer viewer(options);
    return viewer.Run();
}
