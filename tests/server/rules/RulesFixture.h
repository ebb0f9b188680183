// The fixture of the event-rule tests: one signed-in player on a service over either store, events sent
// as the client sends them, the stored state read back, and two test rules that put the player into a
// chosen state (their ledger entries carry their own keys, so the ledger still adds up).
#pragma once

#include "../TestSupport.h"
#include "server/ServiceError.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace GameServer::Test {

// Record values a test sets; the ones left empty keep their value.
struct StateChange {
    std::optional<std::int64_t> gold = std::nullopt;
    std::optional<std::int64_t> diamond = std::nullopt;
    std::optional<std::int64_t> infinityticket = std::nullopt;
    std::optional<std::int64_t> atk = std::nullopt;
    std::optional<std::int64_t> hp = std::nullopt;
    std::optional<std::int64_t> stage = std::nullopt;
    std::optional<std::int64_t> mode = std::nullopt;
    std::optional<std::int64_t> infinitystage = std::nullopt;
};

class RulesFixture : public testing::TestWithParam<EStoreKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Signs in a new device and makes it the player the fixture works on.
    void NewPlayer(const std::string& deviceId);
    // Restarts the service on the same database with another configuration.
    void Restart(ServerConfig config);

    nlohmann::json Event(const std::string& key, const Attributes& attrs = {});
    // Expects the event to fail with `kind`, leaving the stored state and the ledger as they were.
    void ExpectRefused(const std::string& key, const Attributes& attrs,
                       EServiceError kind = EServiceError::BadRequest);

    PlayerState State();
    void Set(const StateChange& change);
    // Gives the player an item at owned level `grade`; answers its inventory id.
    std::int64_t Give(std::int32_t itemKey, std::int32_t grade = 0);
    // The new account's starting items after the hero: weapon (worn), armour (worn), two spare weapons.
    std::int64_t StartItem(std::size_t index);

    TestClock _clock;
    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<Service> _service;
    AccountId _accountId = 0;
    std::string _token;
};

} // namespace GameServer::Test
