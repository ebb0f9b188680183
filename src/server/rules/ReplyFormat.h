// The JSON forms the client reads from script data. Members of goods and item entries are read by
// their serialised form, so they are always JSON numbers here, never numeric strings.
#pragma once

#include "server/store/PlayerState.h"

#include <nlohmann/json.hpp>

namespace GameServer {

// {"itemkey": 26, "count": 1234}: a currency and the new total the player owns.
nlohmann::json GoodsEntry(std::int32_t itemKey, std::int64_t count);
// The three currencies of a record as goods entries: gold, diamonds, tickets.
nlohmann::json GoodsReply(const PlayerRecord& record);
// {"itemkey", "invenkey", "batched", "level", "count", "grade"} of one owned item.
nlohmann::json ItemEntry(const OwnedItem& item);
// {"data": [{"rank": rank}]}, the rank counted from 0.
nlohmann::json RankReply(std::int64_t rank);

} // namespace GameServer
