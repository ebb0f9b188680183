/*
 * Turns a tween's progress, clamped to 0..1 first, into eased progress with one formula per curve
 * and no state.
 */
#include "engine/anim/Ease.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float Evaluate(EEase ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case EEase::Linear:
        return t;
    case EEase::InQuad:
        return t * t;
    case EEase::OutQuad:
        return t * (2.0f - t);
    case EEase::InOutQuad:
        // Both halves give 0.5 at t = 0.5, so the curve has no jump.
        return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case EEase::InCubic:
        return t * t * t;
    case EEase::OutCubic: {
        const float u = 1.0f - t;
        return 1.0f - u * u * u;
    }
    case EEase::InOutSine:
        return 0.5f - 0.5f * std::cos(t * 3.14159265358979f);
    case EEase::OutBack: {
        // A slight overshoot that settles back at 1.
        constexpr float kOvershoot = 1.70158f;
        // u runs from -1 to 0: t = 0 gives 1 + 1 * (-2.70158 + 1.70158) = 0.
        const float u = t - 1.0f;
        return 1.0f + u * u * ((kOvershoot + 1.0f) * u + kOvershoot);
    }
    }
    return t;
}

} // namespace Engine
