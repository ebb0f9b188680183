// Effects the screens play from the "particle" pack, as children of a UI node.
#pragma once

#include <string_view>

namespace Engine {
class Node;
}

namespace Varnel {

class UiEffects {
public:
    UiEffects() = delete;
    // Creates the effect `name` at `parent`'s position as its child, playing once and then removing
    // itself. Nothing when the pack or the effect is missing.
    static Engine::Node* Spawn(std::string_view name, Engine::Node& parent);
};

} // namespace Varnel
