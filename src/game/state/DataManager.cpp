#include "game/state/DataManager.h"

#include "game/state/GameDocument.h"

namespace Varnel {

DataManager::User::User() {
    // A change to 0 leaves the hero's record as it was. With no hero owned yet there is nothing to keep
    // in step.
    _subscriptions += weapon.SubscribeSkipCurrent([](const std::int64_t& invenid) {
        if (invenid == 0) return;
        if (const auto hero = GameDocument::Instance().GetHero()) hero->weaponInvenid = invenid;
    });
    _subscriptions += armor.SubscribeSkipCurrent([](const std::int64_t& invenid) {
        if (invenid == 0) return;
        if (const auto hero = GameDocument::Instance().GetHero()) hero->armorInvenid = invenid;
    });
}

} // namespace Varnel
