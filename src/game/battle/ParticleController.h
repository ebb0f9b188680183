// A one-shot effect that removes its object a few seconds after it appears.
#pragma once

#include "engine/object/Component.h"

namespace Varnel {

class ParticleController : public Engine::Component {
public:
    float _destoryTime = 5.0f;

protected:
    void Start() override;
};

} // namespace Varnel
