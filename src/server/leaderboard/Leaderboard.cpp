// In-memory leaderboard: an order-statistic index plus the profile of each ranked player.
#include "server/leaderboard/Leaderboard.h"

#include <algorithm>
#include <mutex>

namespace GameServer {

// Keeps each ranked player twice, as a sort key in the tree and as an entry in the map, and the
// two change together under one exclusive lock. Writes go through SetLocked, which expects that
// lock to be held already, while queries share it. The tree answers ranks and the top list, and
// the map supplies profiles and each player's current key.
void Leaderboard::Set(AccountId accountId, const BestFloor& best, const PlayerProfile& profile) {
    std::unique_lock lock(_mutex);
    SetLocked(accountId, best, profile);
}

void Leaderboard::SetLocked(AccountId accountId, const BestFloor& best, const PlayerProfile& profile) {
    auto it = _entries.find(accountId);
    if (it != _entries.end()) {
        // The tree finds a key by its value, so the old key must go while the entry still holds
        // it; once overwritten, it could not be located.
        _tree.Erase(it->second.key);
        if (best.floor <= 0) {
            _entries.erase(it);
            return;
        }
        it->second = Entry{{best.floor, best.reachedAtMs, accountId}, profile};
        _tree.Insert(it->second.key);
        return;
    }
    if (best.floor <= 0) return;
    Entry entry{{best.floor, best.reachedAtMs, accountId}, profile};
    _tree.Insert(entry.key);
    _entries.emplace(accountId, std::move(entry));
}

void Leaderboard::SetProfile(AccountId accountId, const PlayerProfile& profile) {
    std::unique_lock lock(_mutex);
    auto it = _entries.find(accountId);
    if (it != _entries.end()) it->second.profile = profile;
}

void Leaderboard::Replace(const std::vector<ScoreRow>& rows) {
    std::unique_lock lock(_mutex);
    _tree.Clear();
    _entries.clear();
    _entries.reserve(rows.size());
    // SetLocked is used since the mutex is not recursive. A repeated account keeps its last row.
    for (const ScoreRow& row : rows)
        SetLocked(row.accountId, row.best, row.profile);
}

std::int64_t Leaderboard::RankOf(AccountId accountId, const BestFloor& best) const {
    std::shared_lock lock(_mutex);
    auto it = _entries.find(accountId);
    const bool listed = it != _entries.end();
    if (best.floor <= 0) return static_cast<std::int64_t>(_tree.Size()) - (listed ? 1 : 0);
    Key key{best.floor, best.reachedAtMs, accountId};
    // With A at floor 50 and B at 40, asking for A at 35 counts both, then drops A's own key,
    // giving 1.
    auto ahead = static_cast<std::int64_t>(_tree.CountBefore(key));
    // The player's own listed entry (an older best) must not count against them.
    if (listed && KeyOrder{}(it->second.key, key)) --ahead;
    return ahead;
}

std::vector<LeaderboardEntry> Leaderboard::Top(std::size_t count) const {
    std::shared_lock lock(_mutex);
    std::vector<LeaderboardEntry> result;
    // The smaller number keeps a huge count from reserving needless memory.
    result.reserve(std::min(count, _tree.Size()));
    _tree.VisitFirst(count, [&](const Key& key, std::size_t position) {
        const Entry& entry = _entries.at(key.accountId);
        result.push_back({key.accountId, static_cast<std::int64_t>(position) + 1, key.floor, entry.profile});
    });
    return result;
}

std::size_t Leaderboard::Size() const {
    std::shared_lock lock(_mutex);
    return _tree.Size();
}

} // namespace GameServer

namespace GameServer {

bool Leaderboard::IsRanked(AccountId accountId) const {
    std::shared_lock lock(_mutex);
    return _entries.contains(accountId);
}

} // namespace GameServer
