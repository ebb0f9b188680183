/*
 * Schedules its node's destruction at Start; a delay of 0 leaves it alone.
 */
#include "game/battle/ParticleController.h"

#include "engine/object/Node.h"

namespace Varnel {

void ParticleController::Start() {
    if (_destoryTime != 0.0f) GetNode().Destroy(_destoryTime);
}

} // namespace Varnel
