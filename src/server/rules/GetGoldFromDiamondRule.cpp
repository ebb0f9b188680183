// "getgoldfromdiamond": a shop row's gold (its rewardcount) for its price in diamonds (its consume).
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

#include <string>

namespace GameServer {

namespace {

void GetGoldFromDiamond(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    PlayerRecord& r = ctx.state.record;
    const auto shopKey = static_cast<std::int32_t>(ctx.Attr("shopkey"));
    const ShopOffer* offer = economy.Offer(shopKey);
    if (!offer) Refuse("the shop has no diamond offer " + std::to_string(shopKey));
    SpendDiamonds(r, offer->diamonds);
    AddGold(r, offer->gold);
    ctx.reply["GOODS"] = GoodsReply(r);
}

} // namespace

void RegisterGetGoldFromDiamondRule(RuleRegistry& registry) {
    registry.Add(
        RuleHandler{"getgoldfromdiamond", {{"shopkey", EAttributeType::Int}}, false, GetGoldFromDiamond});
}

} // namespace GameServer
