// Binding of the PostgreSQL store's values: the calls every statement goes through (so the fault hook sees
// each one), arrays passed as parameters, and the player's state read back from its row.
#pragma once

#include "server/store/IStore.h"
#include "server/store/PlayerState.h"
#include "server/store/StoreFaults.h"

#include <cstdint>
#include <map>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace GameServer::Postgres {

#if defined(FB_STORE_FAULTS)
// The fault hook of the job running on this thread, set by WithConnection.
struct FaultContext {
    StoreFaultHook hook;
    StoreStatement point;
};
extern thread_local FaultContext* tFault;
#endif

// Every statement of the store goes through here first.
void BeforeStatement(const char* sql);

template <typename... Args>
pqxx::result ExecPrepared(pqxx::transaction_base& tx, const char* name, Args&&... args) {
    BeforeStatement(name);
    return tx.exec_prepared(name, std::forward<Args>(args)...);
}

// Postgres array literal of integers, e.g. {1,2,3}.
template <typename Values> std::string ArrayLiteral(const Values& values) {
    std::string text = "{";
    for (const auto& v : values) {
        if (text.size() > 1) text += ',';
        text += std::to_string(v);
    }
    text += '}';
    return text;
}

struct ItemArrays {
    std::vector<std::int64_t> invenIds;
    std::vector<std::int32_t> itemKeys, levels, grades, counts, batched;

    void Add(const OwnedItem& item) {
        invenIds.push_back(item.invenId);
        itemKeys.push_back(item.itemKey);
        levels.push_back(item.level);
        grades.push_back(item.grade);
        counts.push_back(item.count);
        batched.push_back(item.batched);
    }
};

struct LedgerArrays {
    std::vector<std::int32_t> itemKeys;
    std::vector<std::int64_t> deltas, balances;

    explicit LedgerArrays(const std::vector<LedgerEntry>& entries) {
        for (const LedgerEntry& e : entries) {
            itemKeys.push_back(e.itemKey);
            deltas.push_back(e.delta);
            balances.push_back(e.balance);
        }
    }
};

// Items as aggregated by load_player: "invenid,itemkey,level,grade,count,batched;..."
void ParseItems(std::string_view text, std::map<std::int64_t, OwnedItem>& items);

// The first column of the first row, if any and not null.
std::optional<AccountId> FirstId(const pqxx::result& r);

struct LoadedPlayer {
    PlayerState state;
    std::int64_t version = 0;
};

// The player's state and its row's version; throws ServiceError NotFound for an unknown player.
LoadedPlayer LoadPlayer(pqxx::connection& db, AccountId accountId);
LoadedPlayer LoadPlayer(pqxx::transaction_base& tx, AccountId accountId);

} // namespace GameServer::Postgres
