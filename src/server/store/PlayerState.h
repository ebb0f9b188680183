// The whole stored state of one player as plain data. Rule handlers change a copy of it inside a
// transaction; the store writes back only what differs from what it loaded.
#pragma once

#include "tables/ItemKeys.h"

#include <cstdint>
#include <map>
#include <string>

namespace GameServer {

using AccountId = std::int64_t;

using Varnel::kDiamondItemKey;
using Varnel::kGoldItemKey;
using Varnel::kHeroItemKey;
using Varnel::kTicketItemKey;

struct OwnedItem {
    std::int64_t invenId = 0; // unique per player, never reused
    std::int32_t itemKey = 0;
    std::int32_t level = 0;
    std::int32_t grade = 0; // the owned upgrade level that adds to the item's stat
    std::int32_t count = 1;
    std::int32_t batched = 0;

    bool operator==(const OwnedItem&) const = default;
};

struct PlayerRecord {
    std::int64_t gold = 0;
    std::int32_t diamond = 0;
    std::int32_t infinityticket = 0;
    std::int32_t stage = 0;         // stage progress across modes, five stages per mode
    std::int32_t mode = 1;          // unlocked difficulty modes, 1 to 3
    std::int32_t infinitystage = 1; // floor the player stands at in the tower
    std::int32_t hp = 0;            // stat upgrade levels
    std::int32_t atk = 0;
    std::int64_t weapon = 0; // equipped inventory ids, 0 = none
    std::int64_t armor = 0;
    std::int64_t atktime = 0; // buff end times, ms since the epoch, 0 = none
    std::int64_t hptime = 0;
    std::int32_t initpayment = 0; // advertising flag: 0 = banner and interstitial shown
    std::int32_t bonusdiamond = 0;
    std::int64_t nextInvenId = 1;
    // The rules' own bookkeeping, never sent to the client. A battle (stage or tower run) begins after
    // the previous one ended; the client reports only its end.
    std::int64_t lastBattleEndMs = 0; // when the latest battle's end was reported, 0 = never
    std::int32_t runBonusPaid = 0;    // 1 once a bonus item was paid since then
    std::int64_t adDay = 0;           // the UTC day (days since the epoch) adCount counts for
    std::int32_t adCount = 0;         // rewarded advertisements paid that day
    // The latest events' replies by client request id, as JSON, so a retried event is answered again
    // instead of applied twice. Written in the same transaction as the change it answers.
    std::string recentReplies;

    bool operator==(const PlayerRecord&) const = default;
};

// Best infinity floor on the leaderboard; floor 0 means the player is not ranked.
struct BestFloor {
    std::int32_t floor = 0;
    std::int64_t reachedAtMs = 0;

    bool operator==(const BestFloor&) const = default;
};

struct PlayerState {
    AccountId accountId = 0;
    PlayerRecord record;
    std::map<std::int64_t, OwnedItem> items; // by inventory id
    BestFloor best;

    std::int64_t NewInvenId() { return record.nextInvenId++; }

    OwnedItem& AddItem(OwnedItem item) {
        item.invenId = NewInvenId();
        return items[item.invenId] = item;
    }

    const OwnedItem* FindItem(std::int64_t invenId) const {
        auto it = items.find(invenId);
        return it == items.end() ? nullptr : &it->second;
    }
};

// Name and country as shown on the leaderboard.
struct PlayerProfile {
    std::string displayName;
    std::string country;
};

} // namespace GameServer

namespace GameServer {

// One leaderboard row as stored; changeSeq orders changes so other nodes can catch up.
struct ScoreRow {
    AccountId accountId = 0;
    BestFloor best;
    PlayerProfile profile;
    std::int64_t changeSeq = 0;
};

} // namespace GameServer
