// Online backups of a SQLite store: a consistent copy taken through SQLite's backup interface while the
// server keeps serving (WAL readers do not hold writers up). PostgreSQL has its own tools (pg_dump).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace GameServer {

struct BackupResult {
    std::filesystem::path file;
    std::int64_t pages = 0;
    std::int64_t bytes = 0;
};

// Copies the SQLite database at `source` into the new file `destination`, written under a temporary name
// in the same folder, checked (quick_check) and only then renamed into place. Throws ConfigError for a
// destination that exists or a folder that does not, and std::runtime_error when SQLite fails.
BackupResult BackupSqlite(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace GameServer
