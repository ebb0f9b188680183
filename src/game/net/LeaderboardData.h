// The backend's leaderboard reply. Apart from IBackend.h, since its entries carry JSON fields and the
// backend interface is included far and wide.
#pragma once

#include "game/net/EventFailure.h"
#include "game/net/VarnelJSON.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnel::Web {

struct LeaderboardEntry {
    std::string UserName;
    // Every entry of a sound reply has one.
    std::optional<std::int64_t> Rank;
    // Further fields by name, e.g. "scorer" and "country".
    JSONNode Fields = JSONNode::object();
};

struct LeaderboardDataResponse {
    bool HasErrors = false;
    std::string Error;
    // In the service's order.
    std::vector<LeaderboardEntry> Data;
    EFailure Failure = EFailure::None;
    std::string Code;
};

} // namespace Varnel::Web
