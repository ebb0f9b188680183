// Rows of the SQLite store, bound into its statements and read back.
#include "server/store/SqliteRows.h"

#include "server/store/PlayerDiff.h"
#include "server/store/SqliteConnection.h"

namespace GameServer {

// Sorts SQLite failures into two kinds: lock, disk and file-opening conditions become Unavailable,
// and the remaining codes, constraint violations among them, become Internal. The SQLite text is
// kept in the last argument in both cases.
ServiceError StoreFault(const SQLite::Exception& e) {
    // SQLite's extended codes keep the primary code in the low byte, so SQLITE_IOERR_READ (266)
    // becomes 266 & 0xff = 10, which is SQLITE_IOERR. Without the mask such codes would match none
    // of the constants below.
    const int code = e.getErrorCode() & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_IOERR || code == SQLITE_FULL ||
        code == SQLITE_CANTOPEN) {
        return ServiceError(EServiceError::Unavailable, "store_unavailable",
                            std::string("sqlite: ") + e.what());
    }
    return ServiceError(EServiceError::Internal, "internal", std::string("sqlite: ") + e.what());
}

namespace SqliteRows {

using namespace SqliteSql;

// Serves both kUpdatePlayer and kInsertPlayer, whose placeholders stand in the same order: twenty
// record columns, then the account id as parameter 21. A new column has to go into both texts and
// this list at the same position, and into kLoadPlayer and LoadPlayer for reading.
void BindRecord(SQLite::Statement& s, const PlayerRecord& r, AccountId accountId) {
    // SQLite numbers parameters from 1, while the result columns read in LoadPlayer are numbered
    // from 0.
    int i = 1;
    s.bind(i++, static_cast<std::int64_t>(r.gold));
    s.bind(i++, r.diamond);
    s.bind(i++, r.infinityticket);
    s.bind(i++, r.stage);
    s.bind(i++, r.mode);
    s.bind(i++, r.infinitystage);
    s.bind(i++, r.hp);
    s.bind(i++, r.atk);
    s.bind(i++, static_cast<std::int64_t>(r.weapon));
    s.bind(i++, static_cast<std::int64_t>(r.armor));
    s.bind(i++, static_cast<std::int64_t>(r.atktime));
    s.bind(i++, static_cast<std::int64_t>(r.hptime));
    s.bind(i++, r.initpayment);
    s.bind(i++, r.bonusdiamond);
    s.bind(i++, static_cast<std::int64_t>(r.nextInvenId));
    s.bind(i++, static_cast<std::int64_t>(r.lastBattleEndMs));
    s.bind(i++, r.runBonusPaid);
    s.bind(i++, static_cast<std::int64_t>(r.adDay));
    s.bind(i++, r.adCount);
    s.bind(i++, r.recentReplies);
    // The id comes last because it is the WHERE parameter of the update; the insert lists
    // account_id last to match.
    s.bind(i++, static_cast<std::int64_t>(accountId));
}

// The row is found by account id and inventory id together. If it exists, its other five columns
// are overwritten, so the same call serves new and changed items.
void UpsertItem(Connection& c, AccountId accountId, const OwnedItem& item) {
    auto& s = c.Use(kUpsertItem);
    s.bind(1, static_cast<std::int64_t>(accountId));
    s.bind(2, static_cast<std::int64_t>(item.invenId));
    s.bind(3, item.itemKey);
    s.bind(4, item.level);
    s.bind(5, item.grade);
    s.bind(6, item.count);
    s.bind(7, item.batched);
    s.exec();
}

// Ledger rows go in with one statement: a new account or a reward writes several at once.
void WriteLedger(Connection& c, const std::vector<LedgerEntry>& entries) {
    // Zero rows cannot be written as a VALUES list, so an empty batch ends here.
    if (entries.empty()) return;
    auto& s = entries.size() == 1 ? c.Use(kInsertLedger) : c.UseRows(kInsertLedger, entries.size());
    int i = 1;
    // Numbering runs on across rows, six values each: the second entry starts at parameter 7, and
    // three entries fill 1 to 18.
    for (const LedgerEntry& e : entries) {
        s.bind(i++, static_cast<std::int64_t>(e.accountId));
        s.bind(i++, e.eventKey);
        s.bind(i++, e.itemKey);
        s.bind(i++, static_cast<std::int64_t>(e.delta));
        s.bind(i++, static_cast<std::int64_t>(e.balance));
        s.bind(i++, static_cast<std::int64_t>(e.atMs));
    }
    s.exec();
}

// The starting items of a new account, which cannot collide with any row yet, in one statement.
void InsertItems(Connection& c, AccountId accountId, const std::map<std::int64_t, OwnedItem>& items) {
    // Bounds the statement's parameters and the number of cached statement sizes.
    constexpr std::size_t kMaxRows = 64;
    if (items.empty()) return;
    // At the limit the statement takes 64 * 7 = 448 parameters. A larger set goes row by row
    // through UpsertItem, which replaces a row with the same key where kInsertItem would fail.
    if (items.size() > kMaxRows) {
        for (const auto& [invenId, item] : items)
            UpsertItem(c, accountId, item);
        return;
    }
    auto& s = c.UseRows(kInsertItem, items.size());
    int i = 1;
    for (const auto& [invenId, item] : items) {
        s.bind(i++, static_cast<std::int64_t>(accountId));
        s.bind(i++, static_cast<std::int64_t>(item.invenId));
        s.bind(i++, item.itemKey);
        s.bind(i++, item.level);
        s.bind(i++, item.grade);
        s.bind(i++, item.count);
        s.bind(i++, item.batched);
    }
    s.exec();
}

// A floor of zero or less is stored as no row at all, which LoadPlayer reads back as floor 0 and
// time 0. Writing a positive floor also gives the row a new change number, so LoadScores returns
// it again.
void WriteScore(Connection& c, AccountId accountId, const BestFloor& best) {
    if (best.floor <= 0) {
        auto& s = c.Use(kDeleteScore);
        s.bind(1, static_cast<std::int64_t>(accountId));
        s.exec();
        return;
    }
    auto& s = c.Use(kUpsertScore);
    s.bind(1, static_cast<std::int64_t>(accountId));
    s.bind(2, best.floor);
    s.bind(3, static_cast<std::int64_t>(best.reachedAtMs));
    s.exec();
}

// With mayExist set, a token that conflicts with a stored one is skipped and the old row keeps its
// account and expiry. Otherwise the conflict is an error that reaches the caller.
void InsertToken(Connection& c, AccountId accountId, const TokenGrant& token) {
    auto& s = c.Use(token.mayExist ? kInsertTokenIfNew : kInsertToken);
    s.bind(1, token.hash);
    s.bind(2, static_cast<std::int64_t>(accountId));
    s.bind(3, static_cast<std::int64_t>(token.expiresAtMs));
    s.exec();
}

// Creates the account row and the whole starting state; returns the new id.
AccountId CreateAccount(Connection& c, const NewAccount& seed) {
    // The account row goes in first because the rows that follow are all keyed by the id it
    // receives.
    auto& account = c.Use(kInsertAccount);
    // An empty name is bound as NULL, not as an empty string, so that the COALESCE in kLoadProfile
    // and kLoadScores can supply the default name, such as Player42 for id 42.
    if (seed.displayName.empty()) {
        account.bind(1);
    } else {
        account.bind(1, seed.displayName);
    }
    account.bind(2, seed.country);
    account.bind(3, static_cast<std::int64_t>(seed.createdAtMs));
    account.exec();
    // This has to be read before the next insert on the connection, which may replace the value.
    const AccountId id = c.db.getLastInsertRowid();

    PlayerState state = seed.state;
    state.accountId = id;
    // The check runs on a copy that already carries the new id. The account row is written by now,
    // so if the check throws, the caller's transaction has to undo that row.
    CheckPlayerState(state);
    auto& player = c.Use(kInsertPlayer);
    BindRecord(player, state.record, id);
    player.exec();
    InsertItems(c, id, state.items);
    // A new account has no score row to remove, so a floor of zero needs no call.
    if (state.best.floor > 0) WriteScore(c, id, state.best);
    // The default record stands for the state before creation, so the starting values are compared
    // against it under the account_created event.
    WriteLedger(c, LedgerFor(id, PlayerRecord{}, state.record, "account_created", seed.createdAtMs));
    return id;
}

std::optional<AccountId> FindOne(Connection& c, const char* sql, std::string_view a, std::string_view b) {
    auto& s = c.Use(sql);
    s.bind(1, std::string(a));
    // An empty second argument means that the statement has one parameter; binding index 2 on such
    // a statement would throw.
    if (!b.empty()) s.bind(2, std::string(b));
    if (!s.executeStep()) return std::nullopt;
    return s.getColumn(0).getInt64();
}

// Columns are read by position, so the order here must follow the SELECT list of kLoadPlayer
// exactly. A missing players row throws NotFound instead of returning an empty state.
PlayerState LoadPlayer(Connection& c, AccountId accountId) {
    PlayerState state;
    state.accountId = accountId;
    auto& p = c.Use(kLoadPlayer);
    p.bind(1, static_cast<std::int64_t>(accountId));
    if (!p.executeStep()) {
        throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
    }
    PlayerRecord& r = state.record;
    int i = 0;
    r.gold = p.getColumn(i++).getInt64();
    r.diamond = p.getColumn(i++).getInt();
    r.infinityticket = p.getColumn(i++).getInt();
    r.stage = p.getColumn(i++).getInt();
    r.mode = p.getColumn(i++).getInt();
    r.infinitystage = p.getColumn(i++).getInt();
    r.hp = p.getColumn(i++).getInt();
    r.atk = p.getColumn(i++).getInt();
    r.weapon = p.getColumn(i++).getInt64();
    r.armor = p.getColumn(i++).getInt64();
    r.atktime = p.getColumn(i++).getInt64();
    r.hptime = p.getColumn(i++).getInt64();
    r.initpayment = p.getColumn(i++).getInt();
    r.bonusdiamond = p.getColumn(i++).getInt();
    r.nextInvenId = p.getColumn(i++).getInt64();
    r.lastBattleEndMs = p.getColumn(i++).getInt64();
    r.runBonusPaid = p.getColumn(i++).getInt();
    r.adDay = p.getColumn(i++).getInt64();
    r.adCount = p.getColumn(i++).getInt();
    r.recentReplies = p.getColumn(i++).getString();
    // Columns 20 and 21 come from the joined scores row and are 0 for a player without one.
    state.best.floor = p.getColumn(i++).getInt();
    state.best.reachedAtMs = p.getColumn(i++).getInt64();
    // The strings and numbers are copied out by now. The query stopped on a row, and the reset
    // ends it so that it does not stay open on the connection.
    p.reset();

    auto& items = c.Use(kLoadItems);
    items.bind(1, static_cast<std::int64_t>(accountId));
    while (items.executeStep()) {
        OwnedItem item;
        item.invenId = items.getColumn(0).getInt64();
        item.itemKey = items.getColumn(1).getInt();
        item.level = items.getColumn(2).getInt();
        item.grade = items.getColumn(3).getInt();
        item.count = items.getColumn(4).getInt();
        item.batched = items.getColumn(5).getInt();
        state.items.emplace(item.invenId, item);
    }
    return state;
}

// Checks the new state before the first write, then writes just the differences from the old one.
// The result carries the best floor and the profile only when the best floor changed; otherwise it
// keeps its defaults.
PlayerTransactionResult WriteChanges(Connection& c, const PlayerState& before, const PlayerState& after,
                                     std::string_view eventKey, std::int64_t nowMs) {
    CheckPlayerState(after);
    PlayerDiff diff = DiffPlayerState(before, after, eventKey, nowMs);
    const AccountId id = after.accountId;
    if (diff.recordChanged) {
        auto& s = c.Use(kUpdatePlayer);
        BindRecord(s, after.record, id);
        s.exec();
    }
    for (const OwnedItem& item : diff.upserts)
        UpsertItem(c, id, item);
    for (std::int64_t invenId : diff.removals) {
        auto& s = c.Use(kDeleteItem);
        s.bind(1, static_cast<std::int64_t>(id));
        s.bind(2, static_cast<std::int64_t>(invenId));
        s.exec();
    }
    PlayerTransactionResult result;
    if (diff.bestChanged) {
        WriteScore(c, id, after.best);
        result.bestChanged = true;
        result.best = after.best;
        // The profile is fetched in the same transaction, so the name and country in the result
        // match what is stored alongside the new score.
        auto& s = c.Use(kLoadProfile);
        s.bind(1, static_cast<std::int64_t>(id));
        if (s.executeStep()) result.profile = {s.getColumn(0).getString(), s.getColumn(1).getString()};
        s.reset();
    }
    WriteLedger(c, diff.ledger);
    return result;
}

} // namespace SqliteRows

} // namespace GameServer
