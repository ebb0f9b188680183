// The contact sheet: every unit in each of its animations (three frames each), the hero with every weapon,
// every picture of the items pack, the UI skin stretched as screens use it, every effect mid-play, every
// background alone and as the battle field frames it on tall and wide phones, the application icon and
// every text in the four languages, drawn with the SDL software renderer from the built packs, so the art
// can be judged as the game will show it.
#pragma once

#include <filesystem>
#include <ostream>

namespace AssetGen {

struct SheetOptions {
    std::filesystem::path packs;  // the built .pack files
    std::filesystem::path assets; // assets/ (tables and texts); empty leaves out the pages that need them
    std::filesystem::path icon;   // the rasterised application icon (PNG); empty leaves it out
};

// Reads the packs and writes the sheet to `sheet`, plus each full-size page beside it
// (<sheet stem>-pageNN.png). False after printing the problem to `log`.
bool WriteContactSheet(const SheetOptions& options, const std::filesystem::path& sheet, std::ostream& log);

} // namespace AssetGen
