// Turn lengths in frames.
#include "sim/BattleTiming.h"

#include "sim/SimError.h"

#include <cmath>
#include <string>

namespace GameServer::Sim {
namespace {

// Frame times are multiples of 1/60 held in floating point; a length that ends on a frame must not slip
// to the next one by a rounding error.
constexpr double kTimeEpsilon = 1e-6;

} // namespace

int BattleTiming::FramesOf(double seconds) {
    if (!(seconds > 0.0)) return 1;
    return static_cast<int>(std::ceil(seconds * kFramesPerSecond - kTimeEpsilon));
}

int BattleTiming::AttackFrames(int itemKey) const {
    const auto found = attackFrames.find(itemKey);
    return found == attackFrames.end() ? defaultAttackFrames : found->second;
}

std::int64_t BattleTiming::BlowFrames(const UnitSpec& unit) const {
    return kFrameWait + (unit.walks ? walkFrames : 0) + AttackFrames(unit.itemKey);
}

std::int64_t BattleTiming::TurnFrames(const UnitSpec& unit) const {
    return BlowFrames(unit) + walkFrames + turnEndLag;
}

void BattleTiming::Validate() const {
    if (walkFrames < 1) throw SimError("battle timing: a walk must last at least one frame");
    if (turnEndLag < 0) throw SimError("battle timing: the turn end lag cannot be negative");
    if (defaultAttackFrames < 1) throw SimError("battle timing: an attack must last at least one frame");
    for (const auto& [key, frames] : attackFrames) {
        if (frames < 1) {
            throw SimError("battle timing: the attack of unit " + std::to_string(key) +
                           " must last at least one frame");
        }
    }
}

} // namespace GameServer::Sim
