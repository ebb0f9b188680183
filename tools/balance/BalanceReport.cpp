// Table, CSV and plot of the balance runs.
//
// Sections: statistics · the Markdown table · the CSV · the SVG plot · files and PNG.
#include "BalanceReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. It stays outside the namespace so that it names
// the C library's variable, which Rasterize hands to its child process as the environment.
extern char** environ;

namespace Balance {

namespace {

// Three modes of five stages. Code below splits a stage into stage / 5 (the mode) and stage % 5
// (the place within it), so kModeNames and kModeColours need one entry for every five stages
// counted here.
constexpr int kStageCount = 15;
const char* const kModeNames[] = {"Easy", "Normal", "Hard"};

// ---- Statistics ----------------------------------------------------------------------------------

template <typename T> T Median(std::vector<T> values) {
    // The vector is taken by value, so sorting leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    // Needs at least one value. An even count gives the upper of the two middle values rather than
    // their mean: 10, 20, 30, 40 gives 30. The result is therefore always a figure that some run
    // really had.
    return values[values.size() / 2];
}

// Nullopt means the run never cleared the stage. Callers drop such runs instead of counting them
// as zero.
std::optional<Milestone> MilestoneOf(const RunResult& run, int stage) {
    for (const auto& m : run.milestones)
        if (m.stageNumber == stage) return m;
    return std::nullopt;
}

std::string Duration(double seconds) {
    // Rounding to whole seconds comes before the split, so a remainder never shows as 60: 59.6 s
    // becomes "1m 00s". From one hour on the seconds are cut off, not rounded: 3725 s reads "1h
    // 02m".
    const auto total = static_cast<std::int64_t>(std::llround(seconds));
    if (total < 3600) return fmt::format("{}m {:02}s", total / 60, total % 60);
    return fmt::format("{}h {:02}m", total / 3600, (total % 3600) / 60);
}

// The sample of a run at or just before `seconds`.
const Sample& At(const RunResult& run, double seconds) {
    // The history must not be empty. A time before the first sample yields that first sample, and
    // a time past the end yields the last one.
    const Sample* last = &run.history.front();
    for (const auto& s : run.history) {
        // Stopping here relies on the samples being in time order.
        if (s.seconds > seconds) break;
        last = &s;
    }
    return *last;
}

double LongestRun(const std::vector<RunResult>& runs) {
    // Starting at 1 keeps the time axis from having zero length. The last sample stands for the
    // whole run, so every history must hold at least one.
    double longest = 1;
    for (const auto& run : runs)
        longest = std::max(longest, run.history.back().seconds);
    return longest;
}

// ---- Per-stage figures ----------------------------------------------------------------------------

// The play time a run spent on each stage: from the clear before it (or the start) to its first clear.
std::optional<double> StageSpan(const RunResult& run, int stage) {
    const auto m = MilestoneOf(run, stage);
    if (!m) return std::nullopt;
    // The first stage has no clear before it, so its span counts from the start of play.
    if (stage == 0) return m->seconds;
    const auto before = MilestoneOf(run, stage - 1);
    // Without the earlier clear there is no start to measure from, so the span stays unknown. With
    // clears at 600 s and 1500 s the later stage gets 900 s.
    if (!before) return std::nullopt;
    return m->seconds - before->seconds;
}

// Takes the span within each run first and the median afterwards, which is not the same as
// subtracting two median clear times. Runs without a span are left out, so a late stage may rest
// on fewer runs than an early one.
std::optional<double> MedianSpan(const std::vector<RunResult>& runs, int stage) {
    std::vector<double> spans;
    for (const auto& run : runs)
        if (auto span = StageSpan(run, stage)) spans.push_back(*span);
    if (spans.empty()) return std::nullopt;
    return Median(spans);
}

// The median covers only the runs that got this far; nullopt means none did.
std::optional<double> MedianClear(const std::vector<RunResult>& runs, int stage) {
    std::vector<double> times;
    for (const auto& run : runs)
        if (auto m = MilestoneOf(run, stage)) times.push_back(m->seconds);
    if (times.empty()) return std::nullopt;
    return Median(times);
}

// The longest play time a run went without a new best tower floor, within its first `horizon` seconds.
double LongestTowerWait(const RunResult& run, double horizon) {
    // `since` is the time of the last new best floor, or the start of play while there is none.
    double longest = 0, since = 0;
    int best = 0;
    for (const auto& s : run.history) {
        // The first sample past the horizon closes the open wait at the horizon itself; what that
        // sample reached no longer counts.
        if (s.seconds > horizon) {
            longest = std::max(longest, horizon - since);
            return longest;
        }
        // A new best ends one wait and starts the next: bests at 600 s and 4200 s give a wait of
        // 3600 s.
        if (s.towerBest > best) {
            longest = std::max(longest, s.seconds - since);
            best = s.towerBest;
            since = s.seconds;
        }
    }
    // The run ended within the horizon, so the stretch after its last new best still counts, up to
    // its final sample.
    return std::max(longest, std::min(horizon, run.history.back().seconds) - since);
}

// Turns the zero-based stage into its shown name: 7 is mode 1, place 2, so "Normal 3".
std::string StageName(int stage) {
    return fmt::format("{} {}", kModeNames[stage / 5], stage % 5 + 1);
}

// ---- The SVG plot --------------------------------------------------------------------------------

// An axis with ticks on round values: hours and minutes for time, 1-2-5 steps for counts.
struct Axis {
    // Both `max` and `step` must stay above zero: Panel divides by `max`, and the tick loops in
    // Frame would not end with a zero `step`.
    double max = 1;
    double step = 1;
    bool time = false;
};

Axis TimeAxis(double seconds) {
    static constexpr double kSteps[] = {60,    300,   600,   900,   1800,   3600,   7200,  10800,
                                        14400, 21600, 43200, 86400, 172800, 345600, 864000};
    // The smallest step that needs at most eight intervals wins, and the end is rounded up to a
    // whole step. For 10000 s, 900 would need 11.1 intervals and 1800 needs 5.6, so the axis runs
    // to 10800 s. The std::max keeps one interval when the time is zero.
    for (const double step : kSteps)
        if (seconds / step <= 8) return {std::max(step, std::ceil(seconds / step) * step), step, true};
    // Past eight of the largest listed steps, the step grows in multiples of it: 10000000 s gets
    // steps of 1728000 s and an axis of six of them.
    const double step = std::ceil(seconds / 8 / 864000) * 864000;
    return {std::ceil(seconds / step) * step, step, true};
}

Axis CountAxis(double value) {
    // A floor of 1 keeps zero out of the logarithm below.
    value = std::max(value, 1.0);
    // The power of ten at or below the ideal step of an eighth of the value. For 300 that is 37.5,
    // so 10; the loop then rejects 10, 20 and 25 and takes 50, which makes six intervals.
    const double magnitude = std::pow(10.0, std::floor(std::log10(value / 8)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // Small counts get no tick finer than 1: a value of 3 has magnitude 0.1 but still steps by
        // 1.
        const double step = std::max(1.0, m * magnitude);
        if (value / step <= 8) return {std::ceil(value / step) * step, step, false};
    }
    // Ten times the magnitude already exceeds an eighth of the value, so the loop normally returns
    // first. This leaves a valid axis of one interval if rounding should prevent it.
    return {value, value, false};
}

// Limits are tested from the largest down, and the `g` format drops trailing zeros: 2500 gives
// "2.5k" and 1500000 gives "1.5M".
std::string Short(double v) {
    if (v >= 1e9) return fmt::format("{:g}G", v / 1e9);
    if (v >= 1e6) return fmt::format("{:g}M", v / 1e6);
    if (v >= 1e3) return fmt::format("{:g}k", v / 1e3);
    return fmt::format("{:g}", v);
}

std::string TickText(const Axis& axis, double v) {
    if (!axis.time) return Short(v);
    const auto total = static_cast<std::int64_t>(std::llround(v));
    // Tested before the minutes, so zero reads "0 h". The later cases give "30 min" for 1800 and
    // "1h 30" for 5400.
    if (total % 3600 == 0) return fmt::format("{} h", total / 3600);
    if (total < 3600) return fmt::format("{} min", total / 60);
    return fmt::format("{}h {:02}", total / 3600, (total % 3600) / 60);
}

struct Panel {
    double x, y, w, h;
    Axis ax, ay;
    // Clamping holds a value outside the axis at the edge of the frame instead of drawing over a
    // neighbouring panel.
    double X(double v) const { return x + w * std::clamp(v / ax.max, 0.0, 1.0); }
    // SVG's y grows downwards, so values are subtracted from the bottom edge: in a panel at y 520
    // with height 300, zero lies at 820 and the maximum at 520.
    double Y(double v) const { return y + h - h * std::clamp(v / ay.max, 0.0, 1.0); }
};

void Frame(std::ostringstream& svg, const Panel& p, const std::string& title, bool xTicks = true) {
    svg << fmt::format(R"(<rect x="{}" y="{}" width="{}" height="{}" fill="#ffffff" stroke="#c9cfd8"/>)", p.x,
                       p.y, p.w, p.h);
    svg << fmt::format(R"(<text x="{}" y="{}" font-size="20" font-weight="bold" fill="#263040">{}</text>)",
                       p.x, p.y - 14, title);
    // The small margin keeps the last tick when repeated adding leaves `v` a hair above the
    // maximum.
    for (double v = 0; v <= p.ay.max + 1e-9; v += p.ay.step) {
        svg << fmt::format(R"(<line x1="{}" y1="{:.1f}" x2="{}" y2="{:.1f}" stroke="#eef1f5"/>)", p.x, p.Y(v),
                           p.x + p.w, p.Y(v));
        svg << fmt::format(
            R"(<text x="{}" y="{:.1f}" font-size="13" text-anchor="end" fill="#556070">{}</text>)", p.x - 6,
            p.Y(v) + 4, TickText(p.ay, v));
    }
    // StageBars turns these ticks off because it writes stage names under its columns.
    if (!xTicks) return;
    for (double v = 0; v <= p.ax.max + 1e-9; v += p.ax.step) {
        svg << fmt::format(R"(<line x1="{:.1f}" y1="{}" x2="{:.1f}" y2="{}" stroke="#eef1f5"/>)", p.X(v), p.y,
                           p.X(v), p.y + p.h);
        svg << fmt::format(
            R"(<text x="{:.1f}" y="{}" font-size="13" text-anchor="middle" fill="#556070">{}</text>)", p.X(v),
            p.y + p.h + 18, TickText(p.ax, v));
    }
}

void Line(std::ostringstream& svg, const Panel& p, const std::vector<std::pair<double, double>>& points,
          const std::string& colour, double opacity, bool steps = false) {
    svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2.5\" stroke-opacity=\""
        << opacity << "\" points=\"";
    double lastY = 0;
    bool first = true;
    for (const auto& [x, y] : points) {
        // An extra point at the new x and the old height makes a stair: (0,1), (10,2) is drawn
        // through (10,1). A stage or floor then shows as a jump at the moment it was reached, not
        // as a slow climb. The points must come in x order.
        if (steps && !first) svg << fmt::format("{:.1f},{:.1f} ", p.X(x), p.Y(lastY));
        svg << fmt::format("{:.1f},{:.1f} ", p.X(x), p.Y(y));
        lastY = y;
        first = false;
    }
    svg << "\"/>";
}

// Same order as kModeNames, as both are indexed by stage / 5.
const char* const kModeColours[] = {"#4caf50", "#2196f3", "#e53935"};

// Hours on each stage as bars, so a wall stands out; the whisker spans the fastest to the slowest run.
void StageBars(std::ostringstream& svg, const std::vector<RunResult>& runs, double y) {
    // The axis is scaled to the slowest single run, not to the medians, so the whiskers fit.
    // Starting from 60 s gives it a range even when no stage was cleared.
    double longest = 60;
    for (int stage = 0; stage < kStageCount; ++stage)
        for (const auto& run : runs)
            if (auto span = StageSpan(run, stage)) longest = std::max(longest, *span);
    // Only the vertical axis does any work here: the columns are placed by `barW`, and Frame is
    // told to skip the horizontal ticks.
    const Panel p{110, y, 1240, 300, {kStageCount, 1, false}, TimeAxis(longest)};
    Frame(svg, p, "Play time on each stage (median; the line spans the fastest to the slowest run)", false);
    const double barW = p.w / kStageCount;
    for (int stage = 0; stage < kStageCount; ++stage) {
        // Half a column further in is its centre; the bar takes 70 percent of the width, 35 on
        // either side.
        const double cx = p.x + barW * (stage + 0.5);
        // The label is the mode's first letter and the place, such as "N3" for stage 7. It is
        // written before the check for spans, so an uncleared stage keeps its labelled, empty
        // column.
        svg << fmt::format(
            R"(<text x="{:.1f}" y="{}" font-size="13" text-anchor="middle" fill="#556070">{}{}</text>)", cx,
            p.y + p.h + 18, kModeNames[stage / 5][0], stage % 5 + 1);
        std::vector<double> spans;
        for (const auto& run : runs)
            if (auto span = StageSpan(run, stage)) spans.push_back(*span);
        if (spans.empty()) continue;
        std::sort(spans.begin(), spans.end());
        // The same upper-middle rule as Median, so the bars agree with the table. The sorted list
        // also supplies the fastest and slowest run for the whisker.
        const double median = spans[spans.size() / 2];
        const double top = p.Y(median);
        // An SVG rectangle is placed by its top edge, so its height is what remains down to the
        // panel's bottom.
        svg << fmt::format(R"(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{:.1f}" rx="4" fill="{}"/>)",
                           cx - barW * 0.35, top, barW * 0.7, p.y + p.h - top, kModeColours[stage / 5]);
        svg << fmt::format(
            R"(<line x1="{:.1f}" y1="{:.1f}" x2="{:.1f}" y2="{:.1f}" stroke="#263040" stroke-width="2"/>)",
            cx, p.Y(spans.front()), cx, p.Y(spans.back()));
        svg << fmt::format(
            R"(<text x="{:.1f}" y="{:.1f}" font-size="11" text-anchor="middle" fill="#263040">{}</text>)", cx,
            top - 6, Duration(median));
    }
}

std::string Plot(const std::vector<RunResult>& runs, const std::string& title) {
    // One time axis serves the four line panels, so a moment lies at the same x in each and they
    // can be compared from top to bottom.
    const Axis time = TimeAxis(LongestRun(runs));
    double maxEarned = 1, maxSpent = 1, maxFloor = 1;
    for (const auto& run : runs)
        for (const auto& s : run.history) {
            maxEarned = std::max<double>(maxEarned, static_cast<double>(s.goldEarned));
            maxSpent = std::max<double>(maxSpent, static_cast<double>(s.goldSpent));
            maxFloor = std::max<double>(maxFloor, s.towerBest);
        }
    // The line panels start 390 apart: 300 of plot, the rest for tick labels and the next title.
    // The last one ends at 1990, so another panel needs a greater height.
    constexpr int kWidth = 1400, kHeight = 2080;
    std::ostringstream svg;
    svg << fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" font-family="Noto Sans CJK KR, sans-serif">)",
        kWidth, kHeight);
    svg << fmt::format(R"(<rect width="{}" height="{}" fill="#f5f7fa"/>)", kWidth, kHeight);
    svg << fmt::format(R"(<text x="80" y="50" font-size="28" font-weight="bold" fill="#263040">{}</text>)",
                       title);

    StageBars(svg, runs, 120);
    // A step of 5 puts the grid lines at 5, 10 and 15, where a mode is completed.
    const Panel stages{110, 520, 1240, 300, time, {kStageCount, 5, false}};
    Frame(svg, stages, "Stages cleared against play time (each line one player)");
    const Panel earned{110, 910, 1240, 300, time, CountAxis(maxEarned)};
    Frame(svg, earned, "Gold earned (battles, bonus items, advertisements)");
    const Panel spent{110, 1300, 1240, 300, time, CountAxis(maxSpent)};
    Frame(svg, spent, "Gold spent (upgrades and combines)");
    const Panel tower{110, 1690, 1240, 300, time, CountAxis(maxFloor)};
    Frame(svg, tower, "Best infinity tower floor");
    // Lines of several runs overlap, so they are made translucent to let the ones beneath show.
    const double opacity = runs.size() > 1 ? 0.55 : 1.0;
    // SVG paints in document order. The lines must follow the frames, whose white fill would
    // otherwise cover them.
    for (const auto& run : runs) {
        std::vector<std::pair<double, double>> cleared, gold, paid, floors;
        for (const auto& s : run.history) {
            cleared.emplace_back(s.seconds, s.frontier);
            gold.emplace_back(s.seconds, static_cast<double>(s.goldEarned));
            paid.emplace_back(s.seconds, static_cast<double>(s.goldSpent));
            floors.emplace_back(s.seconds, s.towerBest);
        }
        Line(svg, stages, cleared, "#263040", opacity, true);
        Line(svg, earned, gold, "#43a047", opacity);
        Line(svg, spent, paid, "#fb8c00", opacity);
        Line(svg, tower, floors, "#5e35b1", opacity, true);
    }
    svg << "</svg>\n";
    return svg.str();
}

// ---- Files and PNG -------------------------------------------------------------------------------

bool WriteFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Checked after the close, because buffered text may reach the disk only then. A failed open
    // also leaves the stream in a failed state, so this one test covers opening, writing and
    // closing.
    if (!out) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Rasterize(const std::string& program, const std::filesystem::path& svg, const std::filesystem::path& png,
               std::string& error) {
    // The arguments go to the program directly, without a shell, so paths with spaces need no
    // quoting.
    std::vector<std::string> args = {program, "--format=png", "--output", png.string(), svg.string()};
    std::vector<char*> argv;
    // The loop must go by reference: `argv` points into the strings of `args`, which have to stay
    // alive and unchanged until the program is started.
    for (auto& arg : args)
        argv.push_back(arg.data());
    // The argument array has to end with a null pointer, which is how the callee finds its length.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number instead of setting errno, hence
    // `failed` in the message.
    if (const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)) {
        error = "no PNG written: cannot run " + program + ": " + std::strerror(failed);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait before the child ends; only then is it repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit code has a meaning only after a normal exit, so WIFEXITED is tested first; a child
    // killed by a signal counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "no PNG written: " + program + " failed";
        return false;
    }
    return true;
}

std::string Csv(const std::vector<RunResult>& runs) {
    std::string csv = "run,seconds,actions,gold_earned,gold_spent,frontier,tower_best,atk_level,hp_level\n";
    // Runs are numbered from 1. The values must keep the order of the header, and as all are
    // numbers none needs quoting.
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (const auto& s : runs[r].history)
            csv += fmt::format("{},{:.1f},{},{},{},{},{},{},{}\n", r + 1, s.seconds, s.actions, s.goldEarned,
                               s.goldSpent, s.frontier, s.towerBest, s.atkLevel, s.hpLevel);
    return csv;
}

} // namespace

// ---- The Markdown table --------------------------------------------------------------------------

std::string StageTable(const std::vector<RunResult>& runs) {
    std::string md =
        "| Stage | Runs that cleared it | Time to first clear (median) | Fastest | Slowest | "
        "Time on the stage (median) | x the stage before | Actions (median) | Gold earned by then | "
        "Gold spent by then |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n";
    for (int stage = 0; stage < kStageCount; ++stage) {
        std::vector<Milestone> ms;
        for (const auto& run : runs)
            if (auto m = MilestoneOf(run, stage)) ms.push_back(*m);
        const std::string name = fmt::format("{} {}", kModeNames[stage / 5], stage % 5 + 1);
        if (ms.empty()) {
            // A table row needs ten cells, so the seven after "not reached" are written empty.
            md += fmt::format("| {} | 0 of {} | not reached | | | | | | | |\n", name, runs.size());
            continue;
        }
        std::vector<double> secs;
        std::vector<std::int64_t> actions, earned, spent;
        for (const auto& m : ms) {
            secs.push_back(m.seconds);
            actions.push_back(m.actions);
            earned.push_back(m.goldEarned);
            spent.push_back(m.goldSpent);
        }
        // Each column takes its own median, so the figures in one row may come from different
        // runs.
        const auto span = MedianSpan(runs, stage);
        const auto before = stage > 0 ? MedianSpan(runs, stage - 1) : std::nullopt;
        // Left blank for the first stage, for an unknown span and for a zero divisor. A median of
        // 5400 s after one of 3600 s gives 1.50.
        const std::string ratio =
            span && before && *before > 0 ? fmt::format("{:.2f}", *span / *before) : std::string();
        md += fmt::format("| {} | {} of {} | {} | {} | {} | {} | {} | {} | {} | {} |\n", name, ms.size(),
                          runs.size(), Duration(Median(secs)),
                          Duration(*std::min_element(secs.begin(), secs.end())),
                          Duration(*std::max_element(secs.begin(), secs.end())), span ? Duration(*span) : "",
                          ratio, Median(actions), Median(earned), Median(spent));
    }
    return md;
}

std::string Checks(const std::vector<RunResult>& runs) {
    double longest = 0, worstRatio = 0;
    int longestStage = -1, worstStage = -1;
    for (int stage = 0; stage < kStageCount; ++stage) {
        const auto span = MedianSpan(runs, stage);
        if (!span) continue;
        // The strict comparison keeps the earlier stage on a tie.
        if (*span > longest) {
            longest = *span;
            longestStage = stage;
        }
        const auto before = stage > 0 ? MedianSpan(runs, stage - 1) : std::nullopt;
        if (before && *before > 0 && *span / *before > worstRatio) {
            worstRatio = *span / *before;
            worstStage = stage;
        }
    }
    std::vector<double> waits;
    // Each run gives exactly one wait, even if it never climbed the tower, so Median has a value
    // as long as there is a run.
    for (const auto& run : runs)
        waits.push_back(LongestTowerWait(run, 20 * 3600.0));
    const auto whole = MedianClear(runs, kStageCount - 1);
    // The targets are plain text for the reader; nothing here compares a result with them.
    std::string md = "| Check | Result | Target |\n|---|---|---|\n";
    md += fmt::format("| Longest stage (median) | {} | at most 3h 00m |\n",
                      longestStage < 0 ? std::string("none cleared")
                                       : fmt::format("{} ({})", Duration(longest), StageName(longestStage)));
    md +=
        fmt::format("| Largest step from one stage to the next | {} | at most 2.5 x |\n",
                    worstStage < 0 ? "n/a" : fmt::format("{:.2f} x ({})", worstRatio, StageName(worstStage)));
    md += fmt::format("| The whole game (Hard 5, median) | {} | 20h 00m to 30h 00m |\n",
                      whole ? Duration(*whole) : "not cleared");
    md += fmt::format("| Longest wait for a new best tower floor in the first 20 h (median) | {} | at most "
                      "30m 00s |\n",
                      Duration(Median(waits)));
    return md;
}

std::string CompareTable(const std::vector<RunResult>& a, const std::vector<RunResult>& b) {
    std::string md =
        "| Stage | A: first clear | B: first clear | B - A | A: time on it | B: time on it | B / A |\n"
        "|---|---|---|---|---|---|---|\n";
    const auto text = [](std::optional<double> v) { return v ? Duration(*v) : std::string("not reached"); };
    for (int stage = 0; stage < kStageCount; ++stage) {
        const auto ca = MedianClear(a, stage), cb = MedianClear(b, stage);
        const auto sa = MedianSpan(a, stage), sb = MedianSpan(b, stage);
        std::string diff;
        // Duration gets the absolute difference and the sign is put in front, since a negative
        // time would not split properly. A at 3600 s and B at 3000 s give "-10m 00s", so a minus
        // means B was faster.
        if (ca && cb) diff = fmt::format("{}{}", *cb < *ca ? '-' : '+', Duration(std::abs(*cb - *ca)));
        // Below 1 means B spends less time on the stage than A.
        const std::string ratio = sa && sb && *sa > 0 ? fmt::format("{:.2f}", *sb / *sa) : std::string();
        md += fmt::format("| {} | {} | {} | {} | {} | {} | {} |\n", StageName(stage), text(ca), text(cb),
                          diff, text(sa), text(sb), ratio);
    }
    return md;
}

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error) {
    return WriteFile(path, text, error);
}

int PredictedFrontier(const std::vector<RunResult>& runs, std::int64_t actions) {
    std::vector<int> frontiers;
    for (const auto& run : runs) {
        // Stays 0 when even the first sample took more actions than allowed, unlike At, which
        // falls back to that sample.
        int frontier = 0;
        for (const auto& s : run.history) {
            // The last sample within the budget counts: with stage 1 at 40 actions and stage 2 at
            // 90, a budget of 80 predicts 1. A run that ended earlier keeps its final stage.
            if (s.actions > actions) break;
            frontier = s.frontier;
        }
        frontiers.push_back(frontier);
    }
    return frontiers.empty() ? 0 : Median(frontiers);
}

bool WriteReport(const std::vector<RunResult>& runs, const ReportOptions& options, std::string& error) {
    std::error_code ec;
    // With an error code passed in, failure is reported instead of thrown, and a directory that
    // already exists is no error.
    std::filesystem::create_directories(options.outDir, ec);
    if (ec) {
        error = "cannot create " + options.outDir.string() + ": " + ec.message();
        return false;
    }
    std::string md = "# " + options.title + "\n\n" + StageTable(runs) + "\n## Checks\n\n" + Checks(runs) +
                     "\n## Tower\n\n| Play time | Best floor (median) |\n|---|---|\n";
    const double longest = LongestRun(runs);
    for (const double hours : {0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 24.0, 48.0, 96.0}) {
        // Rows stop at the length of the longest run: after 5 h of play the last row is 4 h.
        if (hours * 3600 > longest) break;
        std::vector<int> floors;
        // A shorter run still counts in later rows with its final floor, because At returns its
        // last sample.
        for (const auto& run : runs)
            floors.push_back(At(run, hours * 3600).towerBest);
        md += fmt::format("| {} | {} |\n", Duration(hours * 3600), Median(floors));
    }
    std::int64_t refused = 0;
    for (const auto& run : runs)
        refused += run.refused;
    md += fmt::format("\nRefused events: {}\n", refused);
    // The files are written one after another and the first failure ends the report; those written
    // before it stay.
    if (!WriteFile(options.outDir / "balance.md", md, error)) return false;
    if (!WriteFile(options.outDir / "balance.csv", Csv(runs), error)) return false;
    const auto svg = options.outDir / "balance.svg";
    if (!WriteFile(svg, Plot(runs, options.title), error)) return false;
    if (options.rsvgConvert.empty()) return true;
    // The PNG is an extra made from the SVG, so its failure does not fail the report. The function
    // then returns true with the reason in `error`, which a caller has to read even after success.
    Rasterize(options.rsvgConvert, svg, options.outDir / "balance.png", error);
    return true;
}

} // namespace Balance
