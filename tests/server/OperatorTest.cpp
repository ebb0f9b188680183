// The operators' side on both stores: suspension and token revocation enforced by the service, leaderboard
// removal seen by a running service, and floorbreaker-admin's goods changes and ledger audit.
#include "AdminOps.h"
#include "TestSupport.h"
#include "server/ServiceError.h"
#include "support/ServiceErrors.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <pqxx/pqxx>
#include <sys/wait.h>

namespace GameServer::Test {
namespace {

using TestSupport::ErrorOf;

class OperatorTest : public ServiceFixture {
protected:
    // A token the service has cached is accepted without asking the store until this interval is
    // over. Moving the test clock by it forces a fresh check, with no real waiting.
    void Later() { _clock.nowMs += Service::kTokenRecheckMs; }
    // A cheap probe of a token: the call returns when the token is accepted and throws when it is
    // not.
    nlohmann::json GetItem(const std::string& token) { return _service->Event(token, {"getItem", {}}); }
};

TEST_P(OperatorTest, SuspendedAccountIsRefusedUntilRestored) {
    const AuthReply player = _service->DeviceAuth({"device-s", "KR"});
    const AuthReply bystander = _service->DeviceAuth({"device-t", "KR"});
    GetItem(player.token); // the token is now cached
    IStore& store = _service->Store();
    ASSERT_TRUE(store.SetSuspended(player.accountId, true, "chargeback", _clock.nowMs));
    EXPECT_TRUE(store.IsSuspended(player.accountId));
    // An account that does not exist is reported by the return value, not by an exception.
    EXPECT_FALSE(store.SetSuspended(999999, true, "nobody", _clock.nowMs));

    Later();
    std::string code;
    // The two refusals differ on purpose. The old token is simply no longer valid, so it is
    // Unauthorized, while the device is still recognised at sign-in and gets Forbidden with a code
    // that names the suspension.
    EXPECT_EQ(ErrorOf([&] { GetItem(player.token); }, &code), EServiceError::Unauthorized) << code;
    EXPECT_EQ(ErrorOf([&] { _service->DeviceAuth({"device-s", "KR"}); }, &code), EServiceError::Forbidden);
    EXPECT_EQ(code, "account_suspended");
    EXPECT_NO_THROW(GetItem(bystander.token));

    // Restoring the account does not need the old token to work again: the player signs in anew,
    // and must get the same account back rather than a fresh one.
    ASSERT_TRUE(store.SetSuspended(player.accountId, false, "", _clock.nowMs));
    const AuthReply back = _service->DeviceAuth({"device-s", "KR"});
    EXPECT_EQ(back.accountId, player.accountId);
    EXPECT_NO_THROW(GetItem(back.token));
}

// Two nodes have checked the player's token; the suspension, made from beside them (floorbreaker-admin's
// own store), stops it on both within a second.
TEST_P(OperatorTest, ASuspensionReachesEveryNodeWithinASecond) {
    std::unique_ptr<Service> other = StartService();
    const AuthReply player = _service->DeviceAuth({"device-two-nodes", "KR"});
    GetItem(player.token);
    other->Event(player.token, {"getItem", {}});
    std::unique_ptr<IStore> admin = _database->Open();
    ASSERT_TRUE(admin->SetSuspended(player.accountId, true, "chargeback", _clock.nowMs));
    _clock.nowMs += 1000;
    for (Service* node : {_service.get(), other.get()}) {
        std::string code;
        EXPECT_EQ(ErrorOf(
                      [&] {
                          node->Event(player.token, {"RewardTicket", {}});
                      },
                      &code),
                  EServiceError::Unauthorized)
            << code;
        EXPECT_EQ(ErrorOf([&] { node->LeaderboardData(player.token, "HIGH_SCORE", 10); }),
                  EServiceError::Unauthorized);
        EXPECT_FALSE(node->AuthenticateCached(player.token));
    }
}

TEST_P(OperatorTest, RevokedTokensStopWorkingAndAreCounted) {
    // Two sign-ins from one device give one account with two live tokens. With the other device's
    // token that makes 3; revoking the first account removes 2 and leaves 1.
    const AuthReply first = _service->DeviceAuth({"device-r", "KR"});
    const AuthReply second = _service->DeviceAuth({"device-r", "KR"});
    _service->DeviceAuth({"device-q", "KR"});
    // The first token has been used for an event and the second has not, so the refusals below
    // cover both cases.
    GetItem(first.token);
    EXPECT_EQ(_service->Store().CountTokens(_clock.nowMs), 3);
    EXPECT_EQ(_service->Store().RevokeTokens(first.accountId), 2);
    EXPECT_EQ(_service->Store().CountTokens(_clock.nowMs), 1);
    Later();
    EXPECT_EQ(ErrorOf([&] { GetItem(first.token); }), EServiceError::Unauthorized);
    EXPECT_EQ(ErrorOf([&] { GetItem(second.token); }), EServiceError::Unauthorized);
}

TEST_P(OperatorTest, UnrankedPlayerLeavesTheRunningBoard) {
    ServerConfig config = TestConfig();
    config.store.leaderboardSyncMs = 0; // read the store's changes at once
    std::unique_ptr<Service> service = StartService(config);
    const AuthReply cheater = service->DeviceAuth({"device-c", "KR"});
    const AuthReply honest = service->DeviceAuth({"device-h", "KR"});
    service->Event(cheater.token, {"testscore", {{"floor", 90}}});
    service->Event(honest.token, {"testscore", {{"floor", 5}}});
    // Both players must be listed first, otherwise the shorter board below would prove nothing.
    ASSERT_EQ(service->LeaderboardData(honest.token, "HIGH_SCORE", 10).size(), 2u);

    // The result tells whether there was a score to remove, so the repeated call answers false.
    EXPECT_TRUE(service->Store().RemoveScore(cheater.accountId));
    EXPECT_FALSE(service->Store().RemoveScore(cheater.accountId));
    const auto board = service->LeaderboardData(honest.token, "HIGH_SCORE", 10);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].accountId, honest.accountId);
    // The best floor went with it: a lower clear ranks the player again.
    service->Event(cheater.token, {"testscore", {{"floor", 3}}});
    EXPECT_EQ(service->LeaderboardData(honest.token, "HIGH_SCORE", 10).size(), 2u);
}

TEST_P(OperatorTest, GoodsChangesAreLedgeredAndTheAuditAgrees) {
    IStore& store = _service->Store();
    const AuthReply a = _service->DeviceAuth({"device-a", "KR"});
    const AuthReply b = _service->DeviceAuth({"device-b", "KR"});
    Admin::ChangeGoods(store, a.accountId, {.gold = 500, .diamond = 0, .tickets = 2}, "support ticket 17",
                       _clock.nowMs);
    Admin::ChangeGoods(store, b.accountId, {.gold = -100, .diamond = -1, .tickets = 0}, "refund",
                       _clock.nowMs);

    struct Refused {
        const char* name;
        AccountId account;
        Admin::GoodsChange change;
        std::string reason;
    };
    const Refused refused[] = {
        {.name = "too little",
         .account = b.accountId,
         .change = {.gold = 0, .diamond = -100000, .tickets = 0},
         .reason = "x"},
        {.name = "no reason",
         .account = b.accountId,
         .change = {.gold = 1, .diamond = 0, .tickets = 0},
         .reason = ""},
        {.name = "nothing",
         .account = b.accountId,
         .change = {.gold = 0, .diamond = 0, .tickets = 0},
         .reason = "x"},
        {.name = "unknown",
         .account = 987654,
         .change = {.gold = 1, .diamond = 0, .tickets = 0},
         .reason = "x"},
        {.name = "control",
         .account = b.accountId,
         .change = {.gold = 1, .diamond = 0, .tickets = 0},
         .reason = "a\nb"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(Admin::ChangeGoods(store, r.account, r.change, r.reason, _clock.nowMs),
                     std::invalid_argument);
    }

    const auto report = Admin::ShowPlayer(store, a.accountId, 2);
    ASSERT_TRUE(report.has_value());
    const ServerConfig defaults = TestConfig();
    EXPECT_EQ(report->state.record.gold, defaults.economy.startGold + 500);
    ASSERT_EQ(report->recentLedger.size(), 2u);
    EXPECT_EQ(report->recentLedger.back().eventKey, "admin: support ticket 17");
    EXPECT_NE(Admin::FormatReport(*report).find("by admin: support ticket 17"), std::string::npos);
    EXPECT_FALSE(Admin::ShowPlayer(store, 987654, 2).has_value());

    Admin::AuditResult audit = Admin::AuditLedger(store);
    EXPECT_EQ(audit.accounts, 2);
    EXPECT_TRUE(audit.findings.empty()) << audit.findings.front().problem;

    // Goods changed behind the ledger's back are found, on that account alone.
    const std::string tamper =
        "UPDATE players SET gold = gold + 7 WHERE account_id = " + std::to_string(b.accountId);
    if (GetParam() == EStoreKind::Sqlite) {
        SQLite::Database db(_database->Address().substr(7), SQLite::OPEN_READWRITE);
        db.exec(tamper);
    } else {
        pqxx::connection db(_database->Address());
        pqxx::nontransaction tx(db);
        tx.exec(tamper);
    }
    _service = StartService(); // the PostgreSQL store keeps states it read; a fresh one reads the change
    audit = Admin::AuditLedger(_service->Store());
    ASSERT_EQ(audit.findings.size(), 1u);
    EXPECT_EQ(audit.findings[0].accountId, b.accountId);
    EXPECT_NE(audit.findings[0].problem.find("gold held"), std::string::npos) << audit.findings[0].problem;
}

// floorbreaker-admin opens a store of its own beside the running server: what it grants is kept when the
// server next writes that player from what it had read before.
TEST_P(OperatorTest, GrantBesideARunningServerIsNotOverwritten) {
    const AuthReply player = _service->DeviceAuth({"device-beside", "KR"});
    _service->Event(player.token, {"testspend", {{"amount", 1}}}); // the server now holds this state
    std::unique_ptr<IStore> admin = _database->Open();
    Admin::ChangeGoods(*admin, player.accountId, {.gold = 500, .diamond = 0, .tickets = 0}, "beside",
                       _clock.nowMs);
    _service->Event(player.token, {"testspend", {{"amount", 1}}});
    admin = _database->Open(); // reads what is stored, not what a store instance remembers
    const auto stored = Admin::ShowPlayer(*admin, player.accountId, 0);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->state.record.gold, TestConfig().economy.startGold - 2 + 500);
    EXPECT_TRUE(Admin::AuditLedger(*admin).findings.empty());
}

// floorbreaker-admin as an operator types it: what it prints and the exit status scripts rely on
// (0 done, 1 refused or a mismatch found, 2 a usage or configuration mistake).
TEST(AdminToolTest, CommandsAnswerWithTheirExitStatus) {
    TestDatabase database(EStoreKind::Sqlite);
    TestClock clock;
    ServiceHooks hooks;
    hooks.clock = clock.Function();
    auto service = std::make_unique<Service>(TestConfig(), database.Open(), std::move(hooks));
    const AccountId id = service->DeviceAuth({"admin-cli-1", "KR"}).accountId;
    service.reset();
    const std::string db = "--db '" + database.Address() + "' ";
    const std::string account = std::to_string(id);
    // The server's own configuration file names the store as well.
    const TempFolder folder("fb-admin-config");
    const std::filesystem::path config = folder.Path() / "server.toml";
    std::ofstream(config) << "database = \"" << database.Address() << "\"\n";
    const struct {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {db + "show " + account, 0, "country=KR"},
        {db + "grant " + account + " --diamond 300 --reason 'ticket 12: lost purchase'", 0,
         "by admin: ticket 12"},
        {db + "take " + account + " --gold 999999999 --reason 'too much'", 1, "gold"},
        {db + "audit", 0, "1 accounts audited, 0 mismatches"},
        {db + "suspend " + account + " --reason chargeback", 0, "suspended"},
        {db + "show " + account, 0, "SUSPENDED"},
        {db + "restore " + account, 0, "restored"},
        {db + "revoke " + account, 0, "tokens revoked"},
        {db + "unrank " + account, 0, "was not ranked"},
        {db + "show 987654", 1, "no account 987654"},
        {"audit", 2, "give --db or --config"},
        {"--db 'postgresql://fb@127.0.0.1:1/fb?password=s3cret' audit", 2, "FB_DATABASE_PASSWORD"},
        {"--db 'postgresql://fb:s3cret@127.0.0.1:1/fb' audit", 2, "FB_DATABASE_PASSWORD"},
        {"--config '" + config.string() + "' show " + account, 0, "country=KR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        FILE* pipe = popen((std::string(FB_ADMIN_BINARY) + " " + c.arguments + " 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

// Each TEST_P above runs once per store kind, so both stores must give the same answers.
INSTANTIATE_TEST_SUITE_P(Stores, OperatorTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

} // namespace
} // namespace GameServer::Test
