// The include-graph check: every quoted include of src/ must point at the file's own layer or one below it.
#include "IncludeGraph.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace Layering {
namespace fs = std::filesystem;

namespace {

// The slash required after the folder keeps "game/net" from claiming "game/network/A.h". The size
// test comes first so that reading path[folder.size()] stays in range; a path equal to the folder
// itself does not match.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The layer of the longest folder that holds `path`, or null.
const Layer* LayerOf(const Rules& rules, const std::string& path) {
    const Layer* best = nullptr;
    // The longest match wins whatever the table's order: with layers "game" and "game/net", the
    // file "game/net/A.h" goes to "game/net". On equal lengths the earlier row stays.
    for (const Layer& layer : rules.layers)
        if (StartsWithFolder(path, layer.path) && (best == nullptr || layer.path.size() > best->path.size()))
            best = &layer;
    return best;
}

// Needs the layer's exact path, while LayerOf accepts files anywhere below the folder.
const Layer* Named(const Rules& rules, const std::string& path) {
    for (const Layer& layer : rules.layers)
        if (layer.path == path) return &layer;
    return nullptr;
}

// The layers reachable from `todo` through the public uses of the layers below.
std::set<std::string> Closure(const Rules& rules, std::vector<std::string> todo) {
    std::set<std::string> seen;
    while (!todo.empty()) {
        std::string next = todo.back();
        todo.pop_back();
        // A layer reached twice is expanded once, so a diamond or even a cycle in the table still
        // ends. A name with no row of its own stays in the set but leads nowhere.
        if (!seen.insert(next).second) continue;
        if (const Layer* below = Named(rules, next))
            todo.insert(todo.end(), below->uses.begin(), below->uses.end());
    }
    return seen;
}

struct Reach {
    std::set<std::string> headers; // what the layer's headers may include
    std::set<std::string> sources; // what its .cpp files may include, private links too
};

// Private links count only for the layer that lists them, since Closure goes on through public
// uses alone. If mid uses low and privately links hidden, and top uses mid, then top reaches mid
// and low but not hidden.
std::map<std::string, Reach> Reachable(const Rules& rules) {
    std::map<std::string, Reach> reach;
    for (const Layer& layer : rules.layers) {
        std::vector<std::string> all = layer.uses;
        all.insert(all.end(), layer.sourcesUse.begin(), layer.sourcesUse.end());
        reach[layer.path] = {Closure(rules, layer.uses), Closure(rules, all)};
    }
    return reach;
}

struct Include {
    int line;
    std::string target;
    bool system;
};

// Reads plain lines without preprocessing, so an include in an inactive #if branch counts like the
// others.
std::vector<Include> IncludesOf(const fs::path& file) {
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::size_t at = text.find_first_not_of(" \t");
        if (at == std::string::npos || text[at] != '#') continue;
        // Blanks may stand on both sides of the '#', so "  #  include" is found too.
        at = text.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || text.compare(at, 7, "include") != 0) continue;
        at = text.find_first_of("\"<", at + 7);
        if (at == std::string::npos) continue;
        const char close = text[at] == '"' ? '"' : '>';
        const std::size_t end = text.find(close, at + 1);
        if (end == std::string::npos) continue;
        found.push_back({line, text.substr(at + 1, end - at - 1), close == '>'});
    }
    return found;
}

bool IsSource(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".in";
}

} // namespace

Report Check(const fs::path& sourceRoot, const Rules& rules) {
    Report report;
    const auto reach = Reachable(rules);
    std::set<std::pair<std::string, std::string>> usedExceptions;
    auto excused = [&](const std::string& file, const std::string& layer) {
        for (const Exception& e : rules.exceptions)
            if ((e.file == file || StartsWithFolder(file, e.file)) && e.layer == layer) {
                usedExceptions.insert({file, layer});
                return true;
            }
        return false;
    };

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot))
        if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting gives the findings a stable one, which a
    // test comparing the whole list depends on.
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        const std::string rel = fs::relative(file, sourceRoot).generic_string();
        // Whatever is not a .cpp file, .in files included, is held to the stricter header rules.
        const bool header = file.extension() != ".cpp";
        ++report.files;
        const Layer* own = LayerOf(rules, rel);
        if (own == nullptr) {
            report.violations.push_back({rel, 0, "", "is in no layer: add its folder to the layer table"});
            continue;
        }
        for (const Include& inc : IncludesOf(file)) {
            ++report.includes;
            if (inc.system) {
                for (const SystemHeader& sys : rules.systemHeaders) {
                    // The rule matches by prefix, so "SDL" covers both SDL.h and SDL_ttf.h.
                    if (inc.target.compare(0, sys.prefix.size(), sys.prefix) != 0) continue;
                    if (!sys.scope.empty() &&
                        std::find(sys.scope.begin(), sys.scope.end(), own->path) == sys.scope.end())
                        continue;
                    const bool layerMay =
                        std::find(sys.layers.begin(), sys.layers.end(), own->path) != sys.layers.end();
                    // An exception for a system header is looked up by the bracket and the rule's
                    // prefix, such as "<nlohmann/json.hpp", not by the full include.
                    if ((!layerMay || (header && !sys.headersToo)) && !excused(rel, "<" + sys.prefix))
                        report.violations.push_back({rel, inc.line, "<" + inc.target + ">",
                                                     layerMay ? "only this layer's sources may include it"
                                                              : "this layer may not include it"});
                }
                continue;
            }
            // Quoted includes are rooted at src/, or next to the including file.
            std::string target = inc.target;
            // Seen from top/, "../low/A.h" becomes "low/A.h"; left as written it would match no
            // layer and go unjudged. A target found in neither place keeps its spelling and is
            // still judged by its folder.
            if (!fs::exists(sourceRoot / target) && fs::exists(file.parent_path() / target))
                target =
                    fs::relative(file.parent_path() / target, sourceRoot).lexically_normal().generic_string();
            const Layer* to = LayerOf(rules, target);
            if (to == nullptr || to == own) continue;
            // The lookup with at() finds its entry: own is a row of the table from which Reachable
            // made one entry per row.
            const Reach& may = reach.at(own->path);
            if (may.headers.count(to->path) != 0) continue;
            const bool privately = may.sources.count(to->path) != 0;
            if (privately && !header) continue;
            if (excused(rel, to->path)) continue;
            report.violations.push_back({rel, inc.line, "\"" + inc.target + "\"",
                                         privately
                                             ? to->path + " is linked privately: a header may not include it"
                                             : own->path + " may not include " + to->path});
        }
    }
    for (const Exception& e : rules.exceptions)
        if (usedExceptions.count({e.file, e.layer}) == 0) report.unusedExceptions.push_back(e);
    return report;
}

std::string Describe(const Finding& finding) {
    std::ostringstream out;
    out << finding.file;
    if (finding.line > 0) out << ":" << finding.line;
    if (!finding.include.empty()) out << ": #include " << finding.include;
    out << ": " << finding.problem;
    return out.str();
}

} // namespace Layering
