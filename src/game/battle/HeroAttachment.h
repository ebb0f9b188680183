// The hero's weapon: the skeleton's weapon slot shows the atlas region of the equipped weapon's kind,
// following the player record's equipped weapon for the life of the scene.
#pragma once

#include "engine/object/Component.h"
#include "engine/render/Sprite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class SkeletonAnimation;
}

namespace Varnel {

class HeroAttachment : public Engine::Component {
public:
    struct SlotRegionPair {
        std::string slot;
        std::string region;
    };

    std::string defaultSkin = "default";
    std::string weaponSlot = "weapon";
    std::string weaponKey = "Weapon";
    // One pair per weapon kind: the kind is the weapon's tablekey - 1.
    std::vector<SlotRegionPair> attachments{{"weapon", "sword_d"},
                                            {"weapon", "sword_c"},
                                            {"weapon", "sword_b"},
                                            {"weapon", "sword_a"},
                                            {"weapon", "sword_s"}};

    // Shows weapon kind `weaponIdx`; an index outside `attachments` keeps the last weapon, a region the
    // atlas lacks empties the slot. Nothing while disabled or without an atlas.
    void Apply(int weaponIdx);
    // Dresses the weapon slot with the atlas region named like the picture (no game code calls it).
    void ChangeWeapon(const Engine::Sprite& sprite);
    int AppliedIndex() const { return _applied; }

protected:
    void Start() override;

private:
    void OnWeapon(std::int64_t invenId);

    Engine::SkeletonAnimation* _skeleton = nullptr;
    int _applied = -1;
};

} // namespace Varnel
