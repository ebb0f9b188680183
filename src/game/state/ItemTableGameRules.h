// The item rules that read the player record and the owned items, so they live with the game state;
// the backend computes the same numbers from ItemTable::Data::HeroStat and MainStatText.
#pragma once

#include "tables/ItemTable.h"

#include <string>

namespace Varnel {

// True when the record's invenID is the player record's current weapon or armour (never for 0).
bool IsEquip(const ItemTable::Data& record);
// The hero's attack and hit points from its equipped ids, the upgrade levels and the buffs; called on
// the hero's record. An equipped id that is not owned counts as no equipment.
int GetPlayerATK(const ItemTable::Data& hero);
int GetPlayerHP(const ItemTable::Data& hero);
// The record's stat text; a Unit's shows GetPlayerATK and GetPlayerHP.
std::string GetMainStat(const ItemTable::Data& record);

} // namespace Varnel
