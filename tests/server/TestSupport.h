// Shared fixtures of the server tests: a store of either kind (PostgreSQL only when FB_TEST_POSTGRES
// names a server, else those tests are skipped), a clock the test moves, and rules made for tests.
#pragma once

#include "server/Service.h"
#include "server/store/IStore.h"
#include "support/TempFolder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace GameServer::Test {

enum class EStoreKind { Sqlite, Postgres };

using TestSupport::TempFolder;

std::string StoreKindName(const testing::TestParamInfo<EStoreKind>& info);

// Milliseconds since the epoch, moved by hand.
struct TestClock {
    std::atomic<std::int64_t> nowMs{1'700'000'000'000};
    std::function<std::int64_t()> Function() {
        return [this] { return nowMs.load(); };
    }
};

// A fresh, empty database of one kind that lives as long as the object: a file in a temporary folder,
// or a schema of its own on the test PostgreSQL server. Open() may be called again for a second
// "node" on the same data.
class TestDatabase {
public:
    explicit TestDatabase(EStoreKind kind);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // False (and the test should skip) when PostgreSQL is asked for but not configured.
    static bool Available(EStoreKind kind);
    std::unique_ptr<IStore> Open() const;
    const std::string& Address() const { return _address; }

private:
    EStoreKind _kind;
    std::string _address;
    std::unique_ptr<TempFolder> _folder; // SQLite
    std::string _schema;                 // PostgreSQL
};

// The configuration tests start from: the shipped defaults, the dev identity provider on.
ServerConfig TestConfig();

// Rules only tests register:
//  "testscore" {floor}: raises the best infinity floor to `floor` (reached now);
//  "testspend" {amount}: spends gold, "SUCCESS" "undefined" when there is too little;
//  "testgrant" {items}: 100 gold and `items` new weapons (several writes in one event);
//  "testint" {value: int}: does nothing; tells 32-bit range checks apart;
//  "testbroken": sets gold negative, which the store must refuse;
//  "testrefuse": changes gold, then refuses the event.
void AddTestRules(RuleRegistry& registry);

// A service over a fresh database of the test's kind; skips the test when the kind is unavailable.
class ServiceFixture : public testing::TestWithParam<EStoreKind> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Another service (another "node") on the same database.
    std::unique_ptr<Service> StartService(ServerConfig config = TestConfig());

    TestClock _clock;
    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<Service> _service;
};

} // namespace GameServer::Test
