// The asset check: the built packs, the tables and the texts against what the game asks of them. Every
// name the game code or a table row uses must resolve in its pack, every unit skeleton must carry the
// five battle animations, every term must read in all four languages and the font must draw it.
#pragma once

#include <filesystem>
#include <ostream>

namespace AssetGen {

struct CheckOptions {
    std::filesystem::path assets; // assets/ (tables, localization)
    std::filesystem::path packs;  // the built .pack files
    std::filesystem::path source; // the game's sources (src/game), scanned for the names they ask for
    std::filesystem::path font;   // the font collection the game draws text with; empty skips that check
};

// Prints one line per problem and a closing "N passed, N failed" line; true when nothing failed.
bool CheckAssets(const CheckOptions& options, std::ostream& log);

} // namespace AssetGen
