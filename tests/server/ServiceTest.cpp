// The service on both stores: sign-in, the new account's "getItem", tokens, game-services linking,
// the leaderboard, per-player serialisation and what the store refuses to keep.
#include "TestSupport.h"
#include "server/ServiceError.h"
#include "server/auth/DevIdentityProvider.h"
#include "server/auth/Token.h"
#include "support/ServiceErrors.h"

#include <gmock/gmock.h>
#include <thread>

namespace GameServer::Test {
namespace {

using nlohmann::json;

using TestSupport::ErrorOf;

class ServiceTest : public ServiceFixture {
protected:
    AuthReply Device(const std::string& id, const std::string& country = "KR") {
        return _service->DeviceAuth({id, country});
    }
    json GetItem(const std::string& token) { return _service->Event(token, {"getItem", {}}); }
    GameServicesRequest Connect(const std::string& email, const std::string& bearer = {}) {
        GameServicesRequest request;
        request.code = _service->DevIdentity()->IssueCode(email);
        request.displayName = email;
        request.redirectUri = "http://127.0.0.1/redirect";
        request.bearerToken = bearer;
        return request;
    }
};

TEST_P(ServiceTest, DeviceSignInCreatesTheAccountOnFirstSightOnly) {
    const AuthReply first = Device("device-a");
    EXPECT_TRUE(first.newPlayer);
    EXPECT_EQ(first.script, json({{"version", "1.1"}}));
    EXPECT_EQ(first.token.size(), kTokenLength);

    const AuthReply again = Device("device-a", "US");
    EXPECT_FALSE(again.newPlayer);
    EXPECT_EQ(again.accountId, first.accountId);
    EXPECT_NE(again.token, first.token);
    EXPECT_EQ(_service->Authenticate(first.token), first.accountId); // both tokens stay valid
    EXPECT_EQ(_service->Store().LoadProfile(first.accountId)->country, "US");

    const AuthReply other = Device("device-b");
    EXPECT_TRUE(other.newPlayer);
    EXPECT_NE(other.accountId, first.accountId);
    EXPECT_EQ(_service->Store().CountAccounts(), 2);
}

TEST_P(ServiceTest, TokensAreStoredOnlyAsHashesAndExpire) {
    const AuthReply auth = Device("device-a");
    EXPECT_FALSE(_service->Store().FindToken(auth.token));
    EXPECT_TRUE(_service->Store().FindToken(Sha256Hex(auth.token)));

    std::string code;
    EXPECT_EQ(ErrorOf([&] { _service->Authenticate(std::string(kTokenLength, 'A')); }, &code),
              EServiceError::Unauthorized);
    EXPECT_EQ(code, "bad_token");
    EXPECT_EQ(ErrorOf([&] { _service->Authenticate(""); }, &code), EServiceError::Unauthorized);
    EXPECT_EQ(code, "missing_token");

    _clock.nowMs += _service->Config().tokenLifetimeSeconds * 1000;
    EXPECT_EQ(ErrorOf([&] { GetItem(auth.token); }, &code), EServiceError::Unauthorized);
    EXPECT_EQ(code, "token_expired");
    // A restarted node, with nothing cached, agrees; it has purged the expired token by then.
    auto restarted = StartService();
    EXPECT_EQ(ErrorOf([&] { restarted->Authenticate(auth.token); }), EServiceError::Unauthorized);
    EXPECT_FALSE(_service->Store().FindToken(Sha256Hex(auth.token)));

    // A token is only ever kept for an account there is.
    const TokenGrant orphan{Sha256Hex("orphan"), _clock.nowMs + 1000};
    ErrorOf([&] {
        _service->Store().StoreToken(auth.accountId + 1000, orphan);
    }); // fails the test unless refused
    EXPECT_FALSE(_service->Store().FindToken(orphan.hash));
}

TEST_P(ServiceTest, NewAccountLoadsTheStarterStateInTheClientsForms) {
    const AuthReply auth = Device("device-a");
    const json reply = GetItem(auth.token);

    const json expected = json::parse(R"({
        "item": [
            {"itemkey": 26, "count": 1000}, {"itemkey": 27, "count": 100}, {"itemkey": 33, "count": 5},
            {"itemkey": 11, "invenkey": 1, "batched": 0, "level": 0, "count": 1, "grade": 0},
            {"itemkey": 21, "invenkey": 2, "batched": 0, "level": 0, "count": 1, "grade": 0},
            {"itemkey": 28, "invenkey": 3, "batched": 0, "level": 0, "count": 1, "grade": 0},
            {"itemkey": 21, "invenkey": 4, "batched": 0, "level": 0, "count": 1, "grade": 0},
            {"itemkey": 21, "invenkey": 5, "batched": 0, "level": 0, "count": 1, "grade": 0}],
        "hp": 0, "atk": 0, "mode": 1, "stage": 0, "infinitystage": 1, "weapon": 2, "armor": 3,
        "atktime": 0, "hptime": 0, "initpayment": 0, "bonusdiamond": 0,
        "rank": {"data": [{"rank": 0}]}, "adsleft": 20})");
    EXPECT_EQ(reply, expected);
    // Entries are read by serialised form: every member must be a JSON number, never a string.
    for (const json& entry : reply["item"]) {
        for (const auto& [name, value] : entry.items())
            EXPECT_TRUE(value.is_number_integer()) << name;
    }
    // Goods entries hold exactly their two members.
    EXPECT_EQ(reply["item"][0].size(), 2u);
}

TEST_P(ServiceTest, GetItemReportsRunOutBuffsAsNone) {
    const AuthReply auth = Device("device-a");
    const std::int64_t now = _clock.nowMs;
    _service->Store().RunPlayerTransaction(auth.accountId, "test", now, false, [&](PlayerState& s) {
        s.record.atktime = now + 60'000;
        s.record.hptime = now - 1;
    });
    const json reply = GetItem(auth.token);
    EXPECT_EQ(reply["atktime"], now + 60'000);
    EXPECT_EQ(reply["hptime"], 0);
}

TEST_P(ServiceTest, GameServicesSignInLinksTheGuestAndSwitchesByRequest) {
    const AuthReply guest = Device("device-a");

    // Linking: the identity joins the guest's account.
    const AuthReply linked = _service->GameServicesConnect(Connect("Alice@Example.com", guest.token));
    EXPECT_FALSE(linked.newPlayer);
    EXPECT_EQ(linked.accountId, guest.accountId);
    EXPECT_EQ(linked.script, json({{"version", "1.1"}}));
    EXPECT_EQ(_service->Store().LoadProfile(guest.accountId)->displayName, "Alice"); // never the address

    // The same identity on a new phone, with no token, reaches the same account.
    const AuthReply later = _service->GameServicesConnect(Connect("alice@example.com"));
    EXPECT_FALSE(later.newPlayer);
    EXPECT_EQ(later.accountId, guest.accountId);

    // An unknown identity without a token is a new account.
    const AuthReply bob = _service->GameServicesConnect(Connect("bob@example.com"));
    EXPECT_TRUE(bob.newPlayer);
    EXPECT_NE(bob.accountId, guest.accountId);

    // Another guest connecting with Alice's identity switches to Alice, stays, or fails, as asked.
    const AuthReply other = Device("device-c");
    EXPECT_EQ(_service->GameServicesConnect(Connect("alice@example.com", other.token)).accountId,
              guest.accountId);
    GameServicesRequest stay = Connect("alice@example.com", other.token);
    stay.switchIfPossible = false;
    EXPECT_EQ(_service->GameServicesConnect(stay).accountId, other.accountId);
    GameServicesRequest refuse = Connect("alice@example.com", other.token);
    refuse.errorOnSwitch = true;
    EXPECT_EQ(ErrorOf([&] { _service->GameServicesConnect(refuse); }), EServiceError::Conflict);

    // A player already linked cannot take a second identity of the same provider.
    EXPECT_EQ(ErrorOf([&] { _service->GameServicesConnect(Connect("carol@example.com", bob.token)); }),
              EServiceError::Conflict);
    // do_not_link makes a separate account instead.
    GameServicesRequest separate = Connect("dave@example.com", other.token);
    separate.doNotLink = true;
    const AuthReply dave = _service->GameServicesConnect(separate);
    EXPECT_TRUE(dave.newPlayer);
    EXPECT_NE(dave.accountId, other.accountId);
}

TEST_P(ServiceTest, GameServicesRefusesBadCodesAndBadGuestTokens) {
    const AuthReply guest = Device("device-a");
    std::string code;

    // A bad guest token fails before the code is spent, and never signs in anyone.
    GameServicesRequest request = Connect("alice@example.com", std::string(kTokenLength, 'x'));
    EXPECT_EQ(ErrorOf([&] { _service->GameServicesConnect(request); }, &code), EServiceError::Unauthorized);
    EXPECT_EQ(code, "bad_token");
    request.bearerToken = guest.token;
    EXPECT_EQ(_service->GameServicesConnect(request).accountId, guest.accountId);

    // Codes work once, and not after they expire.
    EXPECT_EQ(ErrorOf([&] { _service->GameServicesConnect(request); }, &code), EServiceError::Unauthorized);
    EXPECT_EQ(code, "bad_code");
    GameServicesRequest stale = Connect("alice@example.com");
    _clock.nowMs += _service->Config().devCodeLifetimeSeconds * 1000;
    EXPECT_EQ(ErrorOf([&] { _service->GameServicesConnect(stale); }, &code), EServiceError::Unauthorized);
    EXPECT_EQ(_service->Store().CountAccounts(), 1);
}

TEST_P(ServiceTest, LeaderboardOrdersByFloorThenArrivalAndSurvivesARestart) {
    struct Player {
        const char* device;
        std::int32_t floor;
        AuthReply auth;
    };
    std::vector<Player> players{
        {"p-five-late", 5, {}}, {"p-nine", 9, {}}, {"p-five-early", 5, {}}, {"p-none", 0, {}}};
    for (Player& p : players)
        p.auth = Device(p.device);
    // Arrival order: p-five-early reaches floor 5 before p-five-late.
    const std::vector<std::size_t> arrival{2, 1, 0};
    for (std::size_t index : arrival) {
        _clock.nowMs += 1000;
        _service->Event(players[index].auth.token, {"testscore", {{"floor", players[index].floor}}});
    }
    // A lower floor later does not lower the best.
    _service->Event(players[1].auth.token, {"testscore", {{"floor", 2}}});

    auto names = [](const std::vector<LeaderboardEntry>& entries) {
        std::vector<std::pair<std::int64_t, std::int32_t>> result;
        for (const auto& e : entries)
            result.emplace_back(e.rank, e.floor);
        return result;
    };
    const auto top = _service->LeaderboardData(players[3].auth.token, kHighScoreBoard, 10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(names(top), (std::vector<std::pair<std::int64_t, std::int32_t>>{{1, 9}, {2, 5}, {3, 5}}));
    EXPECT_EQ(top[1].accountId, players[2].auth.accountId);
    EXPECT_EQ(top[2].accountId, players[0].auth.accountId);
    EXPECT_EQ(top[0].profile.country, "KR");

    // "getItem" ranks from 0; the unranked player comes after everyone ranked.
    EXPECT_EQ(GetItem(players[0].auth.token)["rank"], json::parse(R"({"data": [{"rank": 2}]})"));
    EXPECT_EQ(GetItem(players[3].auth.token)["rank"]["data"][0]["rank"], 3);

    // Rebuilt from storage, the index gives the same board.
    auto restarted = StartService();
    EXPECT_EQ(names(restarted->LeaderboardData(players[3].auth.token, kHighScoreBoard, 2)),
              (std::vector<std::pair<std::int64_t, std::int32_t>>{{1, 9}, {2, 5}}));

    // On PostgreSQL, another node's new best reaches this node's index too.
    if (GetParam() == EStoreKind::Postgres) {
        _service->Event(players[3].auth.token, {"testscore", {{"floor", 20}}});
        const auto first = restarted->LeaderboardData(players[0].auth.token, kHighScoreBoard, 1);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].accountId, players[3].auth.accountId);
    }

    std::string code;
    EXPECT_EQ(ErrorOf([&] { _service->LeaderboardData(players[0].auth.token, "LOW_SCORE", 10); }, &code),
              EServiceError::NotFound);
    EXPECT_EQ(ErrorOf([&] { _service->LeaderboardData(players[0].auth.token, kHighScoreBoard, 0); }),
              EServiceError::BadRequest);
}

// Many requests at once for one player, through two service instances on one database (two nodes on
// PostgreSQL): every spend sees the gold the previous one left, so none is paid twice; refused events
// among them (SQLite commits them in the same batch) leave no trace.
TEST_P(ServiceTest, ParallelSpendsOnOnePlayerNeverOverspend) {
    const AuthReply auth = Device("device-a");
    auto second = StartService();
    std::atomic<int> succeeded{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        Service& node = t % 2 == 0 ? *_service : *second;
        threads.emplace_back([&, token = auth.token] {
            for (int i = 0; i < 6; ++i) {
                const json reply = node.Event(token, {"testspend", {{"amount", 70}}});
                (reply["SUCCESS"] == "undefined" ? refused : succeeded)++;
                EXPECT_THROW(node.Event(token, {"testrefuse", {}}), ServiceError);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    // 1000 starting gold pays for 14 spends of 70, leaving 20.
    EXPECT_EQ(succeeded.load(), 14);
    EXPECT_EQ(refused.load(), 48 - 14);
    const json goods = GetItem(auth.token)["item"][0];
    EXPECT_EQ(goods, json({{"itemkey", 26}, {"count", 20}}));

    // Every change is in the ledger, and the entries add up to the balance.
    std::int64_t sum = 0, lastBalance = -1;
    int spends = 0;
    for (const LedgerEntry& entry : _service->Store().LoadLedger(auth.accountId)) {
        if (entry.itemKey != kGoldItemKey) continue;
        sum += entry.delta;
        lastBalance = entry.balance;
        spends += entry.eventKey == "testspend";
    }
    EXPECT_EQ(spends, 14);
    EXPECT_EQ(sum, 20);
    EXPECT_EQ(lastBalance, 20);
}

// Two nodes take turns on one player; each must act on the current state, never on what it saw last,
// and each reads what the other wrote.
TEST_P(ServiceTest, NodesNeverAnswerFromAStaleState) {
    const AuthReply auth = Device("device-a");
    auto other = StartService();
    const auto read = [&](Service& node) { return node.Event(auth.token, {"getItem", {}}); };
    EXPECT_EQ(_service->Event(auth.token, {"testspend", {{"amount", 100}}})["SUCCESS"], 100); // 900 left
    const json first = read(*_service);
    EXPECT_EQ(other->Event(auth.token, {"testspend", {{"amount", 850}}})["SUCCESS"], 850); // 50 left
    const json second = read(*_service);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, read(*other));
    EXPECT_EQ(_service->Event(auth.token, {"testspend", {{"amount", 100}}})["SUCCESS"], "undefined");

    other->Store().RunPlayerTransaction(auth.accountId, "grant", _clock.nowMs, false,
                                        [](PlayerState& s) { s.record.gold += 1000; }); // 1050
    EXPECT_EQ(read(*_service), read(*other));
    const json reply = _service->Event(auth.token, {"testspend", {{"amount", 500}}});
    ASSERT_EQ(reply["SUCCESS"], 500);
    EXPECT_EQ(reply["GOODS"][0], json({{"itemkey", 26}, {"count", 550}}));
}

TEST_P(ServiceTest, FailedEventsStoreNothing) {
    const AuthReply auth = Device("device-a");
    const json before = GetItem(auth.token);
    std::string code;
    EXPECT_EQ(ErrorOf([&] { _service->Event(auth.token, {"testbroken", {}}); }), EServiceError::Internal);
    EXPECT_EQ(ErrorOf(
                  [&] {
                      _service->Event(auth.token, {"testrefuse", {}});
                  },
                  &code),
              EServiceError::BadRequest);
    EXPECT_EQ(code, "refused");
    EXPECT_EQ(ErrorOf(
                  [&] {
                      _service->Event(auth.token, {"nosuchevent", {}});
                  },
                  &code),
              EServiceError::BadRequest);
    EXPECT_EQ(code, "unknown_event");
    EXPECT_EQ(ErrorOf([&] {
                  _service->Event(auth.token, {"testint", {{"value", 1LL << 31}}});
              }),
              EServiceError::BadRequest);
    EXPECT_EQ(ErrorOf([&] { _service->Event(auth.token, {"testspend", {}}); }), EServiceError::BadRequest);
    EXPECT_EQ(GetItem(auth.token), before);
    EXPECT_EQ(_service->Store().LoadLedger(auth.accountId).size(), 3u); // the starting goods only
}

TEST_P(ServiceTest, ARepeatedRequestIdIsAnsweredWithTheFirstReplyAndChangesNothing) {
    const AuthReply auth = Device("device-a");
    const auto spend = [&](std::int64_t amount, const std::string& id) {
        return _service->Event(auth.token, {"testspend", {{"amount", amount}}}, id);
    };
    const json first = spend(100, "retry-1");
    ASSERT_EQ(first["SUCCESS"], 100);
    EXPECT_EQ(spend(100, "retry-1"), first);
    // Kept with the change, so another node (or this one restarted) answers the retry the same way.
    auto other = StartService();
    EXPECT_EQ(other->Event(auth.token, {"testspend", {{"amount", 100}}}, "retry-1"), first);
    const std::vector<LedgerEntry> ledger = _service->Store().LoadLedger(auth.accountId);
    ASSERT_EQ(ledger.size(), 4u); // the starting goods and one spend
    EXPECT_EQ(ledger.back().balance, first["GOODS"][0]["count"]);

    std::string code;
    EXPECT_EQ(ErrorOf([&] { spend(200, "retry-1"); }, &code), EServiceError::Conflict);
    EXPECT_EQ(code, "request_id_reused");
    EXPECT_EQ(ErrorOf([&] { spend(1, "no spaces allowed"); }), EServiceError::BadRequest);
    // Without an id every event is applied; only the latest replies are kept.
    EXPECT_EQ(spend(1, "")["SUCCESS"], 1);
    EXPECT_EQ(spend(1, "")["SUCCESS"], 1);
    for (std::size_t i = 0; i < Service::kRecentReplies; ++i)
        spend(1, "later-" + std::to_string(i));
    EXPECT_NE(spend(100, "retry-1")["GOODS"], first["GOODS"]);
    EXPECT_EQ(_service->Store().LoadLedger(auth.accountId).size(), 4u + 3u + Service::kRecentReplies);
}

TEST_P(ServiceTest, SignInsBeyondTheCapRevokeTheOldestTokens) {
    ServerConfig config = TestConfig();
    config.maxLiveTokens = 3;
    auto service = StartService(config);
    std::vector<AuthReply> signIns;
    for (int i = 0; i < 5; ++i) {
        signIns.push_back(service->DeviceAuth({"device-a", "KR"}));
        _clock.nowMs += 1;
    }
    EXPECT_EQ(service->Store().CountTokens(_clock.nowMs), 3);
    for (std::size_t i = 0; i < signIns.size(); ++i) {
        SCOPED_TRACE(i);
        if (i < 2) {
            EXPECT_EQ(ErrorOf([&] { service->Authenticate(signIns[i].token); }), EServiceError::Unauthorized);
        } else {
            EXPECT_EQ(service->Authenticate(signIns[i].token), signIns[0].accountId);
        }
    }
    // The token just issued stays even when every other one expires later (a clock moved back).
    _clock.nowMs -= 3'600'000;
    const AuthReply late = service->DeviceAuth({"device-a", "KR"});
    EXPECT_EQ(service->Authenticate(late.token), signIns[0].accountId);
    EXPECT_EQ(service->Store().CountTokens(_clock.nowMs), 3);
}

// A device's sign-in sent again with the same request id (its answer was lost) gets the same token and
// adds none; another id or another device gets a token of its own.
TEST_P(ServiceTest, ASignInRetriedWithItsRequestIdGetsTheSameToken) {
    const AuthReply first = _service->DeviceAuth({"device-retried-01", "KR"}, "sign-in-7");
    const AuthReply again = _service->DeviceAuth({"device-retried-01", "KR"}, "sign-in-7");
    EXPECT_EQ(again.token, first.token);
    EXPECT_EQ(again.accountId, first.accountId);
    EXPECT_EQ(_service->Store().CountTokens(_clock.nowMs), 1);
    EXPECT_EQ(_service->Authenticate(again.token), first.accountId);
    const AuthReply other = _service->DeviceAuth({"device-retried-01", "KR"}, "sign-in-8");
    const AuthReply elsewhere = _service->DeviceAuth({"device-retried-02", "KR"}, "sign-in-7");
    EXPECT_NE(other.token, first.token);
    EXPECT_NE(elsewhere.token, first.token);
    EXPECT_NE(elsewhere.accountId, first.accountId);
    EXPECT_EQ(_service->Store().CountTokens(_clock.nowMs), 3);
    EXPECT_EQ(ErrorOf([&] {
                  _service->DeviceAuth({"device-retried-01", "KR"}, "a b");
              }),
              EServiceError::BadRequest);
}

// Sign-ins within one millisecond expire together: the cap still keeps the ones issued last.
TEST_P(ServiceTest, TheCapKeepsTheNewestTokensOfOneMillisecond) {
    ServerConfig config = TestConfig();
    config.maxLiveTokens = 10;
    auto service = StartService(config);
    std::vector<AuthReply> signIns;
    for (int i = 0; i < 15; ++i)
        signIns.push_back(service->DeviceAuth({"device-same-ms", "KR"}));
    EXPECT_EQ(service->Store().CountTokens(_clock.nowMs), 10);
    for (std::size_t i = 0; i < signIns.size(); ++i) {
        SCOPED_TRACE(i);
        if (i < 5) {
            EXPECT_EQ(ErrorOf([&] { service->Authenticate(signIns[i].token); }), EServiceError::Unauthorized);
        } else {
            EXPECT_EQ(service->Authenticate(signIns[i].token), signIns[0].accountId);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ServiceTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

} // namespace
} // namespace GameServer::Test
