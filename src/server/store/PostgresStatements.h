// The PostgreSQL store's statements: every one is prepared on each connection under the name it has here.
#pragma once

#include <string>
#include <vector>

namespace GameServer::Postgres {

// Optimistic attempts at a player write before it takes the player's row lock.
constexpr int kMaxWriteAttempts = 4;
constexpr int kMigrationLock = 0x46427376; // advisory lock id held while migrating

// What a player write touches besides the player's row; each combination is its own prepared statement,
// so a write runs (and locks, and plans) only the tables it changes.
enum EWritePart : unsigned {
    kWriteItems = 1,    // items upserted
    kWriteRemovals = 2, // items deleted
    kWriteLedger = 4,   // currency changes
    kWriteBest = 8,     // the best floor (and so the profile the leaderboard shows)
};
constexpr unsigned kWriteVariants = 16;

struct Prepared {
    const char* name;
    std::string sql;
};

// The fixed statements, prepared after migrations since they name the tables.
const std::vector<Prepared>& Statements();
// The player write for a combination of EWritePart, and its statement's name.
std::string WritePlayerSql(unsigned parts);
const std::string& WritePlayerName(unsigned parts);

} // namespace GameServer::Postgres
