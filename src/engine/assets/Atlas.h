// A sprite atlas: one image holding many named regions (item icons, a skeleton's parts).
#pragma once

#include "engine/render/Sprite.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct AtlasRegion {
    std::string name;
    Rect rect; // pixels of the atlas image
    Vec2 pivot{0.5f, 0.5f};
};

class Atlas {
public:
    Atlas(std::string name, ImagePtr image, std::vector<AtlasRegion> regions, float pixelsPerUnit = 100.0f);

    const std::string& Name() const { return _name; }
    const ImagePtr& Image() const { return _image; }
    float PixelsPerUnit() const { return _pixelsPerUnit; }
    const std::vector<AtlasRegion>& Regions() const { return _regions; }

    // Null when the atlas has no region of that name.
    const AtlasRegion* FindRegion(std::string_view name) const;
    // The region as a sprite; invalid (no image) when the region is missing.
    Sprite GetSprite(std::string_view name) const;

private:
    std::string _name;
    ImagePtr _image;
    std::vector<AtlasRegion> _regions;
    std::map<std::string, std::size_t, std::less<>> _byName;
    float _pixelsPerUnit;
};

} // namespace Engine
