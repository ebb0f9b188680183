#include "game/state/SceneEvents.h"

namespace Varnel {

SceneEvents::SceneLoadedSignal& SceneEvents::SceneLoaded() {
    // Never destroyed: the game document's subscription lives to process end.
    static auto* const signal = new SceneLoadedSignal();
    return *signal;
}

} // namespace Varnel
