// A small burst wherever the player touches the screen; it lives across scene changes.
#pragma once

#include "engine/object/Component.h"

#include <vector>

namespace Engine {
class ParticleSystem;
}

namespace Varnel {

class ClickParticle : public Engine::Component {
public:
    std::vector<Engine::ParticleSystem*> _particles;

    void Play();

protected:
    void Start() override;
    void Update() override;
};

} // namespace Varnel
