// Test databases, clocks and test rules.
#include "TestSupport.h"

#include "server/rules/ReplyFormat.h"
#include "server/store/StoreFactory.h"

#include <cstdlib>
#include <filesystem>
#include <pqxx/pqxx>
#include <spdlog/spdlog.h>
#include <unistd.h>

namespace GameServer::Test {

namespace {

// Numbers the databases made by this process; together with the process id it keeps the schema
// names of parallel test runs apart.
std::atomic<int> gDatabaseCounter{0};

// The service's start-up lines would drown the test output.
const bool gQuietLogs = [] {
    // Runs while the namespace's variables are initialised; the returned value only gives the
    // lambda a variable to initialise.
    spdlog::set_level(spdlog::level::warn);
    return true;
}();

const char* PostgresAddress() {
    const char* address = std::getenv("FB_TEST_POSTGRES");
    // A variable set to an empty string counts as unset, so PostgreSQL tests are skipped instead
    // of connecting to an empty address.
    return address && *address ? address : nullptr;
}

} // namespace

std::string StoreKindName(const testing::TestParamInfo<EStoreKind>& info) {
    return info.param == EStoreKind::Sqlite ? "Sqlite" : "Postgres";
}

// Check this before constructing a PostgreSQL TestDatabase: the constructor builds a std::string
// from the address, which must not be null.
bool TestDatabase::Available(EStoreKind kind) {
    return kind == EStoreKind::Sqlite || PostgresAddress();
}

TestDatabase::TestDatabase(EStoreKind kind) : _kind(kind) {
    const std::string unique = std::to_string(getpid()) + "_" + std::to_string(gDatabaseCounter++);
    if (kind == EStoreKind::Sqlite) {
        _folder = std::make_unique<TempFolder>("fb-server-test");
        _address = "sqlite:" + (_folder->Path() / "test.db").string();
        return;
    }
    const std::string base = PostgresAddress();
    _schema = "fbtest_" + unique;
    pqxx::connection admin(base);
    // Outside a transaction each statement commits by itself, so the schema exists for the
    // connections opened later.
    pqxx::nontransaction tx(admin);
    // Process ids are reused, so a killed run may have left a schema of the same name.
    tx.exec("DROP SCHEMA IF EXISTS " + _schema + " CASCADE");
    tx.exec("CREATE SCHEMA " + _schema);
    // Every connection opened with this address looks up unqualified table names in the schema of
    // this database. %3D is an encoded equals sign: process 42's first database gets
    // "options=-csearch_path%3Dfbtest_42_0", joined by "&" if the address already has parameters.
    _address =
        base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + _schema;
}

TestDatabase::~TestDatabase() {
    if (_kind == EStoreKind::Sqlite) return;
    // An exception leaving a destructor would end the whole test program.
    try {
        pqxx::connection admin(PostgresAddress());
        pqxx::nontransaction tx(admin);
        tx.exec("DROP SCHEMA IF EXISTS " + _schema + " CASCADE");
    } catch (const std::exception&) {
        // A schema left behind goes with the throwaway cluster.
    }
}

// Each call opens another store on the same data, which lets a test restart the service or run a
// second node.
std::unique_ptr<IStore> TestDatabase::Open() const {
    StoreConfig config;
    config.poolSize = 8;
    config.leaderboardSyncMs = 0;
    return OpenStore(_address, config);
}

ServerConfig TestConfig() {
    ServerConfig config;
    config.devIdentityProvider = true;
    // Tests move the clock by hand; the battle-time check has tests of its own.
    config.battleTimeCheck = false;
    config.store.leaderboardSyncMs = 0;
    config.tablesDir = std::string(FB_ASSET_DIR) + "/tables";
    return config;
}

void AddTestRules(RuleRegistry& registry) {
    registry.Add({"testscore", {{"floor", EAttributeType::Int, 0}}, false, [](RuleContext& ctx) {
                      const auto floor = static_cast<std::int32_t>(ctx.Attr("floor"));
                      // Only a higher floor replaces the best; an equal one keeps its earlier
                      // time. The rank below is taken after this update.
                      if (floor > ctx.state.best.floor) ctx.state.best = {floor, ctx.nowMs};
                      ctx.reply["RANK"] =
                          RankReply(ctx.leaderboard.RankOf(ctx.state.accountId, ctx.state.best));
                  }});
    registry.Add({"testspend", {{"amount", EAttributeType::Long, 1}}, false, [](RuleContext& ctx) {
                      const std::int64_t amount = ctx.Attr("amount");
                      // Spending exactly what the player has is allowed and leaves 0.
                      if (ctx.state.record.gold < amount) {
                          ctx.reply["SUCCESS"] = "undefined";
                          return;
                      }
                      ctx.state.record.gold -= amount;
                      ctx.reply["SUCCESS"] = amount;
                      ctx.reply["GOODS"] = GoodsReply(ctx.state.record);
                  }});
    registry.Add({"testgrant", {{"items", EAttributeType::Int, 0, 1000}}, false, [](RuleContext& ctx) {
                      // The gold does not depend on the item count, so a grant of 0 items still
                      // changes the player: StoreFaultTest subtracts 100 for it.
                      ctx.state.record.gold += 100;
                      for (std::int64_t i = 0; i < ctx.Attr("items"); ++i)
                          ctx.state.AddItem(OwnedItem{0, 21, 0, 0, 1, 0});
                      ctx.reply["SUCCESS"] = ctx.Attr("items");
                      ctx.reply["GOODS"] = GoodsReply(ctx.state.record);
                  }});
    registry.Add({"testint", {{"value", EAttributeType::Int}}, true, [](RuleContext&) {}});
    registry.Add({"testbroken", {}, false, [](RuleContext& ctx) { ctx.state.record.gold = -1; }});
    registry.Add({"testrefuse", {}, false, [](RuleContext& ctx) {
                      // Changes the state before refusing, so a refused event that was stored
                      // anyway would show as 500 extra gold.
                      ctx.state.record.gold += 500;
                      Refuse("not today");
                  }});
}

void ServiceFixture::SetUp() {
    // The skip returns with both pointers still null, which the resets in TearDown accept.
    if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "FB_TEST_POSTGRES is not set";
    _database = std::make_unique<TestDatabase>(GetParam());
    _service = StartService();
}

void ServiceFixture::TearDown() {
    // The service goes first, since its store still uses the database removed next.
    _service.reset();
    _database.reset();
}

std::unique_ptr<Service> ServiceFixture::StartService(ServerConfig config) {
    ServiceHooks hooks;
    hooks.clock = _clock.Function();
    auto service = std::make_unique<Service>(std::move(config), _database->Open(), std::move(hooks));
    // Added before the service is handed out, so a test's first event can already use these rules.
    AddTestRules(service->Rules());
    return service;
}

} // namespace GameServer::Test
