// "addItem": grants a piece of equipment. No screen sends it; it is for operators' testing and is off
// unless the configuration turns it on, since left open any client could mint items with it.
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

#include <string>

namespace GameServer {

namespace {

void AddItem(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    if (!economy.Config().addItemEnabled) {
        throw ServiceError(EServiceError::Forbidden, "add_item_off",
                           "\"addItem\" is not enabled on this server");
    }
    PlayerState& state = ctx.state;
    const auto itemKey = static_cast<std::int32_t>(ctx.Attr("itemkey"));
    if (!economy.Equipment(itemKey)) Refuse("item " + std::to_string(itemKey) + " is not equipment");
    if (EquipmentCount(state, economy) >= economy.Config().inventoryLimit) Refuse("the inventory is full");
    ctx.reply["SUCCESS"] = ItemEntry(GrantEquipment(state, itemKey, 0));
    ctx.reply["GOODS"] = GoodsReply(state.record);
}

} // namespace

void RegisterAddItemRule(RuleRegistry& registry) {
    // One item per event: the reply carries exactly one item entry.
    registry.Add(RuleHandler{
        "addItem", {{"itemkey", EAttributeType::Int}, {"count", EAttributeType::Int, 1, 1}}, false, AddItem});
}

} // namespace GameServer
