// The order-statistic index against a sorted reference, and the leaderboard's order and ranks.
#include "server/leaderboard/Leaderboard.h"

#include "server/leaderboard/OrderStatisticTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace GameServer {
namespace {

// Small blocks split, merge and empty out many times over; the default ones hold everything in one.
template <typename Tree> class OrderStatisticTreeTest : public testing::Test {};
using TreeKinds = testing::Types<OrderStatisticTree<int, std::less<int>, 4>,
                                 OrderStatisticTree<int, std::less<int>, 16>, OrderStatisticTree<int>>;
TYPED_TEST_SUITE(OrderStatisticTreeTest, TreeKinds);

TYPED_TEST(OrderStatisticTreeTest, AgreesWithASortedSetUnderRandomChanges) {
    TypeParam tree;
    std::set<int> reference;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const int key = static_cast<int>(random() % 500);
        // Phases of mostly inserts and mostly removals, so blocks both fill and drain.
        const bool removing = (step / 2500) % 2 == 1 ? random() % 4 != 0 : random() % 3 == 0;
        if (removing) {
            ASSERT_EQ(tree.Erase(key), reference.erase(key) == 1);
        } else {
            ASSERT_EQ(tree.Insert(key), reference.insert(key).second);
        }
        ASSERT_EQ(tree.Contains(key), reference.count(key) == 1);
        if (step % 97 == 0) {
            ASSERT_EQ(tree.Size(), reference.size());
            const int probe = static_cast<int>(random() % 520) - 10;
            ASSERT_EQ(tree.CountBefore(probe), static_cast<std::size_t>(std::distance(
                                                   reference.begin(), reference.lower_bound(probe))));
            std::vector<int> first;
            tree.VisitFirst(25, [&](int k, std::size_t position) {
                EXPECT_EQ(position, first.size());
                first.push_back(k);
            });
            std::vector<int> expected(
                reference.begin(), std::next(reference.begin(), std::min<std::size_t>(25, reference.size())));
            ASSERT_EQ(first, expected);
        }
    }
}

TEST(LeaderboardTest, HigherFloorFirstThenWhoReachedItFirst) {
    Leaderboard board;
    board.Set(1, {5, 2000}, {"late five", "KR"});
    board.Set(2, {9, 3000}, {"nine", "US"});
    board.Set(3, {5, 1000}, {"early five", "TW"});
    board.Set(4, {5, 1000}, {"same moment", "RU"}); // same floor and time: the lower account id first

    const auto top = board.Top(10);
    ASSERT_EQ(top.size(), 4u);
    std::vector<AccountId> order;
    for (const auto& entry : top)
        order.push_back(entry.accountId);
    EXPECT_EQ(order, (std::vector<AccountId>{2, 3, 4, 1}));
    for (std::size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ(top[i].rank, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(top[0].floor, 9);
    EXPECT_EQ(top[0].profile.country, "US");

    EXPECT_EQ(board.RankOf(1, {5, 2000}), 3);
    EXPECT_EQ(board.RankOf(2, {9, 3000}), 0);
    // A better result the player has not stored yet: the old entry does not count against it.
    EXPECT_EQ(board.RankOf(1, {9, 2500}), 0);
    // Unranked players come after everyone ranked.
    EXPECT_EQ(board.RankOf(99, {}), 4);
    EXPECT_EQ(board.Top(2).size(), 2u);
}

TEST(LeaderboardTest, APlayersOwnEntryNeverCountsAsSomeoneAhead) {
    Leaderboard board;
    board.Set(1, {5, 2000}, {"late five", "KR"});
    board.Set(2, {9, 3000}, {"nine", "US"});
    board.Set(3, {5, 1000}, {"early five", "TW"});
    struct Case {
        AccountId player;
        BestFloor best;
        std::int64_t rank;
    };
    const Case cases[] = {
        {1, {5, 2000}, 2}, // as listed
        {2, {5, 500}, 0},  // an older, better entry of the player's own is ahead of this best
        {1, {9, 2500}, 0}, // a better best not stored yet
        {2, {0, 0}, 2},    // unranked: after everyone ranked but the player's own entry
        {99, {0, 0}, 3},   // unranked and not listed
        {99, {5, 1500}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(board.RankOf(c.player, c.best), c.rank)
            << "player " << c.player << " at floor " << c.best.floor << ", " << c.best.reachedAtMs;
    }
}

TEST(LeaderboardTest, ImprovingMovesThePlayerAndFloorZeroRemovesThem) {
    Leaderboard board;
    board.Set(1, {3, 100}, {"a", ""});
    board.Set(2, {4, 100}, {"b", ""});
    board.Set(1, {6, 200}, {"a", ""});
    EXPECT_EQ(board.Size(), 2u);
    EXPECT_EQ(board.Top(1)[0].accountId, 1);
    board.SetProfile(1, {"renamed", "KR"});
    EXPECT_EQ(board.Top(1)[0].profile.displayName, "renamed");
    board.Set(1, {0, 0}, {"a", ""});
    EXPECT_EQ(board.Size(), 1u);
    EXPECT_EQ(board.Top(5)[0].accountId, 2);
}

} // namespace
} // namespace GameServer
