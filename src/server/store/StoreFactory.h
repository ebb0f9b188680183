// Opens the store a database address names: "sqlite:PATH" or "postgresql://..." (also "postgres://").
#pragma once

#include "server/Config.h"
#include "server/store/IStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace GameServer {

// Throws ConfigError for an address of no known kind.
std::unique_ptr<IStore> OpenStore(const std::string& address, const StoreConfig& config);

// The SQLite store of the file at `path` (the part after "sqlite:"). Defined apart from OpenStore, so a
// program that only ever opens SQLite (the client's embedded backend) links none of PostgreSQL.
std::unique_ptr<IStore> OpenSqliteStore(const std::string& path, const StoreConfig& config);

// Whether a database address carries a password: in the user info (`user:pass@`), as a query parameter
// (`?password=`), or as a `password=` pair of the key=value form, in any spelling of the scheme. Such an
// address must not come from a command line, which the process list shows to every user.
bool AddressHoldsPassword(std::string_view address);

// Why such an address is refused, and the safe ways to give the password.
extern const char* const kPasswordOnCommandLine;

// FB_DATABASE_PASSWORD, when set, is handed to libpq (as PGPASSWORD) without reaching a command line or log.
void UseDatabasePasswordFromEnvironment();

// The address with any password blanked out, for logs.
std::string RedactedAddress(const std::string& address);

} // namespace GameServer
