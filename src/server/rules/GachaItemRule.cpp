// "gachaitem": one random weapon or armour for diamonds, its rarity drawn by the configured weights,
// refused while the inventory is full.
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

namespace GameServer {

namespace {

void GachaItem(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    const EconomyConfig& config = economy.Config();
    PlayerState& state = ctx.state;
    if (EquipmentCount(state, economy) >= config.inventoryLimit) Refuse("the inventory is full");
    SpendDiamonds(state.record, config.drawDiamonds);
    const std::int32_t itemKey = DrawFrom(economy.DrawPool(DrawRarity(config, ctx.random)), ctx.random);
    ctx.reply["SUCCESS"] = ItemEntry(GrantEquipment(state, itemKey, 0));
    ctx.reply["GOODS"] = GoodsReply(state.record);
}

} // namespace

void RegisterGachaItemRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"gachaitem", {}, false, GachaItem});
}

} // namespace GameServer
