// The item rules that read the player record and the owned items.
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "tables/ItemTable.h"

#include <optional>

namespace Varnel {

namespace {

// The equipped record under invenid; none when nothing is equipped or the id is not owned.
std::shared_ptr<ItemTable::Data> OwnedEquipment(std::int64_t invenid) {
    if (invenid == 0) return nullptr;
    const auto* found = GameDocument::Instance().UserItems.Find(invenid);
    return found ? *found : nullptr;
}

} // namespace

bool ItemTableData::IsEquip() const {
    // 0 stands for "nothing equipped", so a record without an inventory id is never equipped.
    if (invenID == 0) return false;
    const auto& user = DataManager::Instance().USER;
    return invenID == user.weapon.Value() || invenID == user.armor.Value();
}

int ItemTableData::GetPlayerATK() const {
    const auto& user = DataManager::Instance().USER;
    std::optional<int> weaponAtk;
    if (const auto weapon = OwnedEquipment(weaponInvenid)) weaponAtk = weapon->GetWeaponATK();
    return HeroStat(weaponAtk, user.atk.Value(), user.atktime.Value() != 0);
}

int ItemTableData::GetPlayerHP() const {
    const auto& user = DataManager::Instance().USER;
    std::optional<int> armorHp;
    if (const auto armor = OwnedEquipment(armorInvenid)) armorHp = armor->GetArmorHP();
    return HeroStat(armorHp, user.hp.Value(), user.hptime.Value() != 0);
}

std::string ItemTableData::GetMainStat() const {
    if (type != EItemType::Unit) return MainStatText(*this, 0, 0);
    return MainStatText(*this, GetPlayerATK(), GetPlayerHP());
}

} // namespace Varnel
