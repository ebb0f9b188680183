/*
 * Pins the rules that turn owned items and the player's values into attack, hit points, stat text
 * and the equipped mark. Each test fills UserItems and USER, then calls the rule functions, which
 * find the equipped piece through the inventory id in the weapon or armor slot.
 */
#include "game/state/ItemTableGameRules.h"

#include "GameStateFixture.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"

#include <gtest/gtest.h>

namespace Varnel::Testing {
namespace {

using ItemTableGameRulesTest = GameStateTest;

// Serves as the buffed value of atktime and hptime, where 0 means no buff.
constexpr std::int64_t kBuffEnd = 1700000000000;

TEST_F(ItemTableGameRulesTest, HeroAttack) {
    // Attack is 1 plus the upgrade level, plus row atk and owned level when a weapon is equipped:
    // 1 + 4 + 10 + 3 = 18. A buff doubles that to 36, but without a weapon the result stays 5.
    struct Case {
        const char* name;
        bool withWeapon;
        int upgradeLevel;
        std::int64_t atktime;
        int expected;
    };
    // The weapon's row has atk 10 and the owned level is 3.
    const Case cases[] = {
        {"no weapon, no buff", false, 4, 0, 5},
        {"no weapon, buff does not double", false, 4, kBuffEnd, 5},
        {"weapon", true, 4, 0, 18},
        {"weapon, buffed", true, 4, kBuffEnd, 36},
        {"weapon, level 0", true, 0, 0, 14},
    };
    for (const auto& c : cases) {
        // The weapon slot is written only when withWeapon is set, so a value from an earlier case
        // would otherwise remain.
        Reset();
        auto& user = DataManager::Instance().USER;
        auto hero = OwnHero(1);
        // Owned in every case, which shows that owning a weapon without equipping it adds nothing.
        OwnEquipment(2001, EEquipType::Weapon, 77, 10, 3);
        if (c.withWeapon) user.weapon.SetValue(77);
        user.atk.SetValue(c.upgradeLevel);
        user.atktime.SetValue(c.atktime);
        EXPECT_EQ(GetPlayerATK(*hero), c.expected) << c.name;
    }
}

TEST_F(ItemTableGameRulesTest, HeroHitPointsAndStatText) {
    auto& user = DataManager::Instance().USER;
    auto hero = OwnHero(1);
    EXPECT_EQ(GetPlayerHP(*hero), 1);

    auto armor = OwnEquipment(3001, EEquipType::Armor, 88, 50, 2);
    EXPECT_EQ(GetMainStat(*armor), "LEVEL : 2\nHP : 52");
    user.armor.SetValue(88);
    user.hp.SetValue(3);
    // 1 + 3 for the upgrade level + 52 for the armour makes 56, and the buff doubles it to 112.
    EXPECT_EQ(GetPlayerHP(*hero), 56);
    user.hptime.SetValue(kBuffEnd);
    EXPECT_EQ(GetPlayerHP(*hero), 112);

    user.atk.SetValue(4);
    EXPECT_EQ(GetMainStat(*hero), "ATK : 5\nHP : 112");
    EXPECT_EQ(GetMainStat(*Owned(kGoldItemKey, EItemType::Goods, 60)), "");
}

TEST_F(ItemTableGameRulesTest, EquippedIdThatIsNotOwnedCountsAsNoEquipment) {
    auto& user = DataManager::Instance().USER;
    auto hero = OwnHero(1);
    user.weapon.SetValue(404);
    user.atk.SetValue(4);
    user.atktime.SetValue(kBuffEnd);
    // 1 + 4, with no doubling: the buff needs a weapon that is really found.
    EXPECT_EQ(GetPlayerATK(*hero), 5);
}

TEST_F(ItemTableGameRulesTest, EquippedMeansNamedByWeaponOrArmor) {
    auto& user = DataManager::Instance().USER;
    auto weapon = OwnEquipment(2001, EEquipType::Weapon, 7, 10, 0);
    auto other = OwnEquipment(2001, EEquipType::Weapon, 8, 10, 0);
    EXPECT_FALSE(IsEquip(*weapon));
    // The armour slot's id decides, whatever kind of item it names.
    user.armor.SetValue(7);
    EXPECT_TRUE(IsEquip(*weapon));
    // Both swords share row key 2001, so the inventory id is what counts.
    EXPECT_FALSE(IsEquip(*other));
    user.weapon.SetValue(8);
    EXPECT_TRUE(IsEquip(*other));
    // A record without an inventory id is never equipped, even with an empty slot.
    user.armor.SetValue(0);
    EXPECT_FALSE(IsEquip(ItemTable::Data()));
}

} // namespace
} // namespace Varnel::Testing
