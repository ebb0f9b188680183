// Rows of the SQLite store: a player's record, items, score, ledger and tokens bound into statements and
// read back. Every function runs inside a transaction the caller holds.
#pragma once

#include "server/store/IStore.h"
#include "server/store/PlayerState.h"
#include "server/store/SqliteStore.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace GameServer::SqliteRows {

using Connection = SqliteStore::Connection;

void BindRecord(SQLite::Statement& s, const PlayerRecord& r, AccountId accountId);
void UpsertItem(Connection& c, AccountId accountId, const OwnedItem& item);
void WriteLedger(Connection& c, const std::vector<LedgerEntry>& entries);
void InsertItems(Connection& c, AccountId accountId, const std::map<std::int64_t, OwnedItem>& items);
void WriteScore(Connection& c, AccountId accountId, const BestFloor& best);
void InsertToken(Connection& c, AccountId accountId, const TokenGrant& token);
// Creates the account row and the whole starting state; returns the new id.
AccountId CreateAccount(Connection& c, const NewAccount& seed);
// The first column of the row `sql` finds with one or two text parameters.
std::optional<AccountId> FindOne(Connection& c, const char* sql, std::string_view a, std::string_view b = {});
PlayerState LoadPlayer(Connection& c, AccountId accountId);
PlayerTransactionResult WriteChanges(Connection& c, const PlayerState& before, const PlayerState& after,
                                     std::string_view eventKey, std::int64_t nowMs);

} // namespace GameServer::SqliteRows
