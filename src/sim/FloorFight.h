// One floor's fight reduced to strike counts. Turns alternate with the hero first, every turn ends only
// when its attacker is home again, and the loops check hit points only between turns, so neither the
// timeline nor any random draw can change who falls: the counts follow from the four numbers alone.
#pragma once

#include <cstdint>

namespace GameServer::Sim {

struct FloorFight {
    bool heroWon = false; // the monster fell and the hero still stands: the floor advances
    std::int64_t heroTurns = 0;
    std::int64_t monsterTurns = 0;
    std::int64_t heroHpLeft = 0;
};

// The stage loop: the hero strikes only while the monster has hit points, and the hero's hit points
// carry over to the next floor. Expects heroAtk >= 1, heroHp >= 1, monster values >= 0.
FloorFight FightStageFloor(std::int64_t heroHp, std::int64_t heroAtk, std::int64_t monsterHp,
                           std::int64_t monsterAtk);

// The infinity loop: the hero's first strike comes even against a monster without hit points.
FloorFight FightInfinityFloor(std::int64_t heroHp, std::int64_t heroAtk, std::int64_t monsterHp,
                              std::int64_t monsterAtk);

// The tower's monster on a floor, in the client's single-precision arithmetic, defined for
// 0 <= floor <= kMaxInfinityFloor. Hit points: floor x 1.4 - 0.5, each step rounded to a float, then
// rounded half to even. Blow: floor^1.2 as the float nearest the exact power, cut down to an integer.
int InfinityMonsterHP(int floor);
int InfinityMonsterATK(int floor);
// The blow through the C library's single-precision pow, which can miss the nearest float by a hair
// and so cut to one more (glibc's does, first on floor 62406).
int InfinityMonsterATKPowf(int floor);

// Up to here both values stay inside the client's 32-bit integers (the blow passes 2^31 near floor
// 59.8 million); a hero who could climb further is treated as unbounded.
inline constexpr int kMaxInfinityFloor = 50'000'000;

} // namespace GameServer::Sim
