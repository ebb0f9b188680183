// "setbonusitem": a bonus item tapped in a stage battle. A battle shows at most one, so one is paid per
// battle; taps after it are refused until the battle has ended.
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"
#include "tables/EBonusType.h"

namespace GameServer {

namespace {

using Varnel::Web::EBonusType;

void SetBonusItem(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    PlayerRecord& r = ctx.state.record;
    if (r.runBonusPaid != 0) Refuse("this battle's bonus item is already paid");
    switch (static_cast<EBonusType>(ctx.Attr("type"))) {
    case EBonusType::Gold:
        AddGold(r, economy.Config().bonusGold);
        break;
    case EBonusType::Diamond:
        AddCount(r.diamond, economy.Config().bonusDiamond, "diamonds");
        break;
    case EBonusType::Ticket:
        AddCount(r.infinityticket, economy.Config().bonusTickets, "tickets");
        break;
    case EBonusType::None:
        Refuse("a bonus item has a type");
    }
    r.runBonusPaid = 1;
    ctx.reply["GOODS"] = GoodsReply(r);
}

} // namespace

void RegisterSetBonusItemRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"setbonusitem", {{"type", EAttributeType::Int, 1, 3}}, false, SetBonusItem});
}

} // namespace GameServer
