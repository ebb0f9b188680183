// Fault injection for the stores' tests: a hook called before every statement of a job, which can fail
// that statement or act on the connection meanwhile (fill the disk, cut the connection). The hook exists
// only in builds without NDEBUG (debug and the sanitizer build the tests run in); a release build
// compiles it out entirely, so its statements pay nothing for it.
#pragma once

#if !defined(NDEBUG)
#define FB_STORE_FAULTS 1
#endif

#if defined(FB_STORE_FAULTS)

#include <cstdint>
#include <functional>
#include <string_view>

struct sqlite3;

namespace GameServer {

// One statement about to run.
struct StoreStatement {
    std::string_view job;     // the event key of a player transaction; empty for other work
    std::int64_t account = 0; // the player of a player transaction
    int number = 0;           // 1 for the job's first statement
    std::string_view sql;     // SQLite: the statement's text; PostgreSQL: the prepared statement's name
    // SQLite: the batch the job runs in (jobs with the same number commit together) and the writer's
    // connection, for a test to change its limits.
    std::int64_t batch = 0;
    sqlite3* sqlite = nullptr;
    int backendPid = 0; // PostgreSQL: the server process of the connection
};

enum class EStoreFault {
    None, // run the statement
    Fail, // the statement fails as if the database had refused it
};

using StoreFaultHook = std::function<EStoreFault(const StoreStatement&)>;

} // namespace GameServer

#endif
