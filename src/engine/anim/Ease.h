// Easing curves for tweens: each maps progress 0..1 to eased progress (0 at 0, 1 at 1).
#pragma once

#include <cstdint>

namespace Engine {

enum class EEase : std::uint8_t { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutSine, OutBack };

// What a tween uses when none is given.
inline constexpr EEase kDefaultEase = EEase::OutQuad;

float Evaluate(EEase ease, float t);

} // namespace Engine
