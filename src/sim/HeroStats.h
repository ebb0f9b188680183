// The hero's two battle stats and how the client derives them from equipment, upgrade levels and buffs.
#pragma once

#include <optional>

namespace GameServer::Sim {

// What the battle reads: the blow (GetPlayerATK) and the starting hit points (GetPlayerHP), with
// equipment, levels and buff doubling already applied. Both must be at least 1.
struct HeroStats {
    int atk = 1;
    int hp = 1;
    bool operator==(const HeroStats&) const = default;
};

// One equipped piece: its equipment row's atk (weapon) or hp (armour), and the owned item's level.
struct Gear {
    int rowStat = 0;
    int level = 0;
};

struct HeroBuild {
    std::optional<Gear> weapon; // none: nothing equipped
    std::optional<Gear> armor;
    int atkLevel = 0; // stat upgrade levels
    int hpLevel = 0;
    // A buff counts when it may have been live at any moment of the run: the attack is read at every
    // blow, so a buff that began or ran out mid-run still doubled some blows, and the outcome only grows
    // with either stat, so the doubled value bounds every mix.
    bool atkBuff = false;
    bool hpBuff = false;
};

// The client's rule: (equipment + level + 1) x 2 when buffed, x 1 otherwise; without equipment level + 1,
// never doubled. Saturates at the 32-bit range as the client does.
HeroStats ComputeHeroStats(const HeroBuild& build);

// Throws SimError unless both stats are at least 1, as every build of non-negative rows and levels gives.
void ValidateHeroStats(const HeroStats& hero);

} // namespace GameServer::Sim
