// The SQLite half of store selection, in a file of its own so that it links without PostgreSQL.
#include "server/store/SqliteStore.h"
#include "server/store/StoreFactory.h"

#include <filesystem>

namespace GameServer {

std::unique_ptr<IStore> OpenSqliteStore(const std::string& path, const StoreConfig& config) {
    SqliteOptions options;
    options.path = path;
    if (options.path.empty()) throw ConfigError("sqlite: needs a file path, e.g. sqlite:floorbreaker.db");
    // The folder is not created: a mistyped path should not grow a fresh, empty database somewhere.
    const std::filesystem::path folder = std::filesystem::path(options.path).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        throw ConfigError("the folder of the SQLite database " + options.path + " does not exist (" +
                          folder.string() + "); create it first");
    }
    options.poolSize = config.poolSize ? config.poolSize : 8;
    options.synchronous = config.sqliteSynchronous;
    return std::make_unique<SqliteStore>(options);
}

} // namespace GameServer
