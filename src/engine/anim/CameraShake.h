// Camera shake on the camera of the same node: an earthquake rumble that rises quickly and dies away
// over its duration. Several shakes add up. Moves only the view, never the node.
#pragma once

#include "engine/object/Component.h"
#include "engine/render/Types.h"

#include <random>
#include <vector>

namespace Engine {

class CameraShake : public Component {
public:
    CameraShake();
    // `magnitude` is the largest displacement in world units; `frequency` the rumble's speed (Hz).
    void Earthquake(float duration, float magnitude = 0.15f, float frequency = 18.0f);
    void StopAll();
    bool IsShaking() const { return !_shakes.empty(); }
    // The displacement now (also what the camera shows).
    Vec2 Offset() const { return _offset; }

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Shake {
        double start;
        float duration;
        float magnitude;
        float frequency;
        float phase[4];
    };
    std::vector<Shake> _shakes;
    std::mt19937 _random;
    Vec2 _offset;
};

} // namespace Engine
