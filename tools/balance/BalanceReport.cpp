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

// posix_spawnp in Rasterize takes the environment explicitly, so this declaration lets the
// converter inherit ours.
extern char** environ;

namespace Balance {

namespace {

// Fifteen stages are three modes of five: stage / 5 picks the mode and stage % 5 + 1 the number
// within it, so stage 7 is "Normal 3". A change here needs matching entries in kModeNames and in
// the colours of StagePanel.
constexpr int kStageCount = 15;
const char* const kModeNames[] = {"Easy", "Normal", "Hard"};

// ---- Statistics ----------------------------------------------------------------------------------

template <typename T>
T Median(std::vector<T> values) {
    // The vector is taken by value, so sorting leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values, not their mean: 10, 20, 30,
    // 40 gives 30. The list must not be empty, which callers check first.
    return values[values.size() / 2];
}

// Gives the first milestone recorded for the stage, or nullopt when the run never cleared it, so
// that callers can leave that run out of the medians.
std::optional<Milestone> MilestoneOf(const RunResult& run, int stage) {
    for (const auto& m : run.milestones)
        if (m.stageNumber == stage) return m;
    return std::nullopt;
}

std::string Duration(double seconds) {
    // Rounding to whole seconds comes before splitting, so 59.6 becomes "1m 00s" and not "0m 60s".
    // From an hour on the seconds are dropped: 3725 gives "1h 02m".
    const auto total = static_cast<std::int64_t>(std::llround(seconds));
    if (total < 3600) return fmt::format("{}m {:02}s", total / 60, total % 60);
    return fmt::format("{}h {:02}m", total / 3600, (total % 3600) / 60);
}

// The sample of a run at or just before `seconds`.
const Sample& At(const RunResult& run, double seconds) {
    // The history must hold at least one sample. The first one is also the answer when `seconds`
    // lies before it, and the returned reference lives only as long as the run.
    const Sample* last = &run.history.front();
    for (const auto& s : run.history) {
        // Stopping here relies on the samples being in order of time.
        if (s.seconds > seconds) break;
        last = &s;
    }
    return *last;
}

// Takes the last sample of each history as its end, so no history may be empty. Starting from 1
// keeps the result above zero even without runs, as the time axis is divided by it.
double LongestRun(const std::vector<RunResult>& runs) {
    double longest = 1;
    for (const auto& run : runs)
        longest = std::max(longest, run.history.back().seconds);
    return longest;
}

// ---- The SVG plot --------------------------------------------------------------------------------

struct Panel {
    // The rectangle is in SVG units, while maxX and maxY are the data values at its right and top
    // edges. Both maxima must be above zero, since X and Y divide by them.
    double x, y, w, h;
    double maxX, maxY;
    double X(double v) const { return x + w * v / maxX; }
    // SVG counts y downwards, so the value is subtracted from the bottom edge: 0 lands at y + h
    // and maxY at y.
    double Y(double v) const { return y + h - h * v / maxY; }
};

// Rounds an axis maximum up to 1, 2, 2.5, 5 or 10 times a power of ten. For 3400 the step is 1000,
// the multiples up to 2500 are too small, and the result is 5000. Zero or less gives 1, which
// avoids the logarithm and keeps the axis divisible.
double NiceCeiling(double v) {
    if (v <= 0) return 1;
    const double step = std::pow(10.0, std::floor(std::log10(v)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * step >= v) return m * step;
    // In exact arithmetic v is below ten steps and the loop has already returned; this covers
    // rounding in log10 and pow.
    return 10 * step;
}

// The g format drops trailing zeros, so 2500000 becomes "2.5M" and 5000 becomes "5k".
std::string Short(double v) {
    if (v >= 1e9) return fmt::format("{:g}G", v / 1e9);
    if (v >= 1e6) return fmt::format("{:g}M", v / 1e6);
    if (v >= 1e3) return fmt::format("{:g}k", v / 1e3);
    return fmt::format("{:g}", v);
}

// Draws the background and grid of a panel. SVG paints in document order, so this must come before
// the panel's data or the white rectangle would cover it.
void Axes(std::ostringstream& svg, const Panel& p, const std::string& title, const std::string& yLabel,
          bool timeAlongX = true, bool timeAlongY = false) {
    svg << fmt::format(R"(<rect x="{}" y="{}" width="{}" height="{}" fill="#ffffff" stroke="#c9cfd8"/>)", p.x,
                       p.y, p.w, p.h);
    svg << fmt::format(R"(<text x="{}" y="{}" font-size="20" font-weight="bold" fill="#263040">{}</text>)", p.x,
                       p.y - 14, title);
    // Five grid lines cut the panel into quarters: a maxY of 5000 is labelled 0, 1.25k, 2.5k,
    // 3.75k and 5k.
    for (int i = 0; i <= 4; ++i) {
        const double vy = p.maxY * i / 4, vx = p.maxX * i / 4;
        svg << fmt::format(R"(<line x1="{}" y1="{:.1f}" x2="{}" y2="{:.1f}" stroke="#eef1f5"/>)", p.x, p.Y(vy),
                           p.x + p.w, p.Y(vy));
        svg << fmt::format(R"(<text x="{}" y="{:.1f}" font-size="13" text-anchor="end" fill="#556070">{}</text>)",
                           p.x - 6, p.Y(vy) + 4, timeAlongY ? Duration(vy) : Short(vy));
        // The stage panel has no time along x and writes its own stage names there instead.
        if (!timeAlongX) continue;
        svg << fmt::format(R"(<text x="{:.1f}" y="{}" font-size="13" text-anchor="middle" fill="#556070">{}</text>)",
                           p.X(vx), p.y + p.h + 18, Duration(vx));
    }
    svg << fmt::format(R"(<text x="{}" y="{}" font-size="13" fill="#556070">{}</text>)", p.x + 4, p.y + 16, yLabel);
}

// Points are given in data units and mapped by the panel. Values above maxY are drawn along the
// top edge instead of leaving the panel; x is not limited, so maxX has to cover the longest run.
void Line(std::ostringstream& svg, const Panel& p, const std::vector<std::pair<double, double>>& points,
          const std::string& colour, double opacity) {
    svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2.5\" stroke-opacity=\"" << opacity
        << "\" points=\"";
    for (const auto& [x, y] : points)
        svg << fmt::format("{:.1f},{:.1f} ", p.X(x), p.Y(std::min(y, p.maxY)));
    svg << "\"/>";
}

void StagePanel(std::ostringstream& svg, const std::vector<RunResult>& runs, Panel p) {
    Axes(svg, p, "Time to the first clear of each stage (median, fastest to slowest run)", "", false, true);
    const char* colours[] = {"#4caf50", "#2196f3", "#e53935"};
    // Each stage gets an equal slot of the width, so the panel's maxX plays no part in placing the
    // bars.
    const double barW = p.w / kStageCount;
    for (int stage = 0; stage < kStageCount; ++stage) {
        // Only runs that cleared the stage count here, so a bar may stand for fewer runs than were
        // played.
        std::vector<double> times;
        for (const auto& run : runs)
            if (auto m = MilestoneOf(run, stage)) times.push_back(m->seconds);
        const double cx = p.x + barW * (stage + 0.5);
        // The label is written before the check for an empty list, so a stage nobody cleared still
        // keeps its place on the axis. It joins the mode's first letter and the number: stage 7
        // reads "N3".
        svg << fmt::format(R"(<text x="{:.1f}" y="{}" font-size="12" text-anchor="middle" fill="#556070">{}{}</text>)",
                           cx, p.y + p.h + 34, kModeNames[stage / 5][0], stage % 5 + 1);
        if (times.empty()) continue;
        std::sort(times.begin(), times.end());
        // The same upper median as Median gives, taken directly because the sorted list is also
        // needed for its two ends.
        const double median = times[times.size() / 2];
        // The top edge of the bar; the height is limited to the panel.
        const double top = p.y + p.h - p.h * std::min(1.0, median / p.maxY);
        svg << fmt::format(R"(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{:.1f}" rx="4" fill="{}"/>)",
                           cx - barW * 0.35, top, barW * 0.7, p.y + p.h - top, colours[stage / 5]);
        // The thin line runs from the fastest to the slowest clear, across the top of the bar.
        svg << fmt::format(R"(<line x1="{:.1f}" y1="{:.1f}" x2="{:.1f}" y2="{:.1f}" stroke="#263040" stroke-width="2"/>)",
                           cx, p.Y(std::min(times.front(), p.maxY)), cx, p.Y(std::min(times.back(), p.maxY)));
        svg << fmt::format(R"(<text x="{:.1f}" y="{:.1f}" font-size="11" text-anchor="middle" fill="#263040">{}</text>)",
                           cx, top - 6, Duration(median));
    }
}

// Builds the whole picture in two passes: the first finds the maxima for the scales, the second
// draws the lines of each run over the finished axes.
std::string Plot(const std::vector<RunResult>& runs, const std::string& title) {
    const double longest = LongestRun(runs);
    // Starting at 1 keeps the scales above zero when nothing was earned, climbed or cleared.
    double maxGold = 1, maxFloor = 1, maxClear = 1;
    for (const auto& run : runs) {
        for (const auto& s : run.history) {
            // Earned and spent gold share one axis, so the larger of the two sets its scale.
            maxGold = std::max<double>(maxGold, static_cast<double>(std::max(s.goldEarned, s.goldSpent)));
            maxFloor = std::max<double>(maxFloor, s.towerBest);
        }
        for (const auto& m : run.milestones)
            maxClear = std::max(maxClear, m.seconds);
    }
    std::ostringstream svg;
    svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width="1400" height="1500" font-family="Noto Sans CJK KR, sans-serif">)";
    svg << R"(<rect width="1400" height="1500" fill="#f5f7fa"/>)";
    svg << fmt::format(R"(<text x="80" y="50" font-size="28" font-weight="bold" fill="#263040">{}</text>)", title);

    StagePanel(svg, runs, {110, 120, 1240, 340, 1, NiceCeiling(maxClear)});
    // The time axis is rounded like the others: 24 h is 86400 s, which becomes 100000 s, so the
    // first quarter is labelled "6h 56m".
    const Panel gold{110, 600, 1240, 340, NiceCeiling(longest), NiceCeiling(maxGold)};
    Axes(svg, gold, "Gold earned (green) against gold spent on upgrades and combines (orange)", "gold");
    const Panel tower{110, 1080, 1240, 340, NiceCeiling(longest), NiceCeiling(maxFloor)};
    Axes(svg, tower, "Best infinity tower floor against play time", "floor");
    // Lines of several runs overlap, and being partly transparent lets the lower ones show
    // through.
    const double opacity = runs.size() > 1 ? 0.55 : 1.0;
    for (const auto& run : runs) {
        std::vector<std::pair<double, double>> earned, spent, floors;
        for (const auto& s : run.history) {
            earned.emplace_back(s.seconds, static_cast<double>(s.goldEarned));
            spent.emplace_back(s.seconds, static_cast<double>(s.goldSpent));
            floors.emplace_back(s.seconds, s.towerBest);
        }
        Line(svg, gold, earned, "#43a047", opacity);
        Line(svg, gold, spent, "#fb8c00", opacity);
        Line(svg, tower, floors, "#5e35b1", opacity);
    }
    svg << "</svg>\n";
    return svg.str();
}

// ---- Files and PNG -------------------------------------------------------------------------------

bool WriteFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still
    // seen by the check below.
    out.close();
    if (!out) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Rasterize(const std::string& program, const std::filesystem::path& svg, const std::filesystem::path& png,
               std::string& error) {
    // The arguments go to the program as they are, without a shell, so paths with spaces need no
    // quoting. argv points into these strings, so `args` must not change or go away before the
    // spawn.
    std::vector<std::string> args = {program, "--format=png", "--output", png.string(), svg.string()};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(failed). It
    // looks a bare program name up in PATH.
    if (const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)) {
        error = "no PNG written: cannot run " + program + ": " + std::strerror(failed);
        return false;
    }
    int status = 0;
    // A signal may interrupt the wait, which is then repeated. Waiting also makes sure that the
    // PNG is finished before the report returns.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A converter ended by a signal has no exit status and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "no PNG written: " + program + " failed";
        return false;
    }
    return true;
}

// One row per sample, with the runs one after another and numbered from 1 as in the lines main
// prints.
std::string Csv(const std::vector<RunResult>& runs) {
    std::string csv = "run,seconds,actions,gold_earned,gold_spent,frontier,tower_best,atk_level,hp_level\n";
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (const auto& s : runs[r].history)
            csv += fmt::format("{},{:.1f},{},{},{},{},{},{},{}\n", r + 1, s.seconds, s.actions, s.goldEarned,
                               s.goldSpent, s.frontier, s.towerBest, s.atkLevel, s.hpLevel);
    return csv;
}

} // namespace

// ---- The Markdown table --------------------------------------------------------------------------

std::string StageTable(const std::vector<RunResult>& runs) {
    std::string md = "| Stage | Runs that cleared it | Time to first clear (median) | Fastest | Slowest | "
                     "Actions (median) | Gold earned by then | Gold spent by then |\n"
                     "|---|---|---|---|---|---|---|---|\n";
    for (int stage = 0; stage < kStageCount; ++stage) {
        // The medians in a row cover only the runs that cleared the stage. With 3 of 5 clears they
        // are medians of three values, which is why the row also states the count.
        std::vector<Milestone> ms;
        for (const auto& run : runs)
            if (auto m = MilestoneOf(run, stage)) ms.push_back(*m);
        const std::string name = fmt::format("{} {}", kModeNames[stage / 5], stage % 5 + 1);
        if (ms.empty()) {
            // The empty cells keep the row at the eight columns of the header.
            md += fmt::format("| {} | 0 of {} | not reached | | | | | |\n", name, runs.size());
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
        // Each median is taken on its own, so the figures in one row may come from different runs.
        md += fmt::format("| {} | {} of {} | {} | {} | {} | {} | {} | {} |\n", name, ms.size(), runs.size(),
                          Duration(Median(secs)), Duration(*std::min_element(secs.begin(), secs.end())),
                          Duration(*std::max_element(secs.begin(), secs.end())), Median(actions), Median(earned),
                          Median(spent));
    }
    return md;
}

int PredictedFrontier(const std::vector<RunResult>& runs, std::int64_t actions) {
    std::vector<int> frontiers;
    for (const auto& run : runs) {
        // A run with no sample within the limit counts as standing at stage 0.
        int frontier = 0;
        for (const auto& s : run.history) {
            // Keeps the last sample within the limit and relies on the action count never falling.
            // With samples at 0, 100 and 250 actions and a limit of 200, the one at 100 decides.
            if (s.actions > actions) break;
            frontier = s.frontier;
        }
        frontiers.push_back(frontier);
    }
    // Median needs at least one value, so no runs at all gives 0.
    return frontiers.empty() ? 0 : Median(frontiers);
}

bool WriteReport(const std::vector<RunResult>& runs, const ReportOptions& options, std::string& error) {
    std::error_code ec;
    // A folder that already exists is no error here, and the files in it are overwritten.
    std::filesystem::create_directories(options.outDir, ec);
    if (ec) {
        error = "cannot create " + options.outDir.string() + ": " + ec.message();
        return false;
    }
    std::string md = "# " + options.title + "\n\n" + StageTable(runs) + "\n## Tower\n\n| Play time | Best floor (median) |\n|---|---|\n";
    const double longest = LongestRun(runs);
    for (const double hours : {0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 24.0, 48.0, 96.0}) {
        // Rows stop at the longest run. Without runs `longest` is 1, so the loop ends before
        // Median could meet an empty list.
        if (hours * 3600 > longest) break;
        std::vector<int> floors;
        // A run that ended earlier still counts, with its last sample.
        for (const auto& run : runs)
            floors.push_back(At(run, hours * 3600).towerBest);
        md += fmt::format("| {} | {} |\n", Duration(hours * 3600), Median(floors));
    }
    std::int64_t refused = 0;
    for (const auto& run : runs)
        refused += run.refused;
    md += fmt::format("\nRefused events: {}\n", refused);
    if (!WriteFile(options.outDir / "balance.md", md, error)) return false;
    if (!WriteFile(options.outDir / "balance.csv", Csv(runs), error)) return false;
    // The SVG has to be complete on disk before Rasterize, which hands its path to the converter.
    const auto svg = options.outDir / "balance.svg";
    if (!WriteFile(svg, Plot(runs, options.title), error)) return false;
    if (options.rsvgConvert.empty()) return true;
    // The result is dropped on purpose: a missing PNG leaves the report valid, but `error` is then
    // set although the return is true, so callers should look at both.
    Rasterize(options.rsvgConvert, svg, options.outDir / "balance.png", error);
    return true;
}

} // namespace Balance
