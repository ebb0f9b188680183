// assetgen: builds the asset packs from the sources in assets/ (run by the build; see PackBuilder.h).
#include "PackBuilder.h"

#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"Builds Floorbreaker's asset packs from the sources in assets/"};
    AssetGen::Options options;
    app.add_option("--assets", options.assets, "the assets/ source folder")
        ->required()
        ->check(CLI::ExistingDirectory);
    app.add_option("--out", options.out, "where the .pack files go")->required();
    app.add_option("--work", options.work, "folder for intermediate files (default: <out>/work)");
    app.add_option("--rsvg", options.rsvg, "the rsvg-convert program")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    if (options.work.empty()) options.work = options.out / "work";
    return AssetGen::BuildPacks(options, std::cerr) ? 0 : 1;
}
