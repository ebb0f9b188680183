// Store selection by address.
#include "server/store/StoreFactory.h"

#include "server/store/PostgresStore.h"

#include <regex>

namespace GameServer {

std::unique_ptr<IStore> OpenStore(const std::string& address, const StoreConfig& config) {
    if (address.rfind("sqlite:", 0) == 0) return OpenSqliteStore(address.substr(7), config);
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0) {
        PostgresOptions options;
        options.connection = address;
        options.poolSize = config.poolSize ? config.poolSize : 32;
        options.synchronousCommit = config.postgresSynchronousCommit;
        options.cachedPlayers = config.postgresCachedPlayers;
        options.batchSize = config.postgresBatchSize;
        options.batchWait = std::chrono::microseconds(config.postgresBatchWaitUs);
        options.batchesInFlight = config.postgresBatchesInFlight;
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
