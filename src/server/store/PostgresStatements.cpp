// The PostgreSQL store's statement texts.
#include "server/store/PostgresStatements.h"

namespace GameServer::Postgres {

namespace {

// Supplies the SQL the PostgreSQL store prepares: a table of fixed statements, and a player write
// assembled for each combination of parts. The single and the batched player write both match on
// the row's version and raise it by one, so a write built from an outdated state changes nothing.
// Writes that span several tables chain their steps as CTEs fed by a guarding row; without that
// row the dependent steps write nothing. Parameters are positional, so values must be bound in the
// order the text numbers them. Loading a player packs the items into one string, entries split by
// semicolons, null when there are none.
constexpr const char* kLoadPlayer = R"sql(
SELECT p.gold, p.diamond, p.infinityticket, p.stage, p.mode, p.infinitystage, p.hp, p.atk, p.weapon, p.armor,
       p.atktime, p.hptime, p.initpayment, p.bonusdiamond, p.next_invenid, p.version,
       p.last_battle_end, p.run_bonus_paid, p.ad_day, p.ad_count, p.recent_replies, COALESCE(s.floor, 0),
       COALESCE(s.reached_at, 0),
       (SELECT string_agg(concat_ws(',', i.invenid, i.itemkey, i.level, i.grade, i.count, i.batched), ';'
                          ORDER BY i.invenid)
          FROM items i WHERE i.account_id = p.account_id)
  FROM players p LEFT JOIN scores s ON s.account_id = p.account_id
 WHERE p.account_id = $1)sql";

// Writes a transaction's changes, only if the row still has the version that was read. Parameters: $1
// account, $2 version, $3..$22 the record, then each part's own in the order below. The first column
// answers how many rows were written (0: changed meanwhile, or no such player); a write of the row alone
// is the bare UPDATE, the commonest write, whose row count says the same.
constexpr const char* kUpdatePlayer = R"sql(
    UPDATE players SET gold = $3, diamond = $4, infinityticket = $5, stage = $6, mode = $7, infinitystage = $8,
           hp = $9, atk = $10, weapon = $11, armor = $12, atktime = $13, hptime = $14, initpayment = $15,
           bonusdiamond = $16, next_invenid = $17, last_battle_end = $18, run_bonus_paid = $19, ad_day = $20,
           ad_count = $21, recent_replies = $22, version = version + 1
     WHERE account_id = $1 AND version = $2)sql";

// Many players' bare writes in one statement: parameter n holds every job's value of the single write's
// parameter n, as an array. Answers the players written; the others changed meanwhile.
constexpr const char* kUpdatePlayers = R"sql(
    UPDATE players p SET gold = t.gold, diamond = t.diamond, infinityticket = t.infinityticket, stage = t.stage,
           mode = t.mode, infinitystage = t.infinitystage, hp = t.hp, atk = t.atk, weapon = t.weapon,
           armor = t.armor, atktime = t.atktime, hptime = t.hptime, initpayment = t.initpayment,
           bonusdiamond = t.bonusdiamond, next_invenid = t.next_invenid, last_battle_end = t.last_battle_end,
           run_bonus_paid = t.run_bonus_paid, ad_day = t.ad_day, ad_count = t.ad_count,
           recent_replies = t.recent_replies, version = p.version + 1
      FROM unnest($1::bigint[], $2::bigint[], $3::bigint[], $4::bigint[], $5::bigint[], $6::bigint[], $7::bigint[],
                  $8::bigint[], $9::bigint[], $10::bigint[], $11::bigint[], $12::bigint[], $13::bigint[],
                  $14::bigint[], $15::bigint[], $16::bigint[], $17::bigint[], $18::bigint[], $19::bigint[],
                  $20::bigint[], $21::bigint[], $22::text[])
               AS t(account_id, version, gold, diamond, infinityticket, stage, mode, infinitystage, hp, atk, weapon,
                    armor, atktime, hptime, initpayment, bonusdiamond, next_invenid, last_battle_end,
                    run_bonus_paid, ad_day, ad_count, recent_replies)
     WHERE p.account_id = t.account_id AND p.version = t.version
 RETURNING p.account_id)sql";

} // namespace

// Appends one CTE per set bit, in a fixed order: removals, items, ledger, best floor. Each selects
// from up, the row the versioned UPDATE returned, so after a version mismatch up is empty and no
// part changes anything. PostgreSQL runs data-modifying CTEs to completion even when the final
// SELECT never reads them, which is why that SELECT need not mention them.
std::string WritePlayerSql(unsigned parts) {
    if (parts == 0) return kUpdatePlayer;
    std::string sql = std::string("\nWITH up AS (") + kUpdatePlayer + "\n RETURNING account_id)";
    // The row's UPDATE uses $1 to $22, so the parts start at $23, and a part's numbers depend on
    // which parts precede it. With parts 5 (items and ledger) the items take $23 to $28 and the
    // ledger $29 to $33. With parts 15 the removals take $23, the items $24 to $29, the ledger $30
    // to $34 and the best floor $35 and $36.
    int next = 23;
    // Each call uses up a number, so a value that appears more than once in the text must be kept
    // in a variable instead of being asked for again.
    auto param = [&] {
        std::string name(1, '$');
        name += std::to_string(next++);
        return name;
    };
    if (parts & kWriteRemovals) {
        // One array carries all the ids to delete. An id must not also be in the item list of the
        // same write: both CTEs work from the snapshot taken before the statement, and PostgreSQL
        // does not define which change to the same row wins.
        sql += ",\ndel AS (DELETE FROM items WHERE account_id IN (SELECT account_id FROM up) AND invenid = "
               "ANY(" +
               param() + "::bigint[]))";
    }
    if (parts & kWriteItems) {
        // Separate declarators are evaluated left to right, which fixes the numbering; calls
        // placed inside the concatenation below would have no guaranteed order.
        const std::string ids = param(), keys = param(), levels = param(), grades = param(), counts = param(),
                          batched = param();
        // The six arrays are zipped by position, entry n of each making row n, so they need equal
        // lengths; a shorter one would be padded with nulls. Ids must be distinct within one
        // write, since ON CONFLICT DO UPDATE raises an error when it would touch the same row
        // twice.
        sql += ",\nins AS (INSERT INTO items (account_id, invenid, itemkey, level, grade, count, batched) "
               "SELECT up.account_id, t.invenid, t.itemkey, t.level, t.grade, t.count, t.batched FROM up, "
               "unnest(" +
               ids + "::bigint[], " + keys + "::int[], " + levels + "::int[], " + grades + "::int[], " +
               counts + "::int[], " + batched +
               "::int[]) AS t(invenid, itemkey, level, grade, count, batched) "
               "ON CONFLICT (account_id, invenid) DO UPDATE SET itemkey = excluded.itemkey, level = "
               "excluded.level, "
               "grade = excluded.grade, count = excluded.count, batched = excluded.batched)";
    }
    if (parts & kWriteLedger) {
        // Values are bound in this order, not in the order of the text below, where the time
        // stands ahead of the three arrays.
        const std::string event = param(), keys = param(), deltas = param(), balances = param(), at = param();
        // The event key and the time are single values repeated on every row, while the arrays
        // hold one entry per currency change. Three changes in one event give three rows with the
        // same key and time.
        sql += ",\nled AS (INSERT INTO ledger (account_id, event_key, itemkey, delta, balance, at) "
               "SELECT up.account_id, " +
               event + "::text, t.itemkey, t.delta, t.balance, " + at + "::bigint FROM up, unnest(" + keys +
               "::int[], " + deltas + "::bigint[], " + balances +
               "::bigint[]) AS t(itemkey, delta, balance))";
    }
    if (parts & kWriteBest) {
        const std::string floor = param(), reached = param();
        // The two conditions exclude each other: a floor above 0 is upserted by sc, and 0 or less
        // removes the row through scd. An upsert draws a new change_seq, so load_scores, which
        // asks for rows above a given sequence number, returns the row again.
        sql += ",\nsc AS (INSERT INTO scores (account_id, floor, reached_at, change_seq) SELECT "
               "up.account_id, " +
               floor + "::int, " + reached + "::bigint, nextval('score_change_seq') FROM up WHERE " + floor +
               "::int > 0 ON CONFLICT (account_id) DO UPDATE SET floor = excluded.floor, "
               "reached_at = excluded.reached_at, change_seq = excluded.change_seq),\n"
               "scd AS (DELETE FROM scores WHERE account_id IN (SELECT account_id FROM up) AND " +
               floor + "::int <= 0)";
        // Reads from accounts and not from up, so an existing account still gets a row with count
        // 0 when the version did not match. A null name becomes one made from the id, such as
        // Player42 for account 42.
        sql += "\nSELECT (SELECT count(*) FROM up), COALESCE(a.display_name, 'Player' || a.id), a.country "
               "FROM accounts a WHERE a.id = $1";
    } else {
        sql += "\nSELECT count(*) FROM up";
    }
    return sql;
}

// The names are built once, on the first call, and live until the program ends, so the returned
// reference stays valid. Parts 5 gives write_player_5; a value of 16 or more makes at() throw
// std::out_of_range.
const std::string& WritePlayerName(unsigned parts) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        // The index is the bit combination itself, so the bound must cover every sum of the
        // EWritePart values: 1 + 2 + 4 + 8 = 15, hence 16 names. A fifth part would need 32.
        for (unsigned p = 0; p < kWriteVariants; ++p)
            all.push_back("write_player_" + std::to_string(p));
        return all;
    }();
    return names.at(parts);
}

namespace {

// The new account's CTE body after the id and its owner row ("owner" yields account_id). The rules'
// bookkeeping columns start at their defaults, as every new account's do.
constexpr const char* kNewAccountTail = R"sql(
acc AS (
    INSERT INTO accounts (id, display_name, country, created_at)
    SELECT account_id, NULLIF($2::text, ''), $3::text, $4::bigint FROM owner),
pl AS (
    INSERT INTO players (account_id, gold, diamond, infinityticket, stage, mode, infinitystage, hp, atk, weapon,
                         armor, atktime, hptime, initpayment, bonusdiamond, next_invenid)
    SELECT account_id, $5::bigint, $6::int, $7::int, $8::int, $9::int, $10::int, $11::int, $12::int,
           $13::bigint, $14::bigint, $15::bigint, $16::bigint, $17::int, $18::int, $19::bigint FROM owner),
it AS (
    INSERT INTO items (account_id, invenid, itemkey, level, grade, count, batched)
    SELECT owner.account_id, t.invenid, t.itemkey, t.level, t.grade, t.count, t.batched
      FROM owner, unnest($20::bigint[], $21::int[], $22::int[], $23::int[], $24::int[], $25::int[])
               AS t(invenid, itemkey, level, grade, count, batched)),
led AS (
    INSERT INTO ledger (account_id, event_key, itemkey, delta, balance, at)
    SELECT owner.account_id, 'account_created', t.itemkey, t.delta, t.balance, $4::bigint
      FROM owner, unnest($26::int[], $27::bigint[], $28::bigint[]) AS t(itemkey, delta, balance)),
tok AS (
    INSERT INTO tokens (token_hash, account_id, expires_at) SELECT $29::text, account_id, $30::bigint FROM owner
    ON CONFLICT (token_hash) DO NOTHING)
)sql";

// A device's sign-in, known or new, in one statement: a known device gets its token (and its country, which
// a ranked player shows on the board); a new one its whole account. Answers the account and whether it was
// created; no row when another request claimed the device meanwhile, so the next look finds it.
const std::string kSignInDevice =
    std::string(R"sql(
WITH d AS (SELECT account_id FROM devices WHERE device_hash = $1::text),
c AS (UPDATE accounts SET country = $3::text WHERE id IN (SELECT account_id FROM d) AND country <> $3::text
      RETURNING id),
s AS (UPDATE scores SET change_seq = nextval('score_change_seq') WHERE account_id IN (SELECT id FROM c)),
t AS (INSERT INTO tokens (token_hash, account_id, expires_at) SELECT $29::text, account_id, $30::bigint FROM d
      ON CONFLICT (token_hash) DO NOTHING),
nid AS (SELECT nextval(pg_get_serial_sequence('accounts', 'id')) AS id WHERE NOT EXISTS (SELECT 1 FROM d)),
owner AS (
    INSERT INTO devices (device_hash, account_id) SELECT $1::text, id FROM nid
    ON CONFLICT DO NOTHING RETURNING account_id),)sql") +
    kNewAccountTail + "SELECT account_id, true FROM owner UNION ALL SELECT account_id, false FROM d";

// The identity row is claimed before anything else is written. If it already exists, owner is
// empty, the whole tail inserts nothing and no row is answered; the id drawn from the sequence is
// not given back, so account ids can have gaps. The subject is $31 because the shared tail already
// fixes $2 to $30.
const std::string kNewIdentityAccount = std::string(R"sql(
WITH nid AS (SELECT nextval(pg_get_serial_sequence('accounts', 'id')) AS id),
owner AS (
    INSERT INTO identities (provider, subject, account_id) SELECT $1::text, $31::text, id FROM nid
    ON CONFLICT DO NOTHING RETURNING account_id),)sql") +
                                        kNewAccountTail + "SELECT account_id FROM owner";

// Finds the account and stores its token in one round trip. An unknown identity gives no row and
// writes no token; a token hash that is already stored is left as it is, and the account is still
// answered.
constexpr const char* kKnownIdentity = R"sql(
WITH d AS (SELECT account_id FROM identities WHERE provider = $1 AND subject = $2),
t AS (INSERT INTO tokens (token_hash, account_id, expires_at) SELECT $3::text, account_id, $4::bigint FROM d
      ON CONFLICT (token_hash) DO NOTHING)
SELECT account_id FROM d)sql";

} // namespace

// Built on the first call and then shared. Two of the texts are namespace-level std::string
// objects, so this must not be called while another source file's static objects are still being
// initialized. The combinations of the player write are not in the list; their texts and names
// come from WritePlayerSql and WritePlayerName.
const std::vector<Prepared>& Statements() {
    // Statements that change what a score row shows draw a new change_seq; update_name skips this
    // when the name is the same. remove_score keeps the row at floor 0, so load_scores still
    // reports the change, and a repeat matches nothing. trim_tokens keeps the hash in $2 plus the
    // $3 latest others: with seq 1 to 5, $2 being the fifth and $3 = 2, it deletes 1 and 2.
    // bump_player_version makes writes based on the earlier version match no row.
    static const std::vector<Prepared> statements{
        {"load_player", kLoadPlayer},
        {"player_version", "SELECT version FROM players WHERE account_id = $1"},
        {"write_players", kUpdatePlayers},
        {"lock_player", "SELECT 1 FROM players WHERE account_id = $1 FOR UPDATE"},
        {"sign_in_device", kSignInDevice},
        {"new_identity_account", kNewIdentityAccount},
        {"known_identity", kKnownIdentity},
        {"find_token", "SELECT account_id, expires_at FROM tokens WHERE token_hash = $1"},
        {"insert_token", "INSERT INTO tokens (token_hash, account_id, expires_at) VALUES ($1, $2, $3) "
                         "ON CONFLICT (token_hash) DO NOTHING"},
        {"purge_tokens", "DELETE FROM tokens WHERE expires_at <= $1"},
        {"find_identity", "SELECT account_id FROM identities WHERE provider = $1 AND subject = $2"},
        {"account_exists", "SELECT 1 FROM accounts WHERE id = $1"},
        {"account_has_provider", "SELECT 1 FROM identities WHERE account_id = $1 AND provider = $2"},
        {"insert_identity", "INSERT INTO identities (provider, subject, account_id) VALUES ($1, $2, $3) "
                            "ON CONFLICT DO NOTHING RETURNING account_id"},
        {"load_profile",
         "SELECT COALESCE(display_name, 'Player' || id), country FROM accounts WHERE id = $1"},
        {"update_name", "WITH n AS (UPDATE accounts SET display_name = $2 WHERE id = $1 "
                        "AND display_name IS DISTINCT FROM $2 RETURNING id) "
                        "UPDATE scores SET change_seq = nextval('score_change_seq') "
                        "WHERE account_id IN (SELECT id FROM n)"},
        {"load_scores",
         "SELECT s.account_id, s.floor, s.reached_at, s.change_seq, COALESCE(a.display_name, 'Player' || "
         "a.id), "
         "a.country FROM scores s JOIN accounts a ON a.id = s.account_id WHERE s.change_seq > $1 "
         "ORDER BY s.change_seq"},
        {"load_ledger",
         "SELECT event_key, itemkey, delta, balance, at FROM ledger WHERE account_id = $1 ORDER BY id"},
        {"count_accounts", "SELECT count(*) FROM accounts"},
        // The operators' calls.
        {"count_live_tokens", "SELECT COUNT(*) FROM tokens WHERE expires_at > $1"},
        {"list_accounts", "SELECT id FROM accounts WHERE id > $1 ORDER BY id LIMIT $2"},
        {"is_suspended", "SELECT 1 FROM suspensions WHERE account_id = $1"},
        {"suspend", "INSERT INTO suspensions (account_id, reason, at) VALUES ($1, $2, $3) "
                    "ON CONFLICT (account_id) DO UPDATE SET reason = excluded.reason, at = excluded.at"},
        {"unsuspend", "DELETE FROM suspensions WHERE account_id = $1"},
        {"revoke_tokens", "DELETE FROM tokens WHERE account_id = $1"},
        {"trim_tokens", "DELETE FROM tokens WHERE account_id = $1 AND token_hash <> $2 AND token_hash NOT IN "
                        "(SELECT token_hash FROM tokens WHERE account_id = $1 AND token_hash <> $2 "
                        "ORDER BY seq DESC, expires_at DESC, token_hash LIMIT $3)"},
        {"count_sign_out", "UPDATE sign_outs SET count = count + 1 WHERE id = 1"},
        {"sign_out_count", "SELECT count FROM sign_outs WHERE id = 1"},
        {"probe_write", "INSERT INTO write_probe (id, at) VALUES (1, $1) "
                        "ON CONFLICT (id) DO UPDATE SET at = excluded.at"},
        {"remove_score", "UPDATE scores SET floor = 0, change_seq = nextval('score_change_seq') "
                         "WHERE account_id = $1 AND floor > 0"},
        {"bump_player_version", "UPDATE players SET version = version + 1 WHERE account_id = $1"},
    };
    return statements;
}

} // namespace GameServer::Postgres
