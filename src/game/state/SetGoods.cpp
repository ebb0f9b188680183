// The goods reply "GOODS": new totals of gold, diamonds and infinity tickets for the player record. Each
// entry's "itemkey" and "count" are read by their serialised form (so only JSON numbers convert); other
// keys are skipped; the counts are totals, so a key given twice ends with its last count.
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "tables/ItemKeys.h"

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Varnel {

namespace {

using Node = nlohmann::ordered_json;

const Node* Member(const Node& node, std::string_view name) {
    if (!node.is_object()) return nullptr;
    const auto found = node.find(name);
    return found == node.end() ? nullptr : &*found;
}

// A string's serialised form keeps its quotes, so it never parses as a number here.
template <typename Int> std::optional<Int> SerialisedValue(const Node& node) {
    const std::string text = node.dump();
    Int value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace

bool GameDocument::SetGoods(const nlohmann::ordered_json& goods) {
    // An array of entries, or an object whose member values are entries (names ignored).
    if (!goods.is_array() && !goods.is_object()) return false;
    auto& user = DataManager::Instance().USER;
    for (const Node& entry : goods) {
        const Node* itemkey = Member(entry, "itemkey");
        const Node* count = Member(entry, "count");
        if (!itemkey || !count) return false;
        const auto key = SerialisedValue<std::int32_t>(*itemkey);
        // Gold is the one 64-bit count; the other currencies must fit 32 bits.
        const auto amount = SerialisedValue<std::int64_t>(*count);
        if (!key || !amount) return false;
        if (*key == kGoldItemKey) {
            user.gold.SetValue(*amount);
            continue;
        }
        if (*key != kDiamondItemKey && *key != kTicketItemKey) continue;
        const auto amount32 = SerialisedValue<std::int32_t>(*count);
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
