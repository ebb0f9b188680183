// The contact sheet: every unit in each of its animations (three frames each), every picture of the items
// pack, every effect mid-play and every background, drawn with the SDL software renderer from the built
// packs, so the art can be judged as the game will show it.
#pragma once

#include <filesystem>
#include <ostream>

namespace AssetGen {

// Reads the packs in `packDir` and writes the sheet to `sheet`, plus each full-size page beside it
// (<sheet stem>-pageNN.png). False after printing the problem to `log`.
bool WriteContactSheet(const std::filesystem::path& packDir, const std::filesystem::path& sheet, std::ostream& log);

} // namespace AssetGen
