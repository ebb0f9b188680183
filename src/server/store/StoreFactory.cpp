// Store selection by address.
#include "server/store/StoreFactory.h"

#include "server/store/PostgresStore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// %XX escapes decoded, as libpq does for a URI's user info and parameter names.
std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

} // namespace

bool AddressHoldsPassword(std::string_view address) {
    const std::string lower = Lower(address);
    if (lower.rfind("sqlite:", 0) == 0) return false;
    const std::size_t scheme = lower.find("://");
    if (scheme == std::string::npos) {
        // key=value form: "host=db password = s3cret"
        static const std::regex kPair(R"((^|\s)password\s*=)");
        return std::regex_search(lower, kPair);
    }
    const std::size_t authorityStart = scheme + 3;
    const std::size_t authorityEnd = std::min(lower.find_first_of("/?", authorityStart), lower.size());
    const std::string_view authority = address.substr(authorityStart, authorityEnd - authorityStart);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        if (PercentDecoded(authority.substr(0, at)).find(':') != std::string::npos) return true;
    }
    const std::size_t query = address.find('?', authorityStart);
    if (query == std::string_view::npos) return false;
    std::string_view rest = address.substr(query + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::string key = Lower(PercentDecoded(pair.substr(0, pair.find('='))));
        if (key == "password") return true;
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    }
    return false;
}

const char* const kPasswordOnCommandLine =
    "--db holds a password, which the process list shows to every user: give it as FB_DATABASE_PASSWORD "
    "in the environment (the package's floorbreaker-server.env), as PGPASSWORD or in a ~/.pgpass file, or "
    "in the database address of the configuration file (--config)";

void UseDatabasePasswordFromEnvironment() {
    if (const char* password = std::getenv("FB_DATABASE_PASSWORD"); password && *password) {
        setenv("PGPASSWORD", password, 1);
    }
}

std::string RedactedAddress(const std::string& address) {
    // postgresql://user:secret@host/db -> postgresql://user:***@host/db; password=... -> password=***
    static const std::regex kUserInfo(R"(^(postgres(?:ql)?://[^:/@]*):[^@]*@)");
    static const std::regex kPasswordParam(R"((password=)[^&\s]*)", std::regex::icase);
    std::string result = std::regex_replace(address, kUserInfo, "$1:***@");
    return std::regex_replace(result, kPasswordParam, "$1***");
}

} // namespace GameServer
