// What many balance players' runs add up to: a table of the time each stage takes to open, gold earned
// against gold spent, and the tower floor against time, as Markdown, CSV and a plot (SVG, and PNG when
// rsvg-convert is installed).
#pragma once

#include "BalancePlayer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Balance {

struct RunResult {
    std::vector<Sample> history;
    std::vector<Milestone> milestones;
    std::int64_t refused = 0;
};

struct ReportOptions {
    std::filesystem::path outDir;
    std::string title;
    std::string rsvgConvert = "rsvg-convert"; // empty: write no PNG
};

// Writes balance.md, balance.csv, balance.svg and balance.png under outDir. False with `error` set when
// a file cannot be written; a missing rsvg-convert only leaves the PNG out (and says so in `error`).
bool WriteReport(const std::vector<RunResult>& runs, const ReportOptions& options, std::string& error);

// The Markdown table alone: per stage, the median time and actions to its first clear over the runs,
// the fastest and slowest run, and the median gold earned and spent by then.
std::string StageTable(const std::vector<RunResult>& runs);

// The figures the curve is held to (longest stage, largest step between stages, the whole game, the
// longest wait for a new tower floor), each beside its target, as a Markdown table.
std::string Checks(const std::vector<RunResult>& runs);

// Two variants played by the same players with the same seeds: per stage, the median first clear and
// the time on the stage of each, and their difference.
std::string CompareTable(const std::vector<RunResult>& a, const std::vector<RunResult>& b);

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error);

// The median number of the stage a player stands at after `actions` actions (0..15).
int PredictedFrontier(const std::vector<RunResult>& runs, std::int64_t actions);

} // namespace Balance
