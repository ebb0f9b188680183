// The subsystems that add to the main scene, in drawing order. Each adds its part here.
#include "game/app/MainSceneParts.h"

namespace Varnel {

void RegisterGameParts() {}

} // namespace Varnel
