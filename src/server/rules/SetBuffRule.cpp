// "setbuff": a rewarded advertisement's attack or hit-point buff, running for the configured time from
// our clock. A buff watched while one runs starts the time again.
#include "server/rules/RuleRegistry.h"
#include "server/rules/RuleSupport.h"
#include "tables/EStat.h"

#include <algorithm>

namespace GameServer {

namespace {

constexpr int kStatHp = static_cast<int>(Varnel::EStat::HP);

void SetBuff(RuleContext& ctx) {
    const Economy& economy = ctx.economy;
    PlayerRecord& r = ctx.state.record;
    CountAdvertisement(r, economy.Config(), ctx.nowMs);
    std::int64_t& endMs = ctx.Attr("type") == kStatHp ? r.hptime : r.atktime;
    // Never earlier than before: the anti-cheat check reads the latest end as covering every earlier buff.
    endMs = std::max(endMs, ctx.nowMs + economy.Config().buffSeconds * 1000);
    ctx.reply["SUCCESS"] = endMs;
    ctx.reply["ADSLEFT"] = AdsLeftToday(r, economy.Config(), ctx.nowMs);
}

} // namespace

void RegisterSetBuffRule(RuleRegistry& registry) {
    registry.Add(RuleHandler{"setbuff", {{"type", EAttributeType::Int, 0, kStatHp}}, false, SetBuff});
}

} // namespace GameServer
