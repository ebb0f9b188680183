// SVG to engine image through rsvg-convert (librsvg2-bin), run without a shell.
#pragma once

#include "engine/render/Image.h"

#include <filesystem>
#include <memory>
#include <string>

namespace AssetGen {

class Rasterizer {
public:
    // `workDir` holds the intermediate PNG files.
    Rasterizer(std::string program, std::filesystem::path workDir);

    // At the SVG's own pixel size. Null with `error` set when rsvg-convert fails.
    std::shared_ptr<Engine::Image> Rasterize(const std::filesystem::path& svg, std::string& error);

private:
    std::string _program;
    std::filesystem::path _workDir;
    int _counter = 0;
};

} // namespace AssetGen
