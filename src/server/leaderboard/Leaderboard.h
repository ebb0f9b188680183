// The "HIGH_SCORE" leaderboard in memory: each player's best infinity floor, ordered by floor (higher
// first), then by who reached it first, then by account id, so every rank is unique.
#pragma once

#include "server/leaderboard/OrderStatisticTree.h"
#include "server/store/PlayerState.h"

#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace GameServer {

inline constexpr const char* kHighScoreBoard = "HIGH_SCORE";

struct LeaderboardEntry {
    AccountId accountId = 0;
    std::int64_t rank = 0; // counted from 1
    std::int32_t floor = 0;
    PlayerProfile profile;
};

class Leaderboard {
public:
    // Sets a player's best floor and profile; a floor of 0 takes the player off the board.
    void Set(AccountId accountId, const BestFloor& best, const PlayerProfile& profile);
    // Changes the name or country shown for a ranked player; unranked players are ignored.
    void SetProfile(AccountId accountId, const PlayerProfile& profile);
    // Rebuilds from stored rows (at start).
    void Replace(const std::vector<ScoreRow>& rows);

    // How many other players sort ahead of `best`: the 0-based rank the player has, or would have,
    // with that best floor. Unranked (floor 0) players come after everyone ranked.
    std::int64_t RankOf(AccountId accountId, const BestFloor& best) const;
    std::vector<LeaderboardEntry> Top(std::size_t count) const;
    std::size_t Size() const;
    bool IsRanked(AccountId accountId) const;

private:
    struct Key {
        std::int32_t floor;
        std::int64_t reachedAtMs;
        AccountId accountId;
    };
    struct KeyOrder {
        bool operator()(const Key& a, const Key& b) const {
            if (a.floor != b.floor) return a.floor > b.floor;
            if (a.reachedAtMs != b.reachedAtMs) return a.reachedAtMs < b.reachedAtMs;
            return a.accountId < b.accountId;
        }
    };
    struct Entry {
        Key key;
        PlayerProfile profile;
    };

    void SetLocked(AccountId accountId, const BestFloor& best, const PlayerProfile& profile);

    mutable std::shared_mutex _mutex;
    OrderStatisticTree<Key, KeyOrder> _tree;
    std::unordered_map<AccountId, Entry> _entries;
};

} // namespace GameServer
