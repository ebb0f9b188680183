// One backup step over the whole database: the copy is one read transaction of the source, so it is a
// single point in time even while writers commit.
#include "server/Backup.h"

#include "core/AtomicFile.h"
#include "server/Config.h"

#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>

namespace GameServer {

namespace {

// Lets unique_ptr close a connection while an exception unwinds. The v2 close tolerates statements
// that are not finalized yet and frees the connection once they are gone.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

// SQLite can hand back a connection even when opening fails, so it is owned before the result is
// looked at. That also keeps it alive while its error message is read.
Db Open(const std::filesystem::path& file, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        throw std::runtime_error("cannot open " + file.string() + ": " +
                                 (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    sqlite3_busy_timeout(raw, 5000);
    return db;
}

// Copies every page of `source` into a new database at `copy`, checks it and folds its log in.
void Copy(const std::filesystem::path& source, const std::filesystem::path& copy, BackupResult& result) {
    Db from = Open(source, SQLITE_OPEN_READONLY);
    Db to = Open(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup) throw std::runtime_error(std::string("backup failed: ") + sqlite3_errmsg(to.get()));
    int rc = SQLITE_OK;
    // -1: every page in one step, inside one read transaction of the source.
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    result.pages = sqlite3_backup_pagecount(backup);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("backup failed: ") + sqlite3_errstr(rc));

    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(to.get(), "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("cannot check the copy: ") + sqlite3_errmsg(to.get()));
    }
    const bool stepped = sqlite3_step(check) == SQLITE_ROW;
    const std::string verdict =
        stepped ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "no answer";
    sqlite3_finalize(check);
    if (verdict != "ok") throw std::runtime_error("the copy failed its check: " + verdict);
    // The copy keeps the source's WAL mode; fold its log in so one file is the whole backup.
    sqlite3_exec(to.get(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

} // namespace

BackupResult BackupSqlite(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error)) {
        throw ConfigError("no SQLite database at " + source.string());
    }
    if (std::filesystem::exists(destination, error)) {
        throw ConfigError("the backup file " + destination.string() + " exists already; give a new name");
    }
    const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error)) {
        throw ConfigError("the backup folder " + folder.string() + " does not exist");
    }
    // The pid in the name: two backups to one destination never write the same file.
    Core::AtomicWriteOptions options;
    options.tempSuffix = ".partial-" + std::to_string(static_cast<long long>(getpid()));
    const auto removeLogs = [](const std::filesystem::path& partial) {
        std::error_code ignored;
        std::filesystem::remove(partial.string() + "-wal", ignored);
        std::filesystem::remove(partial.string() + "-shm", ignored);
    };

    BackupResult result;
    std::string problem;
    const bool copied = Core::ReplaceFileAtomically(
        destination,
        [&](const std::filesystem::path& partial, std::string&) {
            try {
                Copy(source, partial, result);
            } catch (...) {
                removeLogs(partial);
                throw;
            }
            removeLogs(partial);
            // Players' data: no wider than the operator's group, whatever the umask.
            std::error_code ignored;
            std::filesystem::permissions(partial,
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read,
                                         ignored);
            return true;
        },
        problem, options);
    if (!copied) throw std::runtime_error("backup failed: " + problem);
    result.file = destination;
    result.bytes = static_cast<std::int64_t>(std::filesystem::file_size(destination, error));
    return result;
}

} // namespace GameServer
