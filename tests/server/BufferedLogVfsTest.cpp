// The VFS that gathers a commit's log writes: every commit is seen at once by another connection, and
// the files as a killed process leaves them (copied before the writer closes) recover every commit,
// whatever the size of the transactions, when a transaction spills its cache and rewrites frames, and
// when the log starts afresh between commits.
#include "server/store/BufferedLogVfs.h"

#include "TestSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace GameServer::Test {
namespace {

namespace fs = std::filesystem;

struct LogCase {
    const char* name;
    int transactions = 1;
    int rows = 1; // inserted by each transaction, then all updated within it
    int rowBytes = 100;
    int cachePages = 2000;
    int restartEvery = 0; // the log starts afresh after this many commits (0: never)
};

// The rows of transactions 1..n: every row's body holds its transaction's number after the update.
std::int64_t Expected(int transactions, int rows) {
    std::int64_t sum = 0;
    for (int t = 1; t <= transactions; ++t)
        sum += static_cast<std::int64_t>(t) * rows;
    return sum;
}

void ExpectCommits(SQLite::Database& db, const LogCase& c, int transactions) {
    SQLite::Statement count(db,
                            "SELECT count(*), COALESCE(sum(tx), 0), COALESCE(sum(length(body)), 0) FROM t");
    ASSERT_TRUE(count.executeStep());
    EXPECT_EQ(count.getColumn(0).getInt64(), static_cast<std::int64_t>(transactions) * c.rows);
    EXPECT_EQ(count.getColumn(1).getInt64(), Expected(transactions, c.rows));
    EXPECT_EQ(count.getColumn(2).getInt64(), static_cast<std::int64_t>(transactions) * c.rows * c.rowBytes);
}

class BufferedLogVfsTest : public testing::TestWithParam<LogCase> {};

TEST_P(BufferedLogVfsTest, EveryCommitIsSeenAtOnceAndSurvivesAKill) {
    const LogCase& c = GetParam();
    ASSERT_NE(BufferedLogVfs(), nullptr);
    TempFolder folder("fb-buffered-log");
    const fs::path file = folder.Path() / "store.db";
    const fs::path copy = folder.Path() / "killed.db";
    {
        SQLite::Database writer(file.c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 1000,
                                BufferedLogVfs());
        writer.exec("PRAGMA journal_mode = WAL");
        writer.exec("PRAGMA synchronous = NORMAL");
        writer.exec("PRAGMA wal_autocheckpoint = 0");
        writer.exec("PRAGMA cache_size = " + std::to_string(c.cachePages));
        writer.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, tx INTEGER NOT NULL, body BLOB NOT NULL)");
        SQLite::Database reader(file.c_str(), SQLite::OPEN_READWRITE, 1000);

        SQLite::Statement insert(writer, "INSERT INTO t (tx, body) VALUES (0, zeroblob(?))");
        SQLite::Statement update(writer, "UPDATE t SET tx = ? WHERE tx = 0");
        for (int t = 1; t <= c.transactions; ++t) {
            writer.exec("BEGIN IMMEDIATE");
            for (int r = 0; r < c.rows; ++r) {
                insert.reset();
                insert.bind(1, c.rowBytes);
                insert.exec();
            }
            // The same pages again: after a spill these are frames of this transaction written over.
            update.reset();
            update.bind(1, t);
            update.exec();
            writer.exec("COMMIT");
            ExpectCommits(reader, c, t);
            if (c.restartEvery && t % c.restartEvery == 0) {
                SQLite::Statement restart(reader, "PRAGMA wal_checkpoint(RESTART)");
                ASSERT_TRUE(restart.executeStep());
                EXPECT_EQ(restart.getColumn(0).getInt(), 0) << "the checkpoint was blocked";
            }
        }
        // What a killed writer leaves: the database and its log as they are now, without the shared index.
        fs::copy_file(file, copy);
        fs::copy_file(file.string() + "-wal", copy.string() + "-wal");
    }
    SQLite::Database recovered(copy.c_str(), SQLite::OPEN_READWRITE, 1000);
    EXPECT_EQ(recovered.execAndGet("PRAGMA integrity_check").getString(), "ok");
    ExpectCommits(recovered, c, c.transactions);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, BufferedLogVfsTest,
    testing::Values(
        LogCase{.name = "SmallCommits", .transactions = 40, .rows = 3},
        LogCase{.name = "CommitsLongerThanOneWrite", .transactions = 4, .rows = 100, .rowBytes = 3000},
        LogCase{.name = "CommitsLongerThanTheBuffer", .transactions = 2, .rows = 1500, .rowBytes = 4000},
        LogCase{.name = "SpilledCaches", .transactions = 3, .rows = 400, .rowBytes = 1500, .cachePages = 10},
        LogCase{
            .name = "LogStartingAfresh", .transactions = 30, .rows = 20, .rowBytes = 500, .restartEvery = 7}),
    [](const testing::TestParamInfo<LogCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace GameServer::Test
