// Packs pictures into one atlas page: shelves of decreasing height, a transparent gutter between cells.
#pragma once

#include "engine/assets/Atlas.h"
#include "engine/render/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace AssetGen {

struct AtlasInput {
    std::string name;
    std::shared_ptr<const Engine::Image> image;
};

struct PackedAtlas {
    std::shared_ptr<Engine::Image> page;
    std::vector<Engine::AtlasRegion> regions; // in input order
};

// The page is the narrowest power-of-two width (at least 64) whose shelves keep it no taller than wide.
PackedAtlas PackAtlas(const std::vector<AtlasInput>& inputs, int gutter = 2);

} // namespace AssetGen
