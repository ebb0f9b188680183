// "getItem": the whole player state at once, right after sign-in.
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

namespace GameServer {

namespace {

// A buff that has run out is reported as none, so the client never shows a doubled stat for it.
std::int64_t RunningBuff(std::int64_t endMs, std::int64_t nowMs) {
    return endMs > nowMs ? endMs : 0;
}

void GetItem(RuleContext& ctx) {
    const PlayerState& state = ctx.state;
    const PlayerRecord& r = state.record;

    nlohmann::json items = GoodsReply(r);
    for (const auto& [invenId, item] : state.items)
        items.push_back(ItemEntry(item));

    nlohmann::json& reply = ctx.reply;
    reply["item"] = std::move(items);
    reply["hp"] = r.hp;
    reply["atk"] = r.atk;
    reply["mode"] = r.mode;
    reply["stage"] = ReportedStage(r);
    reply["infinitystage"] = r.infinitystage;
    reply["weapon"] = r.weapon;
    reply["armor"] = r.armor;
    reply["atktime"] = RunningBuff(r.atktime, ctx.nowMs);
    reply["hptime"] = RunningBuff(r.hptime, ctx.nowMs);
    reply["initpayment"] = r.initpayment;
    reply["bonusdiamond"] = r.bonusdiamond;
    reply["rank"] = RankReply(ctx.leaderboard.RankOf(state.accountId, state.best));
    reply["adsleft"] = AdsLeftToday(r, ctx.economy.Config(), ctx.nowMs);
}

} // namespace

void RegisterGetItemRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"getItem", {}, true, GetItem});
}

} // namespace GameServer
