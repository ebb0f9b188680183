// A particle effect as an asset: emitters with ranges that each particle draws from. The engine's
// particle systems play it; the numbers are in the units of the node the effect is attached to.
#pragma once

#include "engine/render/DrawList.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
};

struct EmitterDefinition {
    std::string name;
    std::string sprite; // sprite asset of the same pack; empty draws soft squares
    int burst = 0;      // particles emitted at once when the effect plays
    float rate = 0.0f;  // particles per second while the effect runs
    FloatRange lifetime{1.0f, 1.0f};
    FloatRange speed{0.0f, 0.0f};
    FloatRange angle{0.0f, 360.0f}; // direction of travel, degrees, 0 = right, counter-clockwise
    FloatRange spin{0.0f, 0.0f};    // degrees per second
    FloatRange startSize{10.0f, 10.0f};
    FloatRange endSize{10.0f, 10.0f};
    Vec2 gravity;        // acceleration, y up
    float radius = 0.0f; // particles start within this distance of the centre
    Color startColor = Color::White();
    Color endColor = Color::White();
    EBlend blend = EBlend::Alpha;
};

struct EffectDefinition {
    std::string name;
    float duration = 1.0f; // how long emitters with a rate keep emitting
    bool loop = false;     // emit again from the start after `duration`
    std::vector<EmitterDefinition> emitters;

    // The longest a particle of a non-looping effect can still be alive after it starts.
    float Lifetime() const;

    static std::shared_ptr<const EffectDefinition> Parse(std::string_view json, const std::string& name,
                                                         std::string& error);
};

} // namespace Engine
