// Opens the store a database address names: "sqlite:PATH" or "postgresql://..." (also "postgres://").
#pragma once

#include "server/Config.h"
#include "server/store/IStore.h"

#include <memory>
#include <string>

namespace GameServer {

// Throws ConfigError for an address of no known kind.
std::unique_ptr<IStore> OpenStore(const std::string& address, const StoreConfig& config);

// The SQLite store of the file at `path` (the part after "sqlite:"). Defined apart from OpenStore, so a
// program that only ever opens SQLite (the client's embedded backend) links none of PostgreSQL.
std::unique_ptr<IStore> OpenSqliteStore(const std::string& path, const StoreConfig& config);

// The address with any password blanked out, for logs.
std::string RedactedAddress(const std::string& address);

} // namespace GameServer
