// The SQLite store's log: the checkpointer empties it while writes go on (holding the writer for a moment),
// and a process killed in the middle of that keeps every write it acknowledged, in a sound database.
#include "TestSupport.h"
#include "server/store/SqliteStore.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace GameServer::Test {
namespace {

namespace fs = std::filesystem;

// A liveness bound for waits on other threads and processes, never a timing assertion.
constexpr auto kPatience = std::chrono::seconds(60);
// A log this short is emptied many times in a short test.
constexpr int kShortLog = 64;
constexpr int kWriters = 4;

std::string Device(std::int64_t n) {
    return "device-" + std::to_string(n);
}

// A new account with a little of everything the store writes for one: goods, an item, its ledger.
NewAccount Seed() {
    NewAccount seed;
    seed.country = "KR";
    seed.createdAtMs = 1'700'000'000'000;
    seed.state.record.gold = 100;
    seed.state.record.diamond = 5;
    seed.state.record.weapon = seed.state.AddItem(OwnedItem{0, 101, 1, 0, 1, 0}).invenId;
    return seed;
}

void SignIn(IStore& store, std::int64_t n) {
    store.SignInDevice(Device(n), Seed(), TokenGrant{"token-" + std::to_string(n), 1'800'000'000'000});
}

SqliteOptions Options(const fs::path& file, const std::string& synchronous) {
    SqliteOptions options;
    options.path = file.string();
    options.poolSize = 2;
    options.synchronous = synchronous;
    options.checkpointRestartFrames = kShortLog;
    return options;
}

// How many times the log has started afresh: the checkpoint sequence number in its header.
std::uint32_t LogGeneration(const fs::path& file) {
    std::ifstream wal(file.string() + "-wal", std::ios::binary);
    unsigned char header[16] = {};
    if (!wal.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
    return (std::uint32_t{header[12]} << 24) | (std::uint32_t{header[13]} << 16) |
           (std::uint32_t{header[14]} << 8) | header[15];
}

// The database is sound and holds every device in `acknowledged`, each with its account, player and item.
void ExpectEveryWrite(const fs::path& file, const std::set<std::int64_t>& acknowledged) {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    SQLite::Statement find(db, "SELECT count(*) FROM devices d JOIN players p ON p.account_id = d.account_id "
                               "JOIN items i ON i.account_id = d.account_id WHERE d.device_hash = ?");
    std::size_t missing = 0;
    for (std::int64_t n : acknowledged) {
        find.reset();
        find.bind(1, Device(n));
        find.executeStep();
        if (find.getColumn(0).getInt() != 1) ++missing;
    }
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged sign-ins";
}

TEST(SqliteLogTest, TheLogStartsAfreshWhileWritesGoOn) {
    TempFolder folder("fb-sqlite-log");
    const fs::path file = folder.Path() / "store.db";
    std::set<std::int64_t> acknowledged;
    {
        SqliteStore store(Options(file, "NORMAL"));
        store.Migrate();
        std::atomic<bool> stop{false};
        std::atomic<std::int64_t> next{0};
        std::vector<std::vector<std::int64_t>> done(kWriters);
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                while (!stop) {
                    const std::int64_t n = next++;
                    SignIn(store, n);
                    done[w].push_back(n);
                }
            });
        }
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (LogGeneration(file) < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
        for (std::thread& t : writers)
            t.join();
        EXPECT_GE(LogGeneration(file), 3u) << "the log was never emptied while the writes went on";
        for (const auto& list : done)
            acknowledged.insert(list.begin(), list.end());
        EXPECT_EQ(store.CountAccounts(), static_cast<std::int64_t>(acknowledged.size()));
    }
    ExpectEveryWrite(file, acknowledged);
}

std::uintmax_t LogBytes(const fs::path& file) {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(file.string() + "-wal", missing);
    return missing ? 0 : size;
}

// A burst of sign-ins with the log's limits scaled down: the log file stays within its cap (and the one
// batch that may follow the cap being reached) while the writes go on, and once they stop it gives its
// disk back. bench/server/log-burst.sh measures the same with the shipped limits under real load.
TEST(SqliteLogTest, TheLogStaysUnderItsCapAndIsEmptiedOnceQuiet) {
    TempFolder folder("fb-sqlite-cap");
    const fs::path file = folder.Path() / "store.db";
    SqliteOptions options = Options(file, "NORMAL");
    options.checkpointRestartFrames = 1 << 20; // the checkpointer never holds the writer: the cap must hold
    options.logCapFrames = 256;
    options.logKeepBytes = 64 * 1024;
    options.quietLog = std::chrono::milliseconds(200);
    constexpr std::uintmax_t kFrameBytes = 4096 + 24;
    // A batch of sign-ins that found the log just under its cap may add its pages.
    constexpr std::uintmax_t kOneBatch = 1024 * kFrameBytes;
    SqliteStore store(options);
    store.Migrate();
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> next{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&] {
            while (!stop)
                SignIn(store, next++);
        });
    }
    std::uintmax_t largest = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        largest = std::max(largest, LogBytes(file));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (std::thread& t : writers)
        t.join();
    largest = std::max(largest, LogBytes(file));
    EXPECT_GT(LogGeneration(file) + (LogBytes(file) == 0 ? 1u : 0u), 0u);
    EXPECT_LE(largest, options.logCapFrames * kFrameBytes + kOneBatch) << next << " sign-ins";
    const auto patience = std::chrono::steady_clock::now() + kPatience;
    while (LogBytes(file) > 0 && std::chrono::steady_clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(LogBytes(file), 0u) << "the log kept its disk after the writes stopped";
    EXPECT_EQ(store.CountAccounts(), next.load());
}

// A child process signs in devices on several threads and reports each sign-in once the store answered
// it; it is killed once it has answered `killAfter` and its log has started afresh at least once.
struct KillCase {
    const char* synchronous;
    int killAfter;
};

class SqliteKillTest : public testing::TestWithParam<KillCase> {};

TEST_P(SqliteKillTest, AKilledProcessKeepsEveryAcknowledgedWrite) {
    TempFolder folder("fb-sqlite-log");
    const fs::path file = folder.Path() / "store.db";
    {
        SqliteStore store(Options(file, GetParam().synchronous));
        store.Migrate();
    }
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        SqliteStore store(Options(file, GetParam().synchronous));
        std::atomic<std::int64_t> next{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&] {
                // Bounded, so a child the test failed to kill still ends by itself.
                for (std::int64_t n = next++; n < 2'000'000; n = next++) {
                    SignIn(store, n);
                    if (write(pipeEnds[1], &n, sizeof n) != sizeof n) _exit(1);
                }
            });
        }
        for (std::thread& t : writers)
            t.join();
        _exit(0);
    }
    close(pipeEnds[1]);
    std::set<std::int64_t> acknowledged;
    auto readOne = [&] {
        std::int64_t n = 0;
        if (read(pipeEnds[0], &n, sizeof n) != sizeof n) return false;
        acknowledged.insert(n);
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while ((static_cast<int>(acknowledged.size()) < GetParam().killAfter || LogGeneration(file) < 1) &&
           std::chrono::steady_clock::now() < until && readOne()) {
    }
    kill(child, SIGKILL);
    while (readOne()) { // what it answered before it died
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    EXPECT_GE(LogGeneration(file), 1u);
    ExpectEveryWrite(file, acknowledged);

    // And the store opens on what was left and goes on writing.
    SqliteStore store(Options(file, GetParam().synchronous));
    store.Migrate();
    SignIn(store, -1);
    EXPECT_GE(store.CountAccounts(), static_cast<std::int64_t>(acknowledged.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, SqliteKillTest,
                         testing::Values(KillCase{.synchronous = "NORMAL", .killAfter = 300},
                                         KillCase{.synchronous = "NORMAL", .killAfter = 3000},
                                         KillCase{.synchronous = "OFF", .killAfter = 3000}),
                         [](const testing::TestParamInfo<KillCase>& param) {
                             return std::string(param.param.synchronous) + "After" +
                                    std::to_string(param.param.killAfter);
                         });

} // namespace
} // namespace GameServer::Test
