/*
 * Builds a particle node from an effect in the particle pack and starts it. The pack and the
 * effect are checked before the node is created, so a null result leaves the parent unchanged.
 */
#include "game/ui/UiEffects.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/AssetPackStore.h"
#include "engine/object/Node.h"
#include "game/ui/UiImages.h"

#include <string>
#include <vector>

namespace Varnel {

Engine::Node* UiEffects::Spawn(std::string_view name, Engine::Node& parent) {
    const auto* store = UiImages::Store();
    const auto* pack = store != nullptr ? store->At(Engine::EAssetBundle::particle) : nullptr;
    if (pack == nullptr) return nullptr;
    auto effect = pack->GetEffect(name);
    if (!effect) return nullptr;
    std::vector<Engine::Sprite> sprites;
    // One sprite is added per emitter, an empty one where the name is blank or not found, so both
    // lists keep the same order and length.
    for (const auto& emitter : effect->emitters) {
        Engine::Sprite sprite;
        if (!emitter.sprite.empty()) {
            if (auto found = pack->GetSprite(emitter.sprite)) sprite = *found;
        }
        sprites.push_back(std::move(sprite));
    }
    Engine::Node& node = parent.CreateChild(std::string(name), Engine::ETransformKind::Rect);
    node.Place({0.5f, 0.5f}, {0, 0}, {});
    auto& particles = node.AddComponent<Engine::ParticleSystem>();
    particles.SetEffect(effect.Ptr(), std::move(sprites));
    particles.SetStopAction(Engine::EStopAction::Destroy);
    particles.Play();
    // The node destroys itself when the effect stops, so the pointer must not be used past that.
    return &node;
}

} // namespace Varnel
