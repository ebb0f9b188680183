// Versioned schema migrations of both stores. A migration is applied once, in version order, inside
// one transaction together with its row in schema_migrations; a new one is appended, never edited.
#pragma once

#include <span>

namespace GameServer {

struct Migration {
    int version;
    const char* description;
    const char* sql; // one or more statements
};

std::span<const Migration> SqliteMigrations();
std::span<const Migration> PostgresMigrations();

} // namespace GameServer
