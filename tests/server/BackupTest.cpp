// Online backups of a SQLite store: taken while players sign in and spend, the copy is one consistent
// point in time (its ledger audits clean), and restoring it by the documented steps brings that point back.
#include "server/Backup.h"

#include "AdminOps.h"
#include "TestSupport.h"
#include "server/Config.h"
#include "server/store/StoreFactory.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace GameServer::Test {
namespace {

namespace fs = std::filesystem;

class BackupTest : public testing::Test {
protected:
    void SetUp() override {
        _database = std::make_unique<TestDatabase>(EStoreKind::Sqlite);
        _file = _database->Address().substr(7);
        _folder = fs::path(_file).parent_path();
        ServiceHooks hooks;
        hooks.clock = _clock.Function();
        _service = std::make_unique<Service>(TestConfig(), _database->Open(), std::move(hooks));
    }

    std::unique_ptr<IStore> OpenCopy(const fs::path& file) {
        return OpenStore("sqlite:" + file.string(), TestConfig().store);
    }

    TestClock _clock;
    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<Service> _service;
    fs::path _file, _folder;
};

TEST_F(BackupTest, CopyTakenDuringWritesIsConsistentAndRestores) {
    for (int i = 0; i < 20; ++i)
        _service->DeviceAuth({"before-" + std::to_string(i), "KR"});

    // Writers keep committing for the whole backup: new players and ledgered goods changes.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            const AuthReply player = _service->DeviceAuth({"during-" + std::to_string(i), "KR"});
            Admin::ChangeGoods(_service->Store(), player.accountId, {5, 1, 0}, "backup test", _clock.nowMs);
            ++written;
        }
    });
    while (written < 5)
        std::this_thread::yield();
    const fs::path backup = _folder / "backup.db";
    const BackupResult result = BackupSqlite(_file, backup);
    // Writes go on after the copy too: five more that began after it returned, so after its snapshot.
    const int atCopy = written;
    while (written < atCopy + 5)
        std::this_thread::yield();
    stop = true;
    writer.join();

    EXPECT_EQ(result.file, backup);
    EXPECT_GT(result.pages, 0);
    EXPECT_EQ(result.bytes, static_cast<std::int64_t>(fs::file_size(backup)));
    EXPECT_FALSE(fs::exists(backup.string() + "-wal")); // one file is the whole backup
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::others_all, fs::perms::none);
    std::int64_t copied = 0;
    {
        std::unique_ptr<IStore> copy = OpenCopy(backup);
        copied = copy->CountAccounts();
        EXPECT_GE(copied, 25);
        EXPECT_LT(copied, _service->Store().CountAccounts());
        const Admin::AuditResult audit = Admin::AuditLedger(*copy);
        EXPECT_EQ(audit.accounts, copied);
        EXPECT_TRUE(audit.findings.empty()) << audit.findings.front().problem;
    }

    // Restore: stop the server, put the copy in place of the database and its log, start again.
    _service.reset();
    fs::remove(_file.string() + "-wal");
    fs::remove(_file.string() + "-shm");
    fs::copy_file(backup, _file, fs::copy_options::overwrite_existing);
    ServiceHooks hooks;
    hooks.clock = _clock.Function();
    _service = std::make_unique<Service>(TestConfig(), _database->Open(), std::move(hooks));
    EXPECT_EQ(_service->Store().CountAccounts(), copied);
    const AuthReply again = _service->DeviceAuth({"before-3", "KR"});
    EXPECT_FALSE(again.newPlayer);
    EXPECT_TRUE(Admin::AuditLedger(_service->Store()).findings.empty());
}

TEST_F(BackupTest, RefusesWhatWouldLoseOrMisplaceData) {
    _service->DeviceAuth({"someone", "KR"});
    const fs::path taken = _folder / "taken.db";
    BackupSqlite(_file, taken);
    const auto size = fs::file_size(taken);
    const struct {
        fs::path source, destination;
        const char* says;
    } cases[] = {
        {_file, taken, "exists already"}, // never over an older backup
        {_file, _folder / "no-such-folder" / "b.db", "does not exist"},
        {_folder / "no-such.db", _folder / "b.db", "no SQLite database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination.string());
        try {
            BackupSqlite(c.source, c.destination);
            ADD_FAILURE() << "no error";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(fs::file_size(taken), size);
    for (const auto& entry : fs::directory_iterator(_folder)) {
        EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos) << entry.path();
    }
}

// The server's exit status and everything it wrote, for a command line of arguments quoted by the caller.
std::pair<int, std::string> RunServer(const std::string& arguments) {
    const std::string command = std::string(FB_SERVER_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(BackupTest, TheServerCommandWritesTheCopyOrSaysWhatToUse) {
    _service->DeviceAuth({"by-command", "KR"});
    const fs::path copy = _folder / "by-command.db";
    // Options may come before or after the subcommand.
    auto [status, output] = RunServer("backup '" + copy.string() + "' --db 'sqlite:" + _file.string() + "'");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("backup written to " + copy.string()), std::string::npos) << output;
    EXPECT_EQ(OpenCopy(copy)->CountAccounts(), 1);

    std::tie(status, output) =
        RunServer("--db 'sqlite:" + _file.string() + "' backup '" + copy.string() + "'");
    EXPECT_EQ(status, 2) << output;
    EXPECT_NE(output.find("exists already"), std::string::npos) << output;

    std::tie(status, output) =
        RunServer("--db postgresql://fb@127.0.0.1:1/fb backup '" + (_folder / "pg.db").string() + "'");
    EXPECT_EQ(status, 2) << output;
    EXPECT_NE(output.find("pg_dump"), std::string::npos) << output;
}

} // namespace
} // namespace GameServer::Test
