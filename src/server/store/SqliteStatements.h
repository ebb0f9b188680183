// The SQL texts of the SQLite store. Connections cache prepared statements by the address of their text,
// so every statement is one named constant here.
#pragma once

#include <cstddef>
#include <string>

namespace GameServer::SqliteSql {

// The LEFT JOIN keeps players who have no score row, and COALESCE turns their missing floor and
// time into 0. LoadPlayer reads the columns by position.
inline constexpr const char* kLoadPlayer =
    "SELECT p.gold, p.diamond, p.infinityticket, p.stage, p.mode, p.infinitystage, p.hp, p.atk, p.weapon, "
    "p.armor, p.atktime, p.hptime, p.initpayment, p.bonusdiamond, p.next_invenid, p.last_battle_end, "
    "p.run_bonus_paid, p.ad_day, p.ad_count, p.recent_replies, COALESCE(s.floor, 0), COALESCE(s.reached_at, "
    "0) "
    "FROM players p LEFT JOIN scores s ON s.account_id = p.account_id WHERE p.account_id = ?";
inline constexpr const char* kLoadItems = "SELECT invenid, itemkey, level, grade, count, batched FROM items "
                                          "WHERE account_id = ? ORDER BY invenid";
// The placeholders follow the order in BindRecord. The version has none: it grows by one inside
// the statement with each update of the row.
inline constexpr const char* kUpdatePlayer =
    "UPDATE players SET gold = ?, diamond = ?, infinityticket = ?, stage = ?, mode = ?, infinitystage = ?, "
    "hp = ?, atk = ?, weapon = ?, armor = ?, atktime = ?, hptime = ?, initpayment = ?, bonusdiamond = ?, "
    "next_invenid = ?, last_battle_end = ?, run_bonus_paid = ?, ad_day = ?, ad_count = ?, recent_replies = "
    "?, "
    "version = version + 1 WHERE account_id = ?";
// account_id stands last so that BindRecord fits this text and kUpdatePlayer alike. OR FAIL stops
// at a constraint violation without undoing rows the statement has already inserted; taking those
// back is left to the transaction.
inline constexpr const char* kInsertPlayer =
    "INSERT OR FAIL INTO players (gold, diamond, infinityticket, stage, mode, infinitystage, hp, atk, "
    "weapon, armor, "
    "atktime, hptime, initpayment, bonusdiamond, next_invenid, last_battle_end, run_bonus_paid, ad_day, "
    "ad_count, recent_replies, account_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?)";
// The name excluded refers to the row that could not be inserted, so a conflict copies its values
// over the stored ones.
inline constexpr const char* kUpsertItem =
    "INSERT INTO items (account_id, invenid, itemkey, level, grade, count, batched) VALUES (?, ?, ?, ?, ?, "
    "?, ?) "
    "ON CONFLICT (account_id, invenid) DO UPDATE SET itemkey = excluded.itemkey, level = excluded.level, "
    "grade = excluded.grade, count = excluded.count, batched = excluded.batched";
// InsertItems passes this text on together with a row count. It must keep ending in one plain
// group of placeholders, because MultiRowInsert repeats whatever follows the last opening
// parenthesis.
inline constexpr const char* kInsertItem =
    "INSERT OR FAIL INTO items (account_id, invenid, itemkey, level, grade, count, "
    "batched) VALUES (?, ?, ?, ?, ?, ?, ?)";
inline constexpr const char* kDeleteItem = "DELETE FROM items WHERE account_id = ? AND invenid = ?";
// The change number is one above the highest in the whole table, so with 41 as the highest the
// written row gets 42, and the first row of an empty table gets 1. Updates take a new number too,
// which moves the row to the end of the change order.
inline constexpr const char* kUpsertScore =
    "INSERT INTO scores (account_id, floor, reached_at, change_seq) "
    "VALUES (?, ?, ?, (SELECT COALESCE(MAX(change_seq), 0) + 1 FROM scores)) "
    "ON CONFLICT (account_id) DO UPDATE SET floor = excluded.floor, reached_at = excluded.reached_at, "
    "change_seq = excluded.change_seq";
inline constexpr const char* kDeleteScore = "DELETE FROM scores WHERE account_id = ?";
// Gives a score a new change number without altering the floor, so that kLoadScores returns it
// with the account's new name or country. A player without a score row is left alone.
inline constexpr const char* kTouchScore =
    "UPDATE scores SET change_seq = (SELECT COALESCE(MAX(change_seq), 0) + 1 "
    "FROM scores) WHERE account_id = ?";
inline constexpr const char* kInsertLedger = "INSERT OR FAIL INTO ledger (account_id, event_key, itemkey, "
                                             "delta, balance, at) VALUES (?, ?, ?, ?, ?, ?)";
inline constexpr const char* kInsertAccount =
    "INSERT OR FAIL INTO accounts (display_name, country, created_at) VALUES (?, ?, ?)";
inline constexpr const char* kFindDevice = "SELECT account_id FROM devices WHERE device_hash = ?";
inline constexpr const char* kInsertDevice =
    "INSERT OR FAIL INTO devices (device_hash, account_id) VALUES (?, ?)";
// The comparison makes the number of changed rows 0 when the country is already the same, and
// SignInDevice relies on that count. The country is therefore bound twice, as the first and third
// parameter.
inline constexpr const char* kUpdateCountry = "UPDATE accounts SET country = ? WHERE id = ? AND country <> ?";
// Numbered parameters let the account id be used twice while being bound once. The sequence runs
// per account: tokens numbered 1 to 3 are followed by 4, and an account's first token gets 1.
inline constexpr const char* kInsertToken =
    "INSERT OR FAIL INTO tokens (token_hash, account_id, expires_at, seq) VALUES (?1, ?2, ?3, "
    "(SELECT COALESCE(MAX(seq), 0) + 1 FROM tokens WHERE account_id = ?2))";
// Same row as kInsertToken, but a conflict with a stored token skips the insert without an error.
inline constexpr const char* kInsertTokenIfNew =
    "INSERT OR IGNORE INTO tokens (token_hash, account_id, expires_at, seq) VALUES (?1, ?2, ?3, "
    "(SELECT COALESCE(MAX(seq), 0) + 1 FROM tokens WHERE account_id = ?2))";
inline constexpr const char* kFindToken = "SELECT account_id, expires_at FROM tokens WHERE token_hash = ?";
// A token whose expiry equals the given time is removed as well, in line with kCountTokens, which
// counts only later expiries.
inline constexpr const char* kPurgeTokens = "DELETE FROM tokens WHERE expires_at <= ?";
inline constexpr const char* kFindIdentity =
    "SELECT account_id FROM identities WHERE provider = ? AND subject = ?";
// Asks for the provider alone, whatever the subject, so LinkIdentity can refuse a second identity
// of the same provider.
inline constexpr const char* kAccountHasProvider =
    "SELECT 1 FROM identities WHERE account_id = ? AND provider = ?";
inline constexpr const char* kAccountExists = "SELECT 1 FROM accounts WHERE id = ?";
inline constexpr const char* kInsertIdentity =
    "INSERT INTO identities (provider, subject, account_id) VALUES (?, ?, ?)";
// The default name is built when read and never stored: id 42 without a name yields Player42.
inline constexpr const char* kLoadProfile =
    "SELECT COALESCE(display_name, 'Player' || id), country FROM accounts WHERE id = ?";
inline constexpr const char* kUpdateName = "UPDATE accounts SET display_name = ? WHERE id = ?";
// Returns rows changed after a given number in ascending order, so the last row's number is the
// starting point for the next call.
inline constexpr const char* kLoadScores =
    "SELECT s.account_id, s.floor, s.reached_at, s.change_seq, COALESCE(a.display_name, 'Player' || a.id), "
    "a.country FROM scores s JOIN accounts a ON a.id = s.account_id WHERE s.change_seq > ? ORDER BY "
    "s.change_seq";
inline constexpr const char* kLoadLedger = "SELECT event_key, itemkey, delta, balance, at FROM ledger "
                                           "WHERE account_id = ? ORDER BY id";
inline constexpr const char* kCountAccounts = "SELECT COUNT(*) FROM accounts";

// "INSERT ... VALUES (?, ...)" followed by rows-1 more groups of the same placeholders.
inline std::string MultiRowInsert(const char* singleRow, std::size_t rows) {
    std::string sql = singleRow;
    // Finds the group of placeholders from the end, so the text must close with a flat VALUES
    // group. A subquery there, as in kInsertToken, would make it copy the wrong piece.
    const std::string group = sql.substr(sql.rfind('('));
    // The text already holds one group, so counting starts at 1: three ledger rows add two groups
    // and give 18 placeholders. A count of 0 or 1 returns the text unchanged.
    for (std::size_t i = 1; i < rows; ++i)
        sql += ", " + group;
    return sql;
}

// Operators' statements.
inline constexpr const char* kCountTokens = "SELECT COUNT(*) FROM tokens WHERE expires_at > ?";
// Pages by id instead of by offset: passing the last id received continues after it, even if rows
// were added or removed in between.
inline constexpr const char* kListAccounts = "SELECT id FROM accounts WHERE id > ? ORDER BY id LIMIT ?";
inline constexpr const char* kIsSuspended = "SELECT 1 FROM suspensions WHERE account_id = ?";
// Suspending an account again keeps its single row and replaces the reason and time.
inline constexpr const char* kSuspend =
    "INSERT INTO suspensions (account_id, reason, at) VALUES (?, ?, ?) "
    "ON CONFLICT (account_id) DO UPDATE SET reason = excluded.reason, at = excluded.at";
inline constexpr const char* kRestore = "DELETE FROM suspensions WHERE account_id = ?";
inline constexpr const char* kRevokeTokens = "DELETE FROM tokens WHERE account_id = ?";
// Keeps the token ?2 and the ?3 newest others of the account. With sequence numbers 1 to 5, token
// 5 as ?2 and a limit of 2, tokens 4 and 3 stay and 2 and 1 go. The expiry and hash settle ties,
// so the choice is the same on each run.
inline constexpr const char* kTrimTokens = "DELETE FROM tokens WHERE account_id = ?1 AND token_hash <> ?2 "
                                           "AND token_hash NOT IN (SELECT token_hash FROM "
                                           "tokens WHERE account_id = ?1 AND token_hash <> ?2 ORDER BY seq "
                                           "DESC, expires_at DESC, token_hash LIMIT ?3)";
// The row stays with floor 0 and a new change number, so every node's index drops the player.
inline constexpr const char* kUnrank =
    "UPDATE scores SET floor = 0, change_seq = (SELECT COALESCE(MAX(change_seq), 0) "
    "+ 1 FROM scores) WHERE account_id = ? AND floor > 0";

// Writes the same row with id 1 each time, so repeated probes do not make the table grow.
inline constexpr const char* kProbeWrite =
    "INSERT INTO write_probe (id, at) VALUES (1, ?) ON CONFLICT (id) DO UPDATE SET at = excluded.at";
// Changes nothing unless the row with id 1 is already there.
inline constexpr const char* kCountSignOut = "UPDATE sign_outs SET count = count + 1 WHERE id = 1";
inline constexpr const char* kSignOutCount = "SELECT count FROM sign_outs WHERE id = 1";

} // namespace GameServer::SqliteSql
