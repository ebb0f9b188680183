// "itemcombine": two owned items of the same rarity, equipment type and owned level become one, a level
// higher, for gold. The result keeps the first item's row and inventory id and the second goes, except
// when the second is the one worn: then the result takes its id, so the slot never names a lost item.
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"

#include <limits>
#include <string>

namespace GameServer {

namespace {

void ItemCombine(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    PlayerState& state = ctx.state;
    PlayerRecord& r = state.record;
    const std::int64_t firstId = ctx.Attr("invenkey1");
    const std::int64_t secondId = ctx.Attr("invenkey2");
    if (firstId == secondId) Refuse("an item cannot be combined with itself");
    const OwnedEquipment first = RequireEquipment(state, economy, firstId, "invenkey1");
    const OwnedEquipment second = RequireEquipment(state, economy, secondId, "invenkey2");
    if (first.info->rarity != second.info->rarity) Refuse("the two items differ in rarity");
    if (first.info->weapon != second.info->weapon) Refuse("a weapon and an armour cannot be combined");
    if (first.item->grade != second.item->grade) Refuse("the two items differ in level");
    if (first.item->grade == std::numeric_limits<std::int32_t>::max())
        Refuse("the items are at their highest level");

    const std::int64_t price =
        economy.Config().combineGold * (static_cast<std::int64_t>(first.item->grade) + 1);
    if (r.gold < price) {
        // The client reads this as "nothing combined" and still applies the goods.
        ctx.reply["SUCCESS"] = "undefined";
        ctx.reply["GOODS"] = GoodsReply(r);
        return;
    }
    SpendGold(r, price);
    OwnedItem combined = *first.item;
    ++combined.grade;
    const bool keepSecondId = IsEquipped(r, secondId);
    combined.invenId = keepSecondId ? secondId : firstId;
    state.items.erase(keepSecondId ? firstId : secondId);
    state.items[combined.invenId] = combined;

    ctx.reply["SUCCESS"] = ItemEntry(combined);
    ctx.reply["GOODS"] = GoodsReply(r);
}

} // namespace

void RegisterItemCombineRule(RuleRegistry& registry) {
    constexpr std::int64_t kMaxId = std::numeric_limits<std::int64_t>::max();
    registry.Add(RuleHandler{
        "itemcombine",
        {{"invenkey1", EAttributeType::Long, 1, kMaxId}, {"invenkey2", EAttributeType::Long, 1, kMaxId}},
        false,
        ItemCombine});
}

} // namespace GameServer
