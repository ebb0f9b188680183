// The stage picture: a screen-sized sprite with a clear sky at the top and solid ground below. The
// software renderer pays for every blended pixel, so the picture is drawn in bands: rows that are
// wholly clear are left out, wholly opaque rows are copied without blending, only the rows between
// (the skyline) are blended. Nothing is drawn while the picture is off the screen.
#pragma once

#include "engine/render/SpriteRenderer.h"

#include <cstdint>

namespace Varnel {

class PictureRenderer : public Engine::SpriteRenderer {
public:
    // Rows of a region counted from its top: [0, clearRows) have no visible pixel, [opaqueFrom,
    // height) no see-through one.
    struct Bands {
        int clearRows = 0;
        int opaqueFrom = 0;
    };
    static Bands BandsOf(const Engine::Image& image, Engine::Rect region);

    // The local y (node space, y up) from which the picture hides whatever lies behind it downwards;
    // the top of the picture when it has no opaque rows at the bottom.
    float OpaqueTop() const;
    // The local y of the picture's bottom edge.
    float OpaqueBottom() const { return -(1.0f - GetSprite().pivot.y) * Size().y; }

    void Draw(const Engine::DrawContext& context) override;

private:
    const Bands& CurrentBands() const;

    mutable Bands _bands;
    mutable std::uint64_t _bandsImage = 0;
    mutable std::uint32_t _bandsVersion = 0;
    mutable Engine::Rect _bandsRegion;
};

} // namespace Varnel
