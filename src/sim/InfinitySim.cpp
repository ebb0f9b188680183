// The tower's reach by search over floors, and its timeline summed floor group by floor group.
//
// A floor's monster only grows with the floor (both formulas are non-decreasing), so the hero's blows
// needed and the monster's blows survived only move against the hero: once a floor is lost, every later
// floor is lost. That makes the first lost floor a search, not a climb.
#include "sim/InfinitySim.h"

#include "sim/FloorFight.h"
#include "sim/SimError.h"

#include <algorithm>
#include <string>

namespace GameServer::Sim {
namespace {

// The lower of the blows a client may compute (the nearest float, or the C library's powf), so that the
// bound holds for either.
std::int64_t LeastBlow(int floor) {
    return std::min(InfinityMonsterATK(floor), InfinityMonsterATKPowf(floor));
}

FloorFight Fight(std::int64_t floor, const HeroStats& hero) {
    const int f = static_cast<int>(floor);
    return FightInfinityFloor(hero.hp, hero.atk, InfinityMonsterHP(f), LeastBlow(f));
}

bool Loses(std::int64_t floor, const HeroStats& hero) {
    return !Fight(floor, hero).heroWon;
}

void ValidateFloor(int floor) {
    if (floor < 0 || floor > kMaxInfinityFloor) {
        throw SimError("battle: infinity floor " + std::to_string(floor) + " is not 0.." +
                       std::to_string(kMaxInfinityFloor));
    }
}

std::int64_t Strikes(std::int64_t floor, const HeroStats& hero) {
    const std::int64_t hp = InfinityMonsterHP(static_cast<int>(floor));
    return hp <= 0 ? 1 : (hp + hero.atk - 1) / hero.atk;
}

// The hero's strikes summed over floors first..last. Floors that take the same number of strikes come in
// runs; each run's end is found by galloping, so a strong hero sums a long climb in a few steps.
std::int64_t SumStrikes(std::int64_t first, std::int64_t last, const HeroStats& hero) {
    std::int64_t sum = 0;
    std::int64_t floor = first;
    while (floor <= last) {
        const std::int64_t strikes = Strikes(floor, hero);
        // Grow a step past the run's end, then narrow: the floors in [floor, inRun] all take `strikes`.
        std::int64_t inRun = floor;
        std::int64_t step = 1;
        while (inRun + step <= last && Strikes(inRun + step, hero) == strikes) {
            inRun += step;
            step *= 2;
        }
        for (step /= 2; step > 0; step /= 2) {
            if (inRun + step <= last && Strikes(inRun + step, hero) == strikes) inRun += step;
        }
        sum += (inRun - floor + 1) * strikes;
        floor = inRun + 1;
    }
    return sum;
}

struct MonsterTurns {
    std::int64_t quickest = 0;
    std::int64_t slowest = 0;
};

MonsterTurns MonsterTurnsOf(const BattleTables& tables, const BattleTiming& timing) {
    MonsterTurns turns{timing.TurnFrames(tables.InfinityMonsters().front()), 0};
    for (const UnitSpec& monster : tables.InfinityMonsters()) {
        turns.quickest = std::min(turns.quickest, timing.TurnFrames(monster));
        turns.slowest = std::max(turns.slowest, timing.TurnFrames(monster));
    }
    return turns;
}

// Frames of the won floors first..last up to their end-floor step (the floor advance), each floor:
// begin-floor's frame, the battle's frame, the turns; plus end-floor's 1.0 s for all but the last.
std::int64_t WonFloorsFrames(std::int64_t first, std::int64_t last, const HeroStats& hero,
                             std::int64_t heroTurn, std::int64_t monsterTurn) {
    const std::int64_t count = last - first + 1;
    if (count <= 0) return 0;
    const std::int64_t strikes = SumStrikes(first, last, hero);
    const std::int64_t perFloor = 2 * BattleTiming::kFrameWait + BattleTiming::kSecondWait - monsterTurn;
    return count * perFloor + strikes * (heroTurn + monsterTurn) - BattleTiming::kSecondWait;
}

} // namespace

InfinityReach MaxInfinityFloor(int startFloor, HeroStats hero) {
    ValidateFloor(startFloor);
    ValidateHeroStats(hero);
    if (Loses(startFloor, hero)) return InfinityReach{startFloor, false};
    // Gallop up from the won start floor to a lost one, then halve the gap.
    std::int64_t won = startFloor;
    std::int64_t step = 1;
    std::int64_t lost = 0;
    for (;;) {
        const std::int64_t probe = std::min<std::int64_t>(won + step, kMaxInfinityFloor);
        if (Loses(probe, hero)) {
            lost = probe;
            break;
        }
        if (probe == kMaxInfinityFloor) return InfinityReach{kMaxInfinityFloor, true};
        won = probe;
        step *= 2;
    }
    while (lost - won > 1) {
        const std::int64_t mid = won + (lost - won) / 2;
        (Loses(mid, hero) ? lost : won) = mid;
    }
    return InfinityReach{static_cast<int>(lost), false};
}

FrameSpan InfinityFallFrames(const BattleTables& tables, int startFloor, HeroStats hero,
                             const BattleTiming& timing) {
    timing.Validate();
    const InfinityReach reach = MaxInfinityFloor(startFloor, hero);
    if (reach.unbounded) {
        throw SimError("battle: a hero with atk " + std::to_string(hero.atk) + " and hp " +
                       std::to_string(hero.hp) + " does not fall below floor " +
                       std::to_string(kMaxInfinityFloor));
    }
    const std::int64_t heroTurn = timing.TurnFrames(tables.Hero());
    const MonsterTurns monster = MonsterTurnsOf(tables, timing);
    const int last = reach.lastFloor;
    const FloorFight fall = Fight(last, hero);

    auto total = [&](std::int64_t monsterTurn) {
        // begin-stage's frame; the won floors with their 1.0 s each; the lost floor with its own 1.0 s;
        // end-stage's frame.
        std::int64_t frames = BattleTiming::kFrameWait;
        if (last > startFloor) {
            frames += WonFloorsFrames(startFloor, last - 1, hero, heroTurn, monsterTurn) +
                      BattleTiming::kSecondWait;
        }
        frames += std::int64_t{2} * BattleTiming::kFrameWait + fall.heroTurns * heroTurn +
                  fall.monsterTurns * monsterTurn + BattleTiming::kSecondWait;
        return frames + BattleTiming::kFrameWait;
    };
    return FrameSpan{total(monster.quickest), total(monster.slowest)};
}

std::optional<std::int64_t> InfinityEarliestEnd(const BattleTables& tables, int startFloor, int floor,
                                                HeroStats hero, const BattleTiming& timing) {
    timing.Validate();
    const InfinityReach reach = MaxInfinityFloor(startFloor, hero);
    if (floor < startFloor || floor > reach.lastFloor) return std::nullopt;
    // The stop button shows from begin-stage's frame on; the end-stage routine then waits one frame.
    std::int64_t frames = BattleTiming::kFrameWait;
    if (floor > startFloor) {
        frames += WonFloorsFrames(startFloor, floor - 1, hero, timing.TurnFrames(tables.Hero()),
                                  MonsterTurnsOf(tables, timing).quickest);
    }
    return frames + BattleTiming::kFrameWait;
}

} // namespace GameServer::Sim
