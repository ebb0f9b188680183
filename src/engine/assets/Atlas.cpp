/*
 * Indexes the regions by name once, at construction, and answers later lookups through that index.
 * A sprite for a region combines the atlas image with the region's rectangle and pivot.
 */
#include "engine/assets/Atlas.h"

namespace Engine {

Atlas::Atlas(std::string name, ImagePtr image, std::vector<AtlasRegion> regions, float pixelsPerUnit)
    : _name(std::move(name)), _image(std::move(image)), _regions(std::move(regions)),
      _pixelsPerUnit(pixelsPerUnit) {
    // emplace keeps the first entry, so of two regions with the same name only the earlier one is
    // found by name.
    for (std::size_t i = 0; i < _regions.size(); ++i)
        _byName.emplace(_regions[i].name, i);
}

const AtlasRegion* Atlas::FindRegion(std::string_view name) const {
    const auto found = _byName.find(name);
    return found == _byName.end() ? nullptr : &_regions[found->second];
}

Sprite Atlas::GetSprite(std::string_view name) const {
    const AtlasRegion* region = FindRegion(name);
    if (!region) return {};
    Sprite sprite;
    sprite.image = _image;
    sprite.source = region->rect;
    sprite.pivot = region->pivot;
    sprite.pixelsPerUnit = _pixelsPerUnit;
    sprite.name = region->name;
    return sprite;
}

} // namespace Engine
