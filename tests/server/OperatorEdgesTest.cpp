// Operators' edges: a grant of tickets alone, a backup that fails halfway leaving no partial file behind,
// and /metrics scrapes kept out of the request counts they report.
#include "AdminOps.h"
#include "TestSupport.h"
#include "server/Backup.h"
#include "server/api/HttpApi.h"
#include "server/metrics/ServerMetrics.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>

namespace GameServer::Test {
namespace {

namespace fs = std::filesystem;

class OperatorEdgesTest : public ServiceFixture {};

TEST_P(OperatorEdgesTest, AGrantOfTicketsAloneIsGrantedAndLedgered) {
    IStore& store = _service->Store();
    const AuthReply player = _service->DeviceAuth({"tickets-device", "KR"});
    const ServerConfig defaults = TestConfig();
    Admin::ChangeGoods(store, player.accountId, {.gold = 0, .diamond = 0, .tickets = 3}, "lost tickets",
                       _clock.nowMs);
    const auto report = Admin::ShowPlayer(store, player.accountId, 5);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->state.record.infinityticket, defaults.economy.startTickets + 3);
    EXPECT_EQ(report->state.record.gold, defaults.economy.startGold);
    ASSERT_FALSE(report->recentLedger.empty());
    EXPECT_EQ(report->recentLedger.back().eventKey, "admin: lost tickets");
    const Admin::AuditResult audit = Admin::AuditLedger(store);
    EXPECT_TRUE(audit.findings.empty()) << audit.findings.front().problem;
    // Taking them back alone too.
    Admin::ChangeGoods(store, player.accountId, {.gold = 0, .diamond = 0, .tickets = -3}, "undo",
                       _clock.nowMs);
    EXPECT_EQ(Admin::ShowPlayer(store, player.accountId, 1)->state.record.infinityticket,
              defaults.economy.startTickets);
}

INSTANTIATE_TEST_SUITE_P(Stores, OperatorEdgesTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

// A database whose pages copy but whose content is damaged: the copy fails its check after it was written.
TEST(BackupFailure, ACopyThatFailsItsCheckLeavesNoFileBehind) {
    TempFolder folder("fb-backup-fail");
    const fs::path source = folder.Path() / "damaged.db";
    {
        SQLite::Database db(source.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA page_size = 4096");
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
        db.exec("CREATE INDEX t_v ON t (v)");
        SQLite::Transaction tx(db);
        for (int i = 0; i < 2000; ++i)
            db.exec("INSERT INTO t (v) VALUES ('" + std::string(100, static_cast<char>('a' + i % 26)) + "')");
        tx.commit();
    }
    {
        // Scribble over pages in the middle of the file (its header, page 1, stays sound).
        std::fstream file(source, std::ios::in | std::ios::out | std::ios::binary);
        for (int page = 10; page < 20; ++page) {
            file.seekp(static_cast<std::streamoff>(page) * 4096 + 100);
            file << std::string(3000, '\x5a');
        }
    }
    const fs::path destination = folder.Path() / "copy.db";
    EXPECT_THROW(BackupSqlite(source, destination), std::runtime_error);
    EXPECT_FALSE(fs::exists(destination));
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find("copy.db"), std::string::npos)
            << entry.path() << " was left";
}

// Scrapes answer on the metrics listener, through the same server and observer as the API: they are not
// requests of the game and must not show among them.
TEST(MetricsScrapes, AreNotCountedAsRequests) {
    TestDatabase database(EStoreKind::Sqlite);
    ServerMetrics metrics;
    const ServerConfig config = TestConfig();
    Service service(config, metrics.TimeStore(database.Open()));
    metrics.Attach(service);
    {
        ApiServer server(service, config.http, metrics.Observer());
        const int apiPort = server.Listen("127.0.0.1", 0);
        const int metricsPort = server.Server().Listen("127.0.0.1", 0, metrics.Handler());
        server.Start();
        httplib::Client api("127.0.0.1", apiPort);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(api.Get("/v1/health"));
        httplib::Client scraper("127.0.0.1", metricsPort);
        std::string text;
        // Each answer is counted once written, perhaps just after the client read it: scrape until the
        // second health check shows, then a few more.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int after = 0;
        while (after < 5 && std::chrono::steady_clock::now() < deadline) {
            auto scrape = scraper.Get("/metrics");
            ASSERT_TRUE(scrape);
            text = scrape->body;
            if (text.find(R"(floorbreaker_http_requests_total{route="health",event="-",status="200"} 2)") !=
                std::string::npos)
                ++after;
        }
        ASSERT_EQ(after, 5) << text;
        EXPECT_EQ(text.find(R"(route="metrics")"), std::string::npos) << text;
        server.Stop();
    }
    metrics.Detach();
}

} // namespace
} // namespace GameServer::Test
