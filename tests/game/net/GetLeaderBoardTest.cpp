// The leaderboard request and its reply into `rankList`.
#include "game/net/GetLeaderBoard.h"

#include "NetTestFixture.h"

#include <functional>

namespace Varnel::Testing {
namespace {

using Testing::PrintTo;

using Web::GetLeaderBoard;
using Web::JSONNode;
using Web::LeaderboardDataResponse;
using Web::LeaderboardEntry;

// Builds one entry as the service would return it. A null scorer or country leaves that field out
// altogether, and an empty rank leaves the entry unranked, which is how the cases below make
// incomplete entries.
LeaderboardEntry Entry(std::string name, std::optional<std::int64_t> rank, JSONNode scorer,
                       JSONNode country) {
    LeaderboardEntry entry;
    entry.UserName = std::move(name);
    entry.Rank = rank;
    if (!scorer.is_null()) entry.Fields["scorer"] = std::move(scorer);
    if (!country.is_null()) entry.Fields["country"] = std::move(country);
    return entry;
}

struct BoardCase {
    std::string name;
    std::vector<LeaderboardEntry> entries;
    bool completes;
    // The list expected after the reply, including the entries stored before a bad one stopped the
    // handling.
    std::vector<RankInfo> rankList;
};

std::vector<BoardCase> BoardCases() {
    std::vector<LeaderboardEntry> ten;
    std::vector<RankInfo> tenInfos;
    // Scores fall as ranks rise, from 99 for P1 to 90 for P10, so a changed order would show.
    for (int i = 1; i <= 10; ++i) {
        ten.push_back(Entry("P" + std::to_string(i), i, 100 - i, "KR"));
        tenInfos.emplace_back("P" + std::to_string(i), i, 100 - i, "KR");
    }
    // A score may come as a number or as text, so "57" becomes 57, and a rank may pass 32 bits. A
    // score of 4000000000 does not convert and stops the handling. Entries before the bad one
    // stay: A is kept when B lacks a rank or a scorer.
    return {
        {"TenEntriesInTheServicesOrder", ten, true, tenInfos},
        {"NoEntries", {}, true, {}},
        {"ScorerAsText", {Entry("A", 3000000000LL, "57", "US")}, true, {{"A", 3000000000LL, 57, "US"}}},
        {"EntryWithoutRankStops",
         {Entry("A", 1, 57, "US"), Entry("B", std::nullopt, 50, "US")},
         false,
         {{"A", 1, 57, "US"}}},
        {"EntryWithoutScorerStops",
         {Entry("A", 1, 57, "US"), Entry("B", 2, nullptr, "US")},
         false,
         {{"A", 1, 57, "US"}}},
        {"ScorerThatDoesNotConvertStops", {Entry("A", 1, 4000000000LL, "US")}, false, {}},
        {"EntryWithoutCountryStops", {Entry("A", 1, 57, nullptr)}, false, {}},
    };
}

class LeaderboardReply : public NetTest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(LeaderboardReply, ReplacesTheRankList) {
    const BoardCase& c = GetParam();
    // This entry is in none of the expected lists, so it must be gone even when the reply is empty
    // or its first entry is bad.
    GameDocument::Instance().rankList = {RankInfo("Old", 1, 1, "RU")};
    LeaderboardDataResponse reply;
    reply.Data = c.entries;
    backend->ScriptLeaderboard(reply);
    bool completed = false;
    GetLeaderBoard::SendPacket([&] { completed = true; });
    Deliver();

    EXPECT_EQ(completed, c.completes);
    EXPECT_EQ(GameDocument::Instance().rankList, c.rankList);
    // The image is hidden whether or not the entries could be read.
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"show SceneMain/Loading", "hide SceneMain/Loading"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaderboardReply, ::testing::ValuesIn(BoardCases()), CaseName<BoardCase>);

// An error reply leaves the old list alone, unlike a reply with a bad entry, which has already
// replaced it.
TEST_F(NetTest, LeaderboardRequestsTheTopTenAndKeepsTheListOnError) {
    GameDocument::Instance().rankList = {RankInfo("Old", 1, 1, "RU")};
    LeaderboardDataResponse error;
    error.HasErrors = true;
    backend->ScriptLeaderboard(error);
    bool completed = false;
    GetLeaderBoard::SendPacket([&] { completed = true; });
    Deliver();

    // Stops the test here if nothing was sent, since the next lines index the first request.
    ASSERT_EQ(backend->Sent().size(), 1u);
    EXPECT_EQ(backend->Sent()[0].Leaderboard.LeaderboardShortCode, "HIGH_SCORE");
    EXPECT_EQ(backend->Sent()[0].Leaderboard.EntryCount, 10);
    EXPECT_FALSE(completed);
    EXPECT_EQ(GameDocument::Instance().rankList, std::vector<RankInfo>{RankInfo("Old", 1, 1, "RU")});
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"show SceneMain/Loading", "hide SceneMain/Loading"}));
}

} // namespace
} // namespace Varnel::Testing
