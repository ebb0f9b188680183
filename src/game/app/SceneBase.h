// The base of the three scene drivers: its start step applies the stored sound setting.
#pragma once

#include "engine/object/Component.h"

namespace Varnel {

class SceneBase : public Engine::Component {
public:
    static constexpr const char* kSoundPref = "soundplay";

protected:
    // Every driver runs this first in its own Start.
    void Start() override;
};

} // namespace Varnel
