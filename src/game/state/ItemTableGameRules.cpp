// The item rules that read the player record and the owned items.
#include "game/state/ItemTableGameRules.h"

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

bool IsEquip(const ItemTable::Data& record) {
    // 0 stands for "nothing equipped", so a record without an inventory id is never equipped.
    if (record.invenID == 0) return false;
    const auto& user = DataManager::Instance().USER;
    return record.invenID == user.weapon.Value() || record.invenID == user.armor.Value();
}

int GetPlayerATK(const ItemTable::Data& hero) {
    const auto& user = DataManager::Instance().USER;
    std::optional<int> weaponAtk;
    if (const auto weapon = OwnedEquipment(hero.weaponInvenid)) weaponAtk = weapon->GetWeaponATK();
    return ItemTable::Data::HeroStat(weaponAtk, user.atk.Value(), user.atktime.Value() != 0);
}

int GetPlayerHP(const ItemTable::Data& hero) {
    const auto& user = DataManager::Instance().USER;
    std::optional<int> armorHp;
    if (const auto armor = OwnedEquipment(hero.armorInvenid)) armorHp = armor->GetArmorHP();
    return ItemTable::Data::HeroStat(armorHp, user.hp.Value(), user.hptime.Value() != 0);
}

std::string GetMainStat(const ItemTable::Data& record) {
    if (record.type != EItemType::Unit) return ItemTable::Data::MainStatText(record, 0, 0);
    return ItemTable::Data::MainStatText(record, GetPlayerATK(record), GetPlayerHP(record));
}

} // namespace Varnel
