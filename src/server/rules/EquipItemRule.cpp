// "equipitems": puts an owned weapon or armour into its slot.
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"
#include "tables/EquipTable.h"

#include <limits>
#include <string>

namespace GameServer {

namespace {

// Serves both as the value that selects the armour slot and as the upper bound of the declared
// "type"; any lower value that passes selects the weapon slot.
constexpr int kArmor = static_cast<int>(Varnel::EEquipType::Armor);

void EquipItem(RuleContext& ctx) {
    PlayerState& state = ctx.state;
    const bool armor = ctx.Attr("type") == kArmor;
    const std::int64_t invenId = ctx.Attr("invenid");
    const OwnedEquipment equipment = RequireEquipment(state, ctx.economy, invenId, "invenid");
    // The flags have opposite senses, so equal values mean a mismatch: a weapon sent for the
    // armour slot gives true == true and is refused.
    if (equipment.info->weapon == armor) {
        Refuse("item " + std::to_string(invenId) + " does not fit the " + (armor ? "armour" : "weapon") +
               " slot");
    }
    (armor ? state.record.armor : state.record.weapon) = invenId;
}

} // namespace

// The id starts at 1 because IsEquipped treats 0 as no item. The Long bounds are spelled out since
// the defaults of AttributeSpec cover only 32 bits.
void RegisterEquipItemRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"equipitems",
                             {{"type", EAttributeType::Int, 0, kArmor},
                              {"invenid", EAttributeType::Long, 1, std::numeric_limits<std::int64_t>::max()}},
                             false,
                             EquipItem});
}

} // namespace GameServer
