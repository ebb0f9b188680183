#include "game/battle/HeroAttachment.h"

#include "engine/object/Node.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/battle/UnitController.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"

namespace Varnel {

void HeroAttachment::Start() {
    _skeleton = GetNode().GetComponentInChildren<Engine::SkeletonAnimation>(Engine::EFind::IncludeInactive);
    Subscriptions().Add(DataManager::Instance().USER.weapon.Subscribe(
        [this](const std::int64_t& invenId) { OnWeapon(invenId); }));
    // A new skeleton (the hero's record set after start, or set again) comes with its default weapon:
    // dress it again with the one worn. The unit's own subscription, made before, has re-dressed it.
    if (auto* unit = GetNode().GetComponent<UnitController>()) {
        Subscriptions().Add(
            unit->unitData.SubscribeSkipCurrent([this](const std::shared_ptr<ItemTable::Data>&) {
                OnWeapon(DataManager::Instance().USER.weapon.Value());
            }));
    }
}

void HeroAttachment::OnWeapon(std::int64_t invenId) {
    // Unequipping leaves the last weapon on the hero; so does an id no longer owned.
    if (invenId == 0) return;
    const auto* item = GameDocument::Instance().UserItems.Find(invenId);
    if (item == nullptr || !*item) return;
    Apply((*item)->tablekey - 1);
}

void HeroAttachment::Apply(int weaponIdx) {
    if (!IsActiveAndEnabled() || _skeleton == nullptr) return;
    Engine::Skeleton* skeleton = _skeleton->GetSkeleton();
    if (skeleton == nullptr || !skeleton->AtlasPtr()) return;
    if (weaponIdx < 0 || static_cast<std::size_t>(weaponIdx) >= attachments.size()) return;
    const SlotRegionPair& pair = attachments[static_cast<std::size_t>(weaponIdx)];
    if (skeleton->SetSlotRegion(pair.slot, pair.region)) _applied = weaponIdx;
}

void HeroAttachment::ChangeWeapon(const Engine::Sprite& sprite) {
    // Attachments show atlas regions, so a picture dresses the slot through the region of its name.
    if (_skeleton == nullptr || _skeleton->GetSkeleton() == nullptr || sprite.name.empty()) return;
    Engine::Skeleton& skeleton = *_skeleton->GetSkeleton();
    if (!skeleton.AtlasPtr()) return;
    skeleton.SetSlotRegion(weaponSlot, sprite.name);
    _skeleton->Advance(0.0f);
}

} // namespace Varnel
