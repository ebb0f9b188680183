// "clearinfinity": the end of an infinity run. The run's ticket, taken by the client at the start, is
// spent here; the floor the run ended on becomes the player's tower floor and, when higher, the best
// floor on the leaderboard.
#include "server/rules/BattleCheck.h"
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"
#include "sim/FloorFight.h"

#include <string>

namespace GameServer {

namespace {

void ClearInfinity(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    PlayerState& state = ctx.state;
    PlayerRecord& r = state.record;
    const auto floor = static_cast<std::int32_t>(ctx.Attr("floor"));

    if (r.infinityticket < 1) Refuse("no infinity ticket paid for this run");
    if (floor < r.infinitystage) {
        Refuse("a run from floor " + std::to_string(r.infinitystage) + " cannot end on floor " +
               std::to_string(floor));
    }
    const int highest = HighestInfinityFloor(state, economy);
    if (floor > highest) {
        Refuse("this hero's run from floor " + std::to_string(r.infinitystage) + " ends by floor " +
               std::to_string(highest) + ", not " + std::to_string(floor));
    }

    if (ctx.config.battleTimeCheck) CheckBattleTime(r, ctx.nowMs, ShortestInfinityMs(state, economy, floor));

    --r.infinityticket;
    r.infinitystage = floor;
    if (floor > state.best.floor) state.best = BestFloor{floor, ctx.nowMs};
    // Bonus items drift only across stage battles: a tower run leaves the stage bonus as it was.
    r.lastBattleEndMs = ctx.nowMs;

    ctx.reply["RANK"] = RankReply(ctx.leaderboard.RankOf(state.accountId, state.best));
    ctx.reply["GOODS"] = GoodsReply(r);
}

} // namespace

void RegisterClearInfinityRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{
        "clearinfinity", {{"floor", EAttributeType::Int, 0, Sim::kMaxInfinityFloor}}, false, ClearInfinity});
}

} // namespace GameServer
