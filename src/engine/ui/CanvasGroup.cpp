/*
 * Climbs from the node through its parents, stopping at the first enabled group that refuses;
 * without groups interaction is allowed.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/object/Node.h"

namespace Engine {

bool CanvasGroup::AllowsInteraction(const Node& node) {
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        for (CanvasGroup* group : n->GetComponents<CanvasGroup>()) {
            if (group->Enabled() && !group->Interactable()) return false;
        }
    }
    return true;
}

} // namespace Engine
