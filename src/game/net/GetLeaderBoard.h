// The infinity tower's leaderboard "HIGH_SCORE": its top entries into the game document's `rankList`.
#pragma once

#include "game/net/NetworkBase.h"
#include "game/state/RankInfo.h"

#include <functional>

namespace Varnel::Web {

class GetLeaderBoard : public NetworkBase {
public:
    // username, rank, floor, country.
    using RankInfo = Varnel::RankInfo;

    // Fetches the top 10 entries; `complete` runs once `rankList` holds them, in the service's order. An
    // entry that lacks its rank, "scorer" or "country", or whose "scorer" does not convert, ends the
    // handling there, keeping the entries before it, without `complete`.
    static void SendPacket(std::function<void()> complete);

private:
    static void ApplyReply(const LeaderboardDataResponse& response, const std::function<void()>& complete);
};

} // namespace Varnel::Web
