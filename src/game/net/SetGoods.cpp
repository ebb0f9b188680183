// The goods reply "GOODS": new totals of gold, diamonds and infinity tickets for the player record. Each
// entry's "itemkey" and "count" are read by their serialised form; other keys are skipped; the counts are
// totals, so a key given twice ends with its last count.
#include "game/net/VarnelJSON.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "tables/ItemTable.h"

#include <cstdint>

namespace Varnel {

using Web::JSONNode;
using Web::VarnelJSON;

bool GameDocument::SetGoods(const JSONNode& goods) {
    const auto entries = VarnelJSON::Elements(goods);
    if (!entries) return false;
    auto& user = DataManager::Instance().USER;
    for (const JSONNode* entry : *entries) {
        const JSONNode* itemkey = VarnelJSON::Member(*entry, "itemkey");
        const JSONNode* count = VarnelJSON::Member(*entry, "count");
        if (!itemkey || !count) return false;
        const auto key = VarnelJSON::SerialisedValue<std::int32_t>(*itemkey);
        // Gold is the one 64-bit count; the other currencies must fit 32 bits.
        const auto amount = VarnelJSON::SerialisedValue<std::int64_t>(*count);
        if (!key || !amount) return false;
        if (*key == kGoldItemKey) {
            user.gold.SetValue(*amount);
            continue;
        }
        if (*key != kDiamondItemKey && *key != kTicketItemKey) continue;
        const auto amount32 = VarnelJSON::SerialisedValue<std::int32_t>(*count);
        if (!amount32) return false;
        if (*key == kDiamondItemKey) {
            user.diamond.SetValue(*amount32);
        } else {
            user.infinityticket.SetValue(*amount32);
        }
    }
    return true;
}

} // namespace Varnel
