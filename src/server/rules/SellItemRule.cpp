// "sell_item": discards a piece of equipment. It pays nothing (the client shows no goods for it), and
// the item worn is refused, since the slot would then name an item the player no longer has.
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

#include <limits>
#include <string>

namespace GameServer {

namespace {

void SellItem(RuleContext& ctx) {
    PlayerState& state = ctx.state;
    const std::int64_t invenId = ctx.Attr("invenid");
    RequireEquipment(state, ctx.economy, invenId, "invenid");
    if (IsEquipped(state.record, invenId))
        Refuse("item " + std::to_string(invenId) + " is worn; take it off first");
    state.items.erase(invenId);
}

} // namespace

void RegisterSellItemRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"sell_item",
                             {{"invenid", EAttributeType::Long, 1, std::numeric_limits<std::int64_t>::max()}},
                             false,
                             SellItem});
}

} // namespace GameServer
