/*
 * Checks the player's record held by DataManager: its starting values, and how a change of weapon
 * or armor reaches the hero. Setting either member to a new id copies that id into the hero item,
 * if one is owned. The copy depends on the value changing and on it not being 0, so the order of
 * the assignments matters in these tests.
 */
#include "game/state/DataManager.h"

#include "GameStateFixture.h"

#include <gtest/gtest.h>

namespace Varnel::Testing {
namespace {

using DataManagerTest = GameStateTest;

TEST_F(DataManagerTest, NewRecordStartsAtInitialValues) {
    const DataManager::User user;
    EXPECT_EQ(user.elogintype, ELoginType::None);
    EXPECT_EQ(user.version, "");
    EXPECT_EQ(user.token.Value(), "");
    const std::int64_t wide[] = {user.score, user.gold, user.weapon, user.armor, user.atktime, user.hptime};
    for (const auto value : wide)
        EXPECT_EQ(value, 0);
    // Brace initialisation allows no narrowing, so a member that yields 64 bits would not build in
    // this list.
    const int narrow[] = {user.diamond, user.stage,       user.infinitystage, user.infinityticket,
                          user.hp,      user.atk,         user.mode,          user.admove,
                          user.rank,    user.bonusdiamond};
    for (const auto value : narrow)
        EXPECT_EQ(value, 0);
    // Goods beyond the 32-bit range fit.
    DataManager::User big;
    big.gold.SetValue(5000000000);
    EXPECT_EQ(big.gold.Value(), 5000000000);
}

TEST_F(DataManagerTest, EquipmentChangesCopyIntoTheHero) {
    auto& user = DataManager::Instance().USER;
    auto hero = OwnHero(1);

    user.weapon.SetValue(101);
    user.armor.SetValue(202);
    EXPECT_EQ(hero->weaponInvenid, 101);
    EXPECT_EQ(hero->armorInvenid, 202);

    // Unequipping leaves the hero's ids as they were.
    user.weapon.SetValue(0);
    user.armor.SetValue(0);
    EXPECT_EQ(hero->weaponInvenid, 101);
    EXPECT_EQ(hero->armorInvenid, 202);

    // Setting the value already held notifies nobody.
    user.weapon.SetValue(103);
    // A value no assignment gives, so that a repeated copy of 103 would show.
    hero->weaponInvenid = 55;
    user.weapon.SetValue(103);
    EXPECT_EQ(hero->weaponInvenid, 55);
}

TEST_F(DataManagerTest, EquipmentChangeWithoutHeroIsIgnored) {
    auto& user = DataManager::Instance().USER;
    // An owned item that is not a hero, so it must not receive the id.
    auto weapon = OwnEquipment(2001, EEquipType::Weapon, 7, 10, 0);
    user.weapon.SetValue(7);
    EXPECT_EQ(weapon->weaponInvenid, 0);

    // The hero that arrives later is found on the next change.
    auto hero = OwnHero(1);
    user.weapon.SetValue(8);
    EXPECT_EQ(hero->weaponInvenid, 8);
}

} // namespace
} // namespace Varnel::Testing
