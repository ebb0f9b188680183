/*
 * Fetches the top of the leaderboard and rebuilds the game document's shared rank list from it.
 * The loading image goes up before the request and comes down as soon as a reply arrives, and the
 * reply is then applied entry by entry.
 */
#include "game/net/GetLeaderBoard.h"

#include "game/net/LeaderboardData.h"

namespace Varnel::Web {

namespace {

constexpr const char* kLeaderboardShortCode = "HIGH_SCORE";
constexpr std::int64_t kEntryCount = 10;

} // namespace

void GetLeaderBoard::SendPacket(std::function<void()> complete) {
    GameDocument::Instance().ShowLoadingImage();
    LeaderboardDataRequest request{.LeaderboardShortCode = kLeaderboardShortCode, .EntryCount = kEntryCount};
    Backend::Get()->LeaderboardData(
        std::move(request), [complete = std::move(complete)](const LeaderboardDataResponse& response) {
            // Comes before the error check, so a failed request also takes the loading image down.
            GameDocument::Instance().HideLoadingImage();
            if (response.HasErrors) return;
            Guarded(kLeaderboardShortCode, [&] { ApplyReply(response, complete); });
        });
}

void GetLeaderBoard::ApplyReply(const LeaderboardDataResponse& response,
                                const std::function<void()>& complete) {
    auto& rankList = GameDocument::Instance().rankList;
    // Old rows go only once a reply without errors is here; a failed request keeps the previous
    // list.
    rankList.clear();
    for (const LeaderboardEntry& entry : response.Data) {
        if (!entry.Rank) throw ReplyFormatError("a leaderboard entry has no rank");
        const int floor = ReadText<std::int32_t>(entry.Fields, "scorer");
        const auto country = VarnelJSON::Text(Require(entry.Fields, "country"));
        if (!country) throw ReplyFormatError("member \"country\" is not text");
        rankList.emplace_back(entry.UserName, *entry.Rank, floor, *country);
    }
    if (complete) complete();
}

} // namespace Varnel::Web
