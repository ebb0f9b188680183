// assetgen: builds the asset packs from the sources in assets/ (run by the build; see PackBuilder.h), or
// draws the contact sheet of built packs (see ContactSheet.h), or checks them (see AssetCheck.h).
#include "AssetCheck.h"
#include "ContactSheet.h"
#include "PackBuilder.h"

#include <CLI/CLI.hpp>
#include <iostream>

// Parses the command line into option structs, then runs one of three jobs, testing for them in a
// fixed order: checking packs wins over drawing the contact sheet, and building is what remains.
// The exit code is 0 on success, 1 when the chosen job reports failure and 2 when a job that needs
// the assets folder was not given one. A parse error or a help request leaves main inside
// CLI11_PARSE.
int main(int argc, char** argv) {
    CLI::App app{"Builds Floorbreaker's asset packs from the sources in assets/"};
    AssetGen::Options options;
    std::filesystem::path sheet;
    // Not marked required, because the contact sheet may run without it; the check and build
    // branches test for an empty path themselves.
    app.add_option("--assets", options.assets, "the assets/ source folder")->check(CLI::ExistingDirectory);
    app.add_option("--out", options.out, "where the .pack files go (or are read from, for the sheet)")
        ->required();
    app.add_option("--work", options.work, "folder for intermediate files (default: <out>/work)");
    app.add_option("--rsvg", options.rsvg, "the rsvg-convert program")->capture_default_str();
    app.add_option("--contact-sheet", sheet, "draw the contact sheet of the packs in --out to this PNG");
    std::filesystem::path icon;
    app.add_option("--icon", icon, "the application icon (PNG) to show on the contact sheet");
    bool check = false;
    AssetGen::CheckOptions checkOptions;
    app.add_flag("--check", check, "check the packs in --out against --assets, --source and --font");
    app.add_option("--source", checkOptions.source, "the game's sources, scanned for the names they ask for");
    app.add_option("--font", checkOptions.font, "the font collection that must draw every text");
    CLI11_PARSE(app, argc, argv);
    if (check) {
        if (options.assets.empty()) {
            std::cerr << "assetgen: --assets is required to check packs\n";
            return 2;
        }
        checkOptions.assets = options.assets;
        checkOptions.packs = options.out;
        return AssetGen::CheckAssets(checkOptions, std::cout) ? 0 : 1;
    }
    if (!sheet.empty()) {
        return AssetGen::WriteContactSheet({options.out, options.assets, icon}, sheet, std::cerr) ? 0 : 1;
    }
    if (options.assets.empty()) {
        std::cerr << "assetgen: --assets is required to build packs\n";
        return 2;
    }
    // The default depends on --out, so it can only be filled in after parsing: --out packs gives
    // packs/work.
    if (options.work.empty()) options.work = options.out / "work";
    return AssetGen::BuildPacks(options, std::cerr) ? 0 : 1;
}
