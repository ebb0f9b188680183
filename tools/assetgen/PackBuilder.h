// Builds the game's asset packs from the sources under assets/:
//
//   art/<pack>/sprites/*.svg            sprites            (any pack)
//   art/<pack>/backgrounds/*.svg        backgrounds        (any pack)
//   art/<pack>/atlases/<Atlas>/*.svg    one atlas per folder, a region per file
//   art/<pack>/templates/*.json         node templates
//   art/<pack>/borders.json             9-slice borders of sprites (checked; see assets/README.md)
//   skeletons/*.json                    skeletons, into the pack "unit"
//   effects/*.json                      particle effects, into the pack "particle"
//   sounds/*.json                       synthesised sounds, into the pack "sound"
//
// Asset names are the file names without extension. Every pack is read back with the game's own
// loader and every asset decoded before the file is written, so a bad source fails the build.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace AssetGen {

// The packs in load order (their position is the pack number), then the sound pack.
inline const std::vector<std::string> kPackNames = {"unit", "items", "particle", "background", "sound"};

struct Options {
    std::filesystem::path assets;
    std::filesystem::path out;
    std::filesystem::path work;
    std::string rsvg = "rsvg-convert";
};

// Returns false after printing every problem found to `log`.
bool BuildPacks(const Options& options, std::ostream& log);

} // namespace AssetGen
