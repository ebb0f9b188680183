// Lives above the scenes: fixes the frame rate at 60 and, when the back key has nothing left to close
// in the main scene, asks "Exit_Msg" before quitting. In the start and loading scenes the back key does
// nothing.
#pragma once

#include "engine/object/Component.h"

namespace Varnel {

class ApplicationCore : public Engine::Component {
public:
    static constexpr int kFrameRate = 60;

    void OnBackButton();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool _duplicate = false;
};

} // namespace Varnel
