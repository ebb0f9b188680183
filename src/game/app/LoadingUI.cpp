#include "game/app/LoadingUI.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"

#include <cmath>

namespace Varnel {

void LoadingUI::Update() {
    if (rectComponent == nullptr) return;
    // Clockwise on screen; kept within a turn so the angle never loses precision.
    const float angle = rectComponent->LocalRotation() - rotateSpeed * Engine::Time::DeltaTime();
    rectComponent->SetLocalRotation(std::fmod(angle, 360.0f));
}

} // namespace Varnel
