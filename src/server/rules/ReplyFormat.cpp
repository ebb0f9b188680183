// Reply members in the forms the client reads.
#include "server/rules/ReplyFormat.h"

namespace GameServer {

nlohmann::json GoodsEntry(std::int32_t itemKey, std::int64_t count) {
    // Each inner pair begins with a string, so the library builds an object from the braces and
    // not an array of arrays.
    return nlohmann::json{{"itemkey", itemKey}, {"count", count}};
}

// Must remain an array, since GetItem appends the owned items to it. The counts are totals after
// the change, so handlers call this last.
nlohmann::json GoodsReply(const PlayerRecord& record) {
    return nlohmann::json::array({GoodsEntry(kGoldItemKey, record.gold),
                                  GoodsEntry(kDiamondItemKey, record.diamond),
                                  GoodsEntry(kTicketItemKey, record.infinityticket)});
}

nlohmann::json ItemEntry(const OwnedItem& item) {
    return nlohmann::json{{"itemkey", item.itemKey}, {"invenkey", item.invenId}, {"batched", item.batched},
                          {"level", item.level},     {"count", item.count},      {"grade", item.grade}};
}

nlohmann::json RankReply(std::int64_t rank) {
    return nlohmann::json{{"data", nlohmann::json::array({nlohmann::json{{"rank", rank}}})}};
}

} // namespace GameServer
