// What the battles read from the balance tables, checked once and laid out flat: the ten floors of each
// stage group, the hero, and the monsters the infinity tower draws from.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace Varnel {
struct TableSet;
}

namespace GameServer::Sim {

// A battling unit as far as the timeline cares: its item key (whose skeleton sets the "Attack" length)
// and whether it walks up to its target (its unit row's iskiting is 0).
struct UnitSpec {
    int itemKey = 0;
    bool walks = true;
};

// One stage floor before the mode multiplier.
struct FloorSpec {
    int atk = 0;
    int hp = 0;
    UnitSpec monster;
};

class BattleTables {
public:
    static constexpr int kStageCount = 5;
    static constexpr int kFloorCount = 10;
    // Row atk and hp up to this keep the Hard multiplier (3) inside the client's 32-bit arithmetic.
    static constexpr int kMaxRowStat = 715'827'882;
    using Stage = std::array<FloorSpec, kFloorCount>;

    // Throws SimError when a row stat is negative or above kMaxRowStat, or no infinity monster is given.
    BattleTables(std::array<Stage, kStageCount> stages, UnitSpec hero,
                 std::vector<UnitSpec> infinityMonsters);

    // Reads the loaded tables as the battles do: a floor's stats from the stage row keyed 10 x stage +
    // floor, its monster from the stage's monster list (the rows of that stage in table order), each
    // unit's walk from the unit row of its item's tablekey, and the tower's draws r = 1..20 except 11 as
    // the first Unit row whose tablekey is r. Throws SimError naming the first row a battle would miss.
    static BattleTables FromTables(const Varnel::TableSet& tables);

    // floor counts from 1. Throws SimError outside 0..4 and 1..10.
    const FloorSpec& Floor(int stageIndex, int floor) const;
    const UnitSpec& Hero() const { return _hero; }
    // One entry per possible draw, in draw order; the draws are equally likely.
    std::span<const UnitSpec> InfinityMonsters() const { return _infinityMonsters; }

private:
    std::array<Stage, kStageCount> _stages;
    UnitSpec _hero;
    std::vector<UnitSpec> _infinityMonsters;
};

} // namespace GameServer::Sim
