/*
 * Sums decaying sine shakes into one offset for the Camera on the same node. Earthquake adds a
 * shake with random phases; LateUpdate evaluates the list at the current time, drops expired
 * entries and hands over the total. Disabling empties the list and zeroes the offset.
 */
#include "engine/anim/CameraShake.h"

#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/render/Camera.h"

#include <cmath>

namespace Engine {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

// The seed is fixed, so every instance draws the same sequence of phases.
CameraShake::CameraShake() : _random(0xC0FFEEu) {}

void CameraShake::Earthquake(float duration, float magnitude, float frequency) {
    // Rejecting a zero duration also protects the division by it in LateUpdate.
    if (duration <= 0.0f || magnitude <= 0.0f) return;
    std::uniform_real_distribution<float> phase(0.0f, kTwoPi);
    Shake shake{Time::Now(),
                duration,
                magnitude,
                frequency,
                {phase(_random), phase(_random), phase(_random), phase(_random)}};
    _shakes.push_back(shake);
}

void CameraShake::StopAll() {
    _shakes.clear();
    _offset = {};
    if (Camera* camera = GetNode().GetComponent<Camera>()) camera->SetShakeOffset({});
}

void CameraShake::LateUpdate() {
    const double now = Time::Now();
    Vec2 offset;
    for (const Shake& s : _shakes) {
        const float t = static_cast<float>(now - s.start);
        const float progress = t / s.duration;
        // For a 2 s shake the envelope is 0.5 at 0.1 s, 1 at 0.2 s and 0.5 again at 1.1 s.
        if (progress >= 1.0f) continue;
        // Up in the first tenth, then down linearly: a jolt followed by a fading rumble.
        const float envelope = progress < 0.1f ? progress / 0.1f : (1.0f - progress) / 0.9f;
        const float w = kTwoPi * s.frequency * t;
        // Two sines per axis at unrelated rates never settle into a visible pattern.
        const float x = 0.6f * std::sin(w + s.phase[0]) + 0.4f * std::sin(w * 2.37f + s.phase[1]);
        const float y = 0.6f * std::sin(w * 1.13f + s.phase[2]) + 0.4f * std::sin(w * 2.91f + s.phase[3]);
        // The weights 0.6 and 0.4 keep one shake within its magnitude per axis; overlapping shakes
        // add up and can exceed it.
        offset += Vec2{x, y} * (s.magnitude * envelope);
    }
    std::erase_if(_shakes, [now](const Shake& s) { return now - s.start >= s.duration; });
    _offset = offset;
    // Runs with an empty list too, which returns the camera to zero once the last shake expires.
    if (Camera* camera = GetNode().GetComponent<Camera>()) camera->SetShakeOffset(offset);
}

void CameraShake::OnDisable() {
    StopAll();
}

} // namespace Engine
