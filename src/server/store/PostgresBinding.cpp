// Binding of the PostgreSQL store's values.
#include "server/store/PostgresBinding.h"

#include "server/ServiceError.h"

#include <charconv>

namespace GameServer::Postgres {

#if defined(FB_STORE_FAULTS)
// Null while no fault hook is set for the thread; BeforeStatement then injects nothing. Being
// thread-local, it lets jobs on different threads count their statements apart.
thread_local FaultContext* tFault = nullptr;
#endif

void BeforeStatement([[maybe_unused]] const char* sql) {
#if defined(FB_STORE_FAULTS)
    if (tFault) {
        // Counted before the hook is asked, so the number it sees already includes this statement.
        ++tFault->point.number;
        tFault->point.sql = sql;
        if (tFault->hook(tFault->point) == EStoreFault::Fail) {
            // Carries no SQLSTATE, so PostgresStore::RunBatch does not take it for a deadlock or
            // serialization failure: it counts as the statement's own error.
            throw pqxx::sql_error(std::string("injected fault before ") + sql, sql);
        }
    }
#endif
}

namespace {

// The whole text must be one 64-bit number. An empty field, a leading space, an overflow or "12x",
// where parsing stops before the x, all throw.
std::int64_t ParseInt(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw ServiceError(EServiceError::Internal, "internal", "unreadable item row from the store");
    }
    return value;
}

} // namespace

// Rows end at ';' and the last one may go without it: "1,2,3,4,5,6" and "1,2,3,4,5,6;" both give
// one item. An empty row between two separators throws, and items read before a bad row stay in
// the map.
void ParseItems(std::string_view text, std::map<std::int64_t, OwnedItem>& items) {
    while (!text.empty()) {
        std::size_t end = text.find(';');
        std::string_view row = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the loop would read the same row
        // forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::int64_t fields[6];
        for (int i = 0; i < 6; ++i) {
            std::size_t comma = row.find(',');
            // Fields 0 to 4 need a comma after them and field 5 must have none: a row of five
            // fields throws at i = 4, one of seven at i = 5.
            if ((comma == std::string_view::npos) != (i == 5)) {
                throw ServiceError(EServiceError::Internal, "internal", "unreadable item row from the store");
            }
            fields[i] = ParseInt(row.substr(0, comma));
            row = i == 5 ? std::string_view{} : row.substr(comma + 1);
        }
        // Filled by position, so the field order here, in the row text and in OwnedItem must stay
        // the same.
        OwnedItem item{fields[0],
                       static_cast<std::int32_t>(fields[1]),
                       static_cast<std::int32_t>(fields[2]),
                       static_cast<std::int32_t>(fields[3]),
                       static_cast<std::int32_t>(fields[4]),
                       static_cast<std::int32_t>(fields[5])};
        // Should an inventory id occur twice, emplace keeps the first row.
        items.emplace(item.invenId, item);
    }
}

std::optional<AccountId> FirstId(const pqxx::result& r) {
    // A row whose first column is null counts as no id, just like an empty result.
    if (r.empty() || r[0][0].is_null()) return std::nullopt;
    return r[0][0].as<std::int64_t>();
}

// For callers without a transaction of their own; the load is a single statement, so it needs no
// surrounding one.
LoadedPlayer LoadPlayer(pqxx::connection& db, AccountId accountId) {
    pqxx::nontransaction tx(db);
    return LoadPlayer(tx, accountId);
}

LoadedPlayer LoadPlayer(pqxx::transaction_base& tx, AccountId accountId) {
    auto r = ExecPrepared(tx, "load_player", accountId);
    if (r.empty()) throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
    const pqxx::row row = r[0];
    LoadedPlayer loaded;
    PlayerState& state = loaded.state;
    state.accountId = accountId;
    PlayerRecord& p = state.record;
    // Columns are taken by position, so this order must match the select list of load_player. The
    // version sits between nextInvenId and lastBattleEndMs; a column added in one place only
    // shifts all those after it.
    int i = 0;
    p.gold = row[i++].as<std::int64_t>();
    p.diamond = row[i++].as<std::int32_t>();
    p.infinityticket = row[i++].as<std::int32_t>();
    p.stage = row[i++].as<std::int32_t>();
    p.mode = row[i++].as<std::int32_t>();
    p.infinitystage = row[i++].as<std::int32_t>();
    p.hp = row[i++].as<std::int32_t>();
    p.atk = row[i++].as<std::int32_t>();
    p.weapon = row[i++].as<std::int64_t>();
    p.armor = row[i++].as<std::int64_t>();
    p.atktime = row[i++].as<std::int64_t>();
    p.hptime = row[i++].as<std::int64_t>();
    p.initpayment = row[i++].as<std::int32_t>();
    p.bonusdiamond = row[i++].as<std::int32_t>();
    p.nextInvenId = row[i++].as<std::int64_t>();
    loaded.version = row[i++].as<std::int64_t>();
    p.lastBattleEndMs = row[i++].as<std::int64_t>();
    p.runBonusPaid = row[i++].as<std::int32_t>();
    p.adDay = row[i++].as<std::int64_t>();
    p.adCount = row[i++].as<std::int32_t>();
    p.recentReplies = row[i++].as<std::string>();
    state.best.floor = row[i++].as<std::int32_t>();
    state.best.reachedAtMs = row[i++].as<std::int64_t>();
    // Null means there are no items to read, and the map stays empty.
    if (!row[i].is_null()) ParseItems(row[i].c_str(), state.items);
    return loaded;
}

} // namespace GameServer::Postgres
