// Several server nodes on one PostgreSQL database: a node that keeps a player's state does not write back
// a best floor an operator removed on another connection, and a node's leaderboard takes in another
// node's scores even when they commit in another order than their change numbers were drawn.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

namespace GameServer::Test {
namespace {

class PostgresNodesTest : public ServiceFixture {
protected:
    static ServerConfig NodeConfig() {
        ServerConfig config = TestConfig();
        config.store.leaderboardSyncMs = 0; // every board request reads the others' changes
        return config;
    }
};

TEST_P(PostgresNodesTest, AnUnrankElsewhereIsNotUndoneByANodeKeepingThePlayer) {
    std::unique_ptr<Service> node = StartService(NodeConfig());
    const AuthReply cheater = node->DeviceAuth({"device-unranked", "KR"});
    const AuthReply other = node->DeviceAuth({"device-other", "KR"});
    node->Event(cheater.token, {"testscore", {{"floor", 90}}}); // the node now keeps this state, best 90
    node->Event(other.token, {"testscore", {{"floor", 5}}});

    const nlohmann::json ranked = node->Event(cheater.token, {"getItem", {}});
    std::unique_ptr<IStore> operatorStore = _database->Open();
    ASSERT_TRUE(operatorStore->RemoveScore(cheater.accountId));
    // What the node keeps is read afresh: the player's own data no longer shows the removed floor.
    const nlohmann::json unranked = node->Event(cheater.token, {"getItem", {}});
    EXPECT_NE(unranked["rank"], ranked["rank"])
        << "ranked " << ranked["rank"] << ", unranked " << unranked["rank"];
    EXPECT_EQ(unranked["infinitystage"], ranked["infinitystage"]);
    // The keeping node writes the player again, with a floor below the removed one.
    node->Event(cheater.token, {"testscore", {{"floor", 3}}});

    std::unique_ptr<Service> fresh = StartService(NodeConfig());
    for (Service* service : {node.get(), fresh.get()}) {
        const auto board = service->LeaderboardData(other.token, "HIGH_SCORE", 10);
        ASSERT_EQ(board.size(), 2u);
        EXPECT_EQ(board[0].accountId, other.accountId) << "the removed floor of 90 came back";
        EXPECT_EQ(board[1].accountId, cheater.accountId);
        EXPECT_EQ(board[1].floor, 3);
    }
}

TEST_P(PostgresNodesTest, ScoresCommittedOutOfOrderStillReachTheBoard) {
    std::unique_ptr<Service> node = StartService(NodeConfig());
    const AuthReply a = node->DeviceAuth({"device-slow-commit", "KR"});
    const AuthReply b = node->DeviceAuth({"device-fast-commit", "KR"});
    node->Event(a.token, {"testscore", {{"floor", 1}}});
    node->Event(b.token, {"testscore", {{"floor", 1}}});
    ASSERT_EQ(node->LeaderboardData(a.token, "HIGH_SCORE", 10).size(), 2u);

    // Another node's two writes: the first draws its change number first but commits last.
    auto write = [](pqxx::work& tx, AccountId account, int floor) {
        tx.exec_params(
            "UPDATE scores SET floor = $2, change_seq = nextval('score_change_seq') WHERE account_id = $1",
            account, floor);
    };
    pqxx::connection slowConnection(_database->Address());
    pqxx::connection fastConnection(_database->Address());
    pqxx::work slow(slowConnection);
    write(slow, a.accountId, 50);
    {
        pqxx::work fast(fastConnection);
        write(fast, b.accountId, 40);
        fast.commit();
    }
    auto board = node->LeaderboardData(a.token, "HIGH_SCORE", 10);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].accountId, b.accountId);
    EXPECT_EQ(board[0].floor, 40);
    slow.commit();

    board = node->LeaderboardData(a.token, "HIGH_SCORE", 10);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].accountId, a.accountId)
        << "the write whose number came first, committed last, was missed";
    EXPECT_EQ(board[0].floor, 50);
}

INSTANTIATE_TEST_SUITE_P(Stores, PostgresNodesTest, testing::Values(EStoreKind::Postgres), StoreKindName);

} // namespace
} // namespace GameServer::Test
