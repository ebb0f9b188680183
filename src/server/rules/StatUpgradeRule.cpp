// "statupgrade": one more attack or hit-point level for the current level x the configured gold.
#include "server/rules/ReplyFormat.h"
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"
#include "tables/EStat.h"

#include <limits>

namespace GameServer {

namespace {

constexpr int kStatHp = static_cast<int>(Varnel::EStat::HP);

void StatUpgrade(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    PlayerRecord& r = ctx.state.record;
    const bool hp = ctx.Attr("stat") == kStatHp;
    std::int32_t& level = hp ? r.hp : r.atk;

    const std::int64_t price = static_cast<std::int64_t>(level) * economy.Config().upgradeGoldPerLevel;
    // The hero screen works the price out in 32 bits; past that it could not show it.
    if (level == std::numeric_limits<std::int32_t>::max() ||
        price > std::numeric_limits<std::int32_t>::max()) {
        Refuse("the stat is at its highest level");
    }
    SpendGold(r, price);
    ++level;

    ctx.reply[hp ? "hp" : "atk"] = level;
    ctx.reply["GOODS"] = GoodsReply(r);
}

} // namespace

void RegisterStatUpgradeRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"statupgrade", {{"stat", EAttributeType::Int, 0, kStatHp}}, false, StatUpgrade});
}

} // namespace GameServer
