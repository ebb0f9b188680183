// "clearstage": the end of a stage battle. Pays gold for the floors cleared and, for a full clear,
// reward items from what the stage popup previews for the mode; the first full clear of the frontier
// stage brings two and opens the next stage, a repeat brings one.
#include "server/rules/BattleCheck.h"
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

#include <algorithm>
#include <string>

namespace GameServer {

namespace {

constexpr int kStagesPerMode = 5;
constexpr int kFloors = 10;
constexpr int kLastMode = 3;
constexpr int kFirstClearItems = 2; // the client reads two items for its own stage as "next stage open"
constexpr int kRepeatClearItems = 1;

void ClearStage(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    PlayerState& state = ctx.state;
    PlayerRecord& r = state.record;
    const auto mode = static_cast<int>(ctx.Attr("mode"));
    const auto stage = static_cast<int>(ctx.Attr("stage"));
    const auto floor = static_cast<int>(ctx.Attr("floor"));

    if (stage / kStagesPerMode != mode - 1) {
        Refuse("stage " + std::to_string(stage) + " does not belong to mode " + std::to_string(mode));
    }
    if (mode > r.mode || stage > r.stage) Refuse("stage " + std::to_string(stage) + " is not open yet");
    const int stageIndex = stage % kStagesPerMode;
    const int most = MostStageFloors(state, economy, stageIndex, mode);
    if (floor > most) {
        Refuse("this hero clears at most " + std::to_string(most) + " floors of stage " +
               std::to_string(stage) + ", not " + std::to_string(floor));
    }
    // A stage cannot be left early, so even the weakest hero the player could have fought with clears
    // this many. A claim of fewer only pays less, but it is no battle a bonus item could drift across:
    // it leaves the bonus of the battle under way as it was.
    const bool honest = floor >= LeastStageFloors(state, economy, stageIndex, mode);
    if (ctx.config.battleTimeCheck) {
        CheckBattleTime(r, ctx.nowMs, ShortestStageMs(state, economy, stageIndex, mode, floor));
    }

    const std::int64_t gold = economy.StageGold(stageIndex, floor, mode);
    AddGold(r, gold);
    nlohmann::json granted = "undefined";
    if (floor == kFloors) {
        const bool firstClear = stage == r.stage;
        const int room = std::max(0, economy.Config().inventoryLimit - EquipmentCount(state, economy));
        const int count = std::min(firstClear ? kFirstClearItems : kRepeatClearItems, room);
        granted = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const std::int32_t itemKey = DrawFrom(economy.StageRewards(mode), ctx.random);
            granted.push_back(ItemEntry(GrantEquipment(state, itemKey, stageIndex)));
        }
        if (firstClear) {
            ++r.stage;
            r.mode = std::min(kLastMode, std::max(r.mode, r.stage / kStagesPerMode + 1));
        }
    }
    if (honest) {
        EndBattle(r, ctx.nowMs);
    } else {
        r.lastBattleEndMs = ctx.nowMs;
    }

    nlohmann::json& reply = ctx.reply;
    reply["SUCCESS"] = std::move(granted);
    reply["GOLD"] = gold;
    reply["mode"] = r.mode;
    reply["stage"] = ReportedStage(r);
    reply["GOODS"] = GoodsReply(r);
}

} // namespace

void RegisterClearStageRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"clearstage",
                             {{"mode", EAttributeType::Int, 1, kLastMode},
                              {"stage", EAttributeType::Int, 0, kLastMode * kStagesPerMode - 1},
                              {"floor", EAttributeType::Int, 0, kFloors}},
                             false,
                             ClearStage});
}

} // namespace GameServer
