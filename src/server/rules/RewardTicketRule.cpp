// "RewardTicket": a rewarded advertisement's infinity tickets. The client adds them to its count after
// applying the reply, so the reply's goods leave the ticket entry out.
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

namespace GameServer {

namespace {

void RewardTicket(RuleContext& ctx) {
    const EconomyConfig& config = ctx.economy.Config();
    PlayerRecord& r = ctx.state.record;
    CountAdvertisement(r, config, ctx.nowMs);
    AddCount(r.infinityticket, config.adTickets, "tickets");
    ctx.reply["GOODS"] = GoodsWithoutTickets(r);
    ctx.reply["ADSLEFT"] = AdsLeftToday(r, config, ctx.nowMs);
}

} // namespace

void RegisterRewardTicketRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"RewardTicket", {}, false, RewardTicket});
}

} // namespace GameServer
