// "rewardgold": a rewarded advertisement's gold, max(800, 200 x max(atk, hp)) with the shipped values,
// the amount the client shows on the button.
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

#include <algorithm>

namespace GameServer {

namespace {

void RewardGold(RuleContext& ctx) {
    const EconomyConfig& config = ctx.economy.Config();
    PlayerRecord& r = ctx.state.record;
    CountAdvertisement(r, config, ctx.nowMs);
    AddGold(r, std::max(config.adGoldMin, config.adGoldPerLevel * std::max(r.atk, r.hp)));
    ctx.reply["GOODS"] = GoodsReply(r);
    ctx.reply["ADSLEFT"] = AdsLeftToday(r, config, ctx.nowMs);
}

} // namespace

void RegisterRewardGoldRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"rewardgold", {}, false, RewardGold});
}

} // namespace GameServer
