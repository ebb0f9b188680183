// Store selection by address.
#include "server/store/StoreFactory.h"

#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

#include <filesystem>
#include <regex>

namespace GameServer {

std::unique_ptr<IStore> OpenStore(const std::string& address, const StoreConfig& config) {
    if (address.rfind("sqlite:", 0) == 0) {
        SqliteOptions options;
        options.path = address.substr(7);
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
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0) {
        PostgresOptions options;
        options.connection = address;
        options.poolSize = config.poolSize ? config.poolSize : 32;
        options.synchronousCommit = config.postgresSynchronousCommit;
        options.cachedPlayers = config.postgresCachedPlayers;
        return std::make_unique<PostgresStore>(options);
    }
    throw ConfigError("the database must be sqlite:PATH or postgresql://...");
}

std::string RedactedAddress(const std::string& address) {
    // postgresql://user:secret@host/db -> postgresql://user:***@host/db; password=... -> password=***
    static const std::regex kUserInfo(R"(^(postgres(?:ql)?://[^:/@]*):[^@]*@)");
    static const std::regex kPasswordParam(R"((password=)[^&\s]*)", std::regex::icase);
    std::string result = std::regex_replace(address, kUserInfo, "$1:***@");
    return std::regex_replace(result, kPasswordParam, "$1***");
}

} // namespace GameServer
