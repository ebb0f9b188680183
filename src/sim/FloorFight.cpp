// Strike counts of one floor, and the tower's monster formulas.
#include "sim/FloorFight.h"

#include <cmath>

namespace GameServer::Sim {
namespace {

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

// The hero needs `strikes` blows and suffers one fewer: it falls first when the monster's blows wear
// its hit points down to 0 within those.
FloorFight Resolve(std::int64_t heroHp, std::int64_t strikes, std::int64_t monsterAtk) {
    if (monsterAtk > 0) {
        const std::int64_t fatal = CeilDiv(heroHp, monsterAtk);
        if (fatal <= strikes - 1) return FloorFight{false, fatal, fatal, heroHp - fatal * monsterAtk};
    }
    return FloorFight{true, strikes, strikes - 1, heroHp - (strikes - 1) * monsterAtk};
}

} // namespace

FloorFight FightStageFloor(std::int64_t heroHp, std::int64_t heroAtk, std::int64_t monsterHp,
                           std::int64_t monsterAtk) {
    if (monsterHp <= 0) return FloorFight{true, 0, 0, heroHp};
    return Resolve(heroHp, CeilDiv(monsterHp, heroAtk), monsterAtk);
}

FloorFight FightInfinityFloor(std::int64_t heroHp, std::int64_t heroAtk, std::int64_t monsterHp,
                              std::int64_t monsterAtk) {
    const std::int64_t strikes = monsterHp <= 0 ? 1 : CeilDiv(monsterHp, heroAtk);
    return Resolve(heroHp, strikes, monsterAtk);
}

int InfinityMonsterHP(int floor) {
    // Each step is rounded to a float as single precision does; the products and differences of these
    // floats are exact in double, so the rounding happens only at the casts, whatever the compiler fuses.
    const float product = static_cast<float>(static_cast<double>(static_cast<float>(floor)) * 1.4f);
    const float shifted = static_cast<float>(static_cast<double>(product) - 0.5);
    return static_cast<int>(std::nearbyint(shifted));
}

int InfinityMonsterATK(int floor) {
    // The double power of the two floats is close enough that rounding it to a float gives the float
    // nearest the exact power on every floor in range.
    return static_cast<int>(
        static_cast<float>(std::pow(static_cast<double>(static_cast<float>(floor)), 1.2f)));
}

int InfinityMonsterATKPowf(int floor) {
    return static_cast<int>(std::pow(static_cast<float>(floor), 1.2f));
}

} // namespace GameServer::Sim
