// PostgreSQL implementation of the store (libpqxx 6): sign-ins, accounts and the player transactions.
// Every hot path is one prepared statement, so a request costs one or two round trips to the database;
// player writes share their commits (PostgresBatch.cpp).
#include "server/ServiceError.h"
#include "server/store/PlayerDiff.h"
#include "server/store/PostgresBinding.h"
#include "server/store/PostgresPool.h"
#include "server/store/PostgresStatements.h"
#include "server/store/PostgresStore.h"

#include <pqxx/pqxx>
#include <string>
#include <vector>

namespace GameServer {

using namespace Postgres;

namespace {

// Inserts a whole new account in one statement; empty when `owner` (a device hash or identity provider)
// was claimed meanwhile. `extra` carries the identity's subject for new_identity_account.
template <typename... Extra>
std::optional<AccountId> CreateAccountRow(pqxx::connection& db, const char* statement,
                                          const std::string& owner, const NewAccount& seed,
                                          const TokenGrant& token, const Extra&... extra) {
    // The check runs before a transaction opens, so a seed that breaks the rules throws without a
    // statement reaching the database.
    CheckPlayerState(seed.state);
    const PlayerRecord& r = seed.state.record;
    ItemArrays items;
    for (const auto& [id, item] : seed.state.items)
        items.Add(item);
    // The ledger is worked out against a default record, so the starting balances are the change
    // it describes. The account id is 0 because the row has no id yet; the statement hands back
    // the real one.
    LedgerArrays ledger(LedgerFor(0, PlayerRecord{}, r, "account_created", seed.createdAtMs));
    // A nontransaction has no commit step: the server commits the statement by itself. Account,
    // items, ledger and token travel in that one statement, so they are stored together or not at
    // all.
    pqxx::nontransaction tx(db);
    // Values are bound by position, so this list and the prepared statement's parameters must
    // change together. The extra values come last, which lets both kinds of owner share the list
    // before them.
    return FirstId(ExecPrepared(
        tx, statement, owner, seed.displayName, seed.country, seed.createdAtMs, r.gold, r.diamond,
        r.infinityticket, r.stage, r.mode, r.infinitystage, r.hp, r.atk, r.weapon, r.armor, r.atktime,
        r.hptime, r.initpayment, r.bonusdiamond, r.nextInvenId, ArrayLiteral(items.invenIds),
        ArrayLiteral(items.itemKeys), ArrayLiteral(items.levels), ArrayLiteral(items.grades),
        ArrayLiteral(items.counts), ArrayLiteral(items.batched), ArrayLiteral(ledger.itemKeys),
        ArrayLiteral(ledger.deltas), ArrayLiteral(ledger.balances), token.hash, token.expiresAtMs, extra...));
}

} // namespace

// Signs a device in or creates its account, and reports which of the two happened. The parameters
// are built once, up front, because the job's body can run up to three times. The job, the result
// and the arrays are locals captured by reference, so this relies on Submit and RunAlone returning
// only when they are done with the job.
SignInResult PostgresStore::SignInDevice(const std::string& deviceHash, const NewAccount& seed,
                                         const TokenGrant& token) {
    CheckPlayerState(seed.state);
    const PlayerRecord& r = seed.state.record;
    ItemArrays items;
    for (const auto& [id, item] : seed.state.items)
        items.Add(item);
    const LedgerArrays ledger(LedgerFor(0, PlayerRecord{}, r, "account_created", seed.createdAtMs));
    const std::string itemArrays[] = {ArrayLiteral(items.invenIds), ArrayLiteral(items.itemKeys),
                                      ArrayLiteral(items.levels),   ArrayLiteral(items.grades),
                                      ArrayLiteral(items.counts),   ArrayLiteral(items.batched)};
    const std::string ledgerArrays[] = {ArrayLiteral(ledger.itemKeys), ArrayLiteral(ledger.deltas),
                                        ArrayLiteral(ledger.balances)};
    SignInResult result;
    WriteJob job;
    // One statement, known device or new, sharing the node's next commit with other writes. A new device's
    // insert loses a race to another node's only by finding the row on the next look, alone.
    job.run = [&](pqxx::transaction_base& tx) {
        const pqxx::result rows = ExecPrepared(
            tx, "sign_in_device", deviceHash, seed.displayName, seed.country, seed.createdAtMs, r.gold,
            r.diamond, r.infinityticket, r.stage, r.mode, r.infinitystage, r.hp, r.atk, r.weapon, r.armor,
            r.atktime, r.hptime, r.initpayment, r.bonusdiamond, r.nextInvenId, itemArrays[0], itemArrays[1],
            itemArrays[2], itemArrays[3], itemArrays[4], itemArrays[5], ledgerArrays[0], ledgerArrays[1],
            ledgerArrays[2], token.hash, token.expiresAtMs);
        // No row means neither an existing device nor a new account came back: the insert lost to
        // another sign-in of the same device. It is reported as a conflict, not an error, so the
        // loop below can look again.
        if (rows.empty()) return WriteJob::EOutcome::Conflict;
        result = {rows[0][0].as<AccountId>(), rows[0][1].as<bool>()};
        return WriteJob::EOutcome::Written;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The same job object is used again, so the state and error left by the previous attempt
        // are cleared before it is handed over.
        job.state = WriteJob::EState::Queued;
        job.error = nullptr;
        if (attempt == 0) {
            Submit(job);
        } else {
            RunAlone(job);
        }
        switch (job.outcome) {
        case WriteJob::EOutcome::Failed:
            // A real failure is not tried again here; it goes to the caller as it was thrown. Only
            // a conflict leads to another attempt.
            std::rethrow_exception(job.error);
        case WriteJob::EOutcome::Written:
            return result;
        case WriteJob::EOutcome::Conflict:
        // The body above reports only Written or Conflict. Missing is listed to complete the
        // switch and would also lead to the next attempt.
        case WriteJob::EOutcome::Missing:
            break;
        }
    }
    throw ServiceError(EServiceError::Unavailable, "store_busy", "device sign-in kept racing");
}

// Only looks the pair up: no account is made and no token is stored. Empty when no account holds
// this identity.
std::optional<AccountId> PostgresStore::FindIdentity(std::string_view provider, std::string_view subject) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return FirstId(ExecPrepared(tx, "find_identity", std::string(provider), std::string(subject)));
    });
}

// Looks for the identity first and creates an account only when there is none. The token is passed
// to both statements, so whichever one succeeds completes the sign-in without a further call.
// Example: attempt 0 finds nothing and its insert loses to another node; attempt 1 then finds that
// node's account and returns it with false, as not newly created.
SignInResult PostgresStore::CreateIdentityAccount(std::string_view provider, std::string_view subject,
                                                  const NewAccount& seed, const TokenGrant& token) {
    const std::string providerName(provider), subjectName(subject);
    return WithConnection([&](pqxx::connection& db) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            {
                // The inner block ends this transaction before CreateAccountRow opens its own. A
                // libpqxx connection carries one transaction at a time, so without the block the
                // second one would throw.
                pqxx::nontransaction tx(db);
                if (auto id = FirstId(ExecPrepared(tx, "known_identity", providerName, subjectName,
                                                   token.hash, token.expiresAtMs))) {
                    return SignInResult{*id, false};
                }
            }
            if (auto id =
                    CreateAccountRow(db, "new_identity_account", providerName, seed, token, subjectName)) {
                return SignInResult{*id, true};
            }
        }
        throw ServiceError(EServiceError::Unavailable, "store_busy", "identity sign-in kept racing");
    });
}

// The checks run from the most specific answer to the least: who owns the identity, whether the
// account exists, whether it already has this provider. Linking the same pair to the same account
// again gives Linked, so a caller may repeat the call. The early returns leave the transaction
// uncommitted, which rolls it back; only lookups have run by then.
ELinkResult PostgresStore::LinkIdentity(std::string_view provider, std::string_view subject,
                                        AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        const std::string p(provider), s(subject);
        pqxx::work tx(db);
        if (auto owner = FirstId(ExecPrepared(tx, "find_identity", p, s))) {
            return *owner == accountId ? ELinkResult::Linked : ELinkResult::IdentityTaken;
        }
        if (ExecPrepared(tx, "account_exists", accountId).empty()) return ELinkResult::AccountNotFound;
        if (!ExecPrepared(tx, "account_has_provider", accountId, p).empty())
            return ELinkResult::ProviderTaken;
        if (ExecPrepared(tx, "insert_identity", p, s, accountId).empty()) {
            // Another node linked something at the same moment: tell which conflict it was.
            tx.abort();
            // The aborted transaction had to end before this one could open on the same
            // connection. The new lookup sees what the other node has committed since.
            pqxx::nontransaction look(db);
            auto owner = FirstId(ExecPrepared(look, "find_identity", p, s));
            if (owner && *owner == accountId) return ELinkResult::Linked;
            // With no owner the identity is still free, so the clash was over the account's place
            // for this provider.
            return owner ? ELinkResult::IdentityTaken : ELinkResult::ProviderTaken;
        }
        tx.commit();
        return ELinkResult::Linked;
    });
}

void PostgresStore::StoreToken(AccountId accountId, const TokenGrant& token) {
    WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        ExecPrepared(tx, "insert_token", token.hash, accountId, token.expiresAtMs);
        // WithConnection passes on what its body returns; this value is not read.
        return 0;
    });
}

std::optional<TokenRecord> PostgresStore::FindToken(const std::string& hash) {
    return WithConnection([&](pqxx::connection& db) -> std::optional<TokenRecord> {
        pqxx::nontransaction tx(db);
        auto r = ExecPrepared(tx, "find_token", hash);
        if (r.empty()) return std::nullopt;
        return TokenRecord{r[0][0].as<std::int64_t>(), r[0][1].as<std::int64_t>()};
    });
}

void PostgresStore::PurgeExpiredTokens(std::int64_t nowMs) {
    WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        ExecPrepared(tx, "purge_tokens", nowMs);
        return 0;
    });
}

std::optional<PlayerProfile> PostgresStore::LoadProfile(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) -> std::optional<PlayerProfile> {
        pqxx::nontransaction tx(db);
        auto r = ExecPrepared(tx, "load_profile", accountId);
        if (r.empty()) return std::nullopt;
        return PlayerProfile{r[0][0].as<std::string>(), r[0][1].as<std::string>()};
    });
}

void PostgresStore::UpdateDisplayName(AccountId accountId, const std::string& displayName) {
    // An empty name leaves the stored one as it is, without a trip to the database.
    if (displayName.empty()) return;
    WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        ExecPrepared(tx, "update_name", accountId, displayName);
        return 0;
    });
}

// Returns the kept state, or null, and marks it as the most recently used. The state is const and
// shared, so a caller can go on reading it after another thread has replaced or evicted the entry.
std::shared_ptr<const PostgresStore::CachedPlayer> PostgresStore::Cached(AccountId accountId) {
    std::lock_guard lock(_cacheMutex);
    auto it = _cache.find(accountId);
    if (it == _cache.end()) return nullptr;
    // Splicing moves the list node itself, so the iterator stored in the map entry stays valid.
    _cacheOrder.splice(_cacheOrder.end(), _cacheOrder, it->second.order);
    return it->second.player;
}

void PostgresStore::Remember(AccountId accountId, std::shared_ptr<const CachedPlayer> player) {
    // A size of 0 turns the cache off. Returning here also keeps the eviction below from taking
    // the front of an empty list.
    if (_options.cachedPlayers == 0) return;
    std::lock_guard lock(_cacheMutex);
    auto it = _cache.find(accountId);
    if (it != _cache.end()) {
        it->second.player = std::move(player);
        _cacheOrder.splice(_cacheOrder.end(), _cacheOrder, it->second.order);
        return;
    }
    // The front of the list is the least recently used player. With room for 2 and the order 5, 9,
    // remembering 7 drops 5 and leaves 9, 7; had 5 been looked up just before, the order would be
    // 9, 5 and 9 would go.
    if (_cache.size() >= _options.cachedPlayers) {
        // The map entry goes first, because its key is read from the list node that the next line
        // destroys.
        _cache.erase(_cacheOrder.front());
        _cacheOrder.pop_front();
    }
    _cacheOrder.push_back(accountId);
    // The entry keeps an iterator to the node just pushed, so the push has to come before this
    // line. Map and list then hold the same accounts.
    _cache.emplace(accountId, CacheEntry{std::move(player), std::prev(_cacheOrder.end())});
}

void PostgresStore::Forget(AccountId accountId) {
    std::lock_guard lock(_cacheMutex);
    auto it = _cache.find(accountId);
    if (it == _cache.end()) return;
    // The list node is erased through the iterator held in the map entry, so this must happen
    // before the entry itself goes.
    _cacheOrder.erase(it->second.order);
    _cache.erase(it);
}

// Turns a diff into a statement name and its parameters. The account and event key are read from
// the job, so the caller sets both first. The version is the one the state was read at, not the
// next one. There are 22 fixed parameters, followed by the optional groups in a set order:
// removals (1), items (6), ledger (5), best (2). A write with removals and a new best therefore
// has 25.
void PostgresStore::DescribeWrite(WriteJob& out, std::int64_t version, const PlayerState& after,
                                  const PlayerDiff& diff, std::int64_t nowMs) {
    const AccountId accountId = out.account;
    const std::string_view eventKey = out.eventKey;
    const PlayerRecord& r = after.record;
    out.params = {std::to_string(accountId),
                  std::to_string(version),
                  std::to_string(r.gold),
                  std::to_string(r.diamond),
                  std::to_string(r.infinityticket),
                  std::to_string(r.stage),
                  std::to_string(r.mode),
                  std::to_string(r.infinitystage),
                  std::to_string(r.hp),
                  std::to_string(r.atk),
                  std::to_string(r.weapon),
                  std::to_string(r.armor),
                  std::to_string(r.atktime),
                  std::to_string(r.hptime),
                  std::to_string(r.initpayment),
                  std::to_string(r.bonusdiamond),
                  std::to_string(r.nextInvenId),
                  std::to_string(r.lastBattleEndMs),
                  std::to_string(r.runBonusPaid),
                  std::to_string(r.adDay),
                  std::to_string(r.adCount),
                  r.recentReplies};
    // Each bit stands for one group appended below. The bits choose the statement, so the order of
    // these blocks must match the order in which that statement numbers its parameters. With
    // removals and ledger set, the removals are parameter 23 and the event key is 24.
    unsigned parts = 0;
    if (!diff.removals.empty()) {
        parts |= kWriteRemovals;
        out.params.push_back(ArrayLiteral(diff.removals));
    }
    if (!diff.upserts.empty()) {
        parts |= kWriteItems;
        ItemArrays upserts;
        for (const OwnedItem& item : diff.upserts)
            upserts.Add(item);
        for (const std::string& array :
             {ArrayLiteral(upserts.invenIds), ArrayLiteral(upserts.itemKeys), ArrayLiteral(upserts.levels),
              ArrayLiteral(upserts.grades), ArrayLiteral(upserts.counts), ArrayLiteral(upserts.batched)})
            out.params.push_back(array);
    }
    if (!diff.ledger.empty()) {
        parts |= kWriteLedger;
        LedgerArrays ledger(diff.ledger);
        out.params.emplace_back(eventKey);
        out.params.push_back(ArrayLiteral(ledger.itemKeys));
        out.params.push_back(ArrayLiteral(ledger.deltas));
        out.params.push_back(ArrayLiteral(ledger.balances));
        out.params.push_back(std::to_string(nowMs));
    }
    if (diff.bestChanged) {
        parts |= kWriteBest;
        out.params.push_back(std::to_string(after.best.floor));
        out.params.push_back(std::to_string(after.best.reachedAtMs));
    }
    out.statement = WritePlayerName(parts);
    // Bare marks a write that touches the player row alone, with no items, ledger or best.
    out.bare = parts == 0;
    out.withProfile = diff.bestChanged;
}

namespace {

// Runs the body on a copy of `before` and checks what it made.
PlayerState Apply(const PlayerState& before, AccountId accountId,
                  const std::function<void(PlayerState&)>& body) {
    // The copy matters twice: the state passed in may be a cached one that other threads share,
    // and the caller still needs it unchanged to work out the diff.
    PlayerState after = before;
    body(after);
    if (after.accountId != accountId)
        throw ServiceError(EServiceError::Internal, "internal", "account changed");
    CheckPlayerState(after);
    return after;
}

} // namespace

// Loads or reuses a state, runs the body on a copy, and writes the difference on condition that
// the version still matches. The body may run several times for one call, so it must work from the
// state it is given and must not add up effects elsewhere.
PlayerTransactionResult PostgresStore::RunPlayerTransaction(AccountId accountId, std::string_view eventKey,
                                                            std::int64_t nowMs, bool readOnly,
                                                            const std::function<void(PlayerState&)>& body) {
    for (int attempt = 0; attempt < kMaxWriteAttempts; ++attempt) {
        // A write may start from the state this node last wrote: the versioned write then proves it
        // current. Anything not proven that way (an event that changed nothing or failed) is done again
        // from a fresh read. A read proves the kept state by its version first.
        std::shared_ptr<const CachedPlayer> cached;
        // Only the first attempt asks the cache; the ones after it read from the database.
        if (attempt == 0) cached = Cached(accountId);
        if (cached && readOnly) {
            const bool current = WithConnection(
                [&](pqxx::connection& db) {
                    pqxx::nontransaction tx(db);
                    auto r = ExecPrepared(tx, "player_version", accountId);
                    if (r.empty()) {
                        Forget(accountId);
                        throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
                    }
                    // Comparing one number spares loading the whole player when nothing has
                    // changed. When it differs, the kept state is dropped below and a full load
                    // follows.
                    return r[0][0].as<std::int64_t>() == cached->version;
                },
                eventKey, accountId);
            if (!current) cached.reset();
        }
        // True only for a write that starts from an unproven state. It decides whether a thrown
        // error or an empty diff can be taken at its word.
        const bool fromCache = cached && !readOnly;
        if (!cached) {
            LoadedPlayer loaded = WithConnection(
                [&](pqxx::connection& db) { return LoadPlayer(db, accountId); }, eventKey, accountId);
            cached =
                std::make_shared<const CachedPlayer>(CachedPlayer{std::move(loaded.state), loaded.version});
            Remember(accountId, cached);
        }
        if (readOnly) {
            // The body gets its own copy, and what it changes there is discarded. An error it
            // throws goes straight to the caller, since the state is proven by now.
            PlayerState state = cached->state;
            body(state);
            return PlayerTransactionResult{};
        }
        PlayerState after;
        PlayerDiff diff;
        try {
            after = Apply(cached->state, accountId, body);
            diff = DiffPlayerState(cached->state, after, eventKey, nowMs);
        } catch (...) {
            // From a fresh read the error is the true answer. From the cache it may come from an
            // outdated state, such as a balance that has since grown, so the entry is dropped and
            // the next attempt decides.
            if (!fromCache) throw;
            Forget(accountId);
            continue;
        }
        if (diff.Empty()) {
            // A fresh state that the body left alone needs no write, and the default result
            // reports no new best.
            if (!fromCache) return PlayerTransactionResult{};
            Forget(accountId);
            continue;
        }

        WriteJob job;
        job.account = accountId;
        job.eventKey = eventKey;
        DescribeWrite(job, cached->version, after, diff, nowMs);
        // The first try shares the node's next commit; a retry after losing to another node runs alone.
        if (attempt == 0) {
            Submit(job);
        } else {
            RunAlone(job);
        }
        switch (job.outcome) {
        case WriteJob::EOutcome::Failed:
            // After a failure the kept state is dropped, so the next call starts from what the
            // database really holds.
            Forget(accountId);
            std::rethrow_exception(job.error);
        case WriteJob::EOutcome::Missing:
            Forget(accountId);
            throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
        case WriteJob::EOutcome::Conflict: // changed meanwhile: read again
            Forget(accountId);
            continue;
        case WriteJob::EOutcome::Written:
            break;
        }
        // The stored version is counted up here instead of being read back, so it must match the
        // step of one that the write makes. A write made against version 7 is kept as 8, and the
        // next one then names 8.
        Remember(accountId, std::make_shared<const CachedPlayer>(CachedPlayer{after, cached->version + 1}));
        PlayerTransactionResult outcome;
        outcome.bestChanged = diff.bestChanged;
        outcome.best = after.best;
        // The write was asked for the profile only when the best changed, so it is taken from the
        // job only then.
        if (diff.bestChanged) outcome.profile = job.profile;
        return outcome;
    }
    // Still losing to other nodes: this node's events of the player wait behind this one anyway, so it
    // holds the row until it is done rather than giving up.
    return LockedPlayerTransaction(accountId, eventKey, nowMs, body);
}

// Does the same work as RunPlayerTransaction under a row lock, so it cannot lose to another writer
// and runs the body once. The price is that other writers of this player wait until the
// transaction ends.
PlayerTransactionResult
PostgresStore::LockedPlayerTransaction(AccountId accountId, std::string_view eventKey, std::int64_t nowMs,
                                       const std::function<void(PlayerState&)>& body) {
    Forget(accountId);
    return WithConnection(
        [&](pqxx::connection& db) {
            pqxx::work tx(db);
            // The lock comes before the load. In the other order another node could write in
            // between, and the version loaded would already be outdated.
            if (ExecPrepared(tx, "lock_player", accountId).empty()) {
                throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
            }
            LoadedPlayer loaded = LoadPlayer(tx, accountId);
            const PlayerState after = Apply(loaded.state, accountId, body);
            const PlayerDiff diff = DiffPlayerState(loaded.state, after, eventKey, nowMs);
            // Returning without a commit rolls the transaction back, which releases the lock.
            if (diff.Empty()) return PlayerTransactionResult{};
            WriteJob job;
            job.account = accountId;
            job.eventKey = eventKey;
            DescribeWrite(job, loaded.version, after, diff, nowMs);
            // With the row locked its version cannot move, so any other outcome is an internal
            // error rather than a reason to retry. The throw rolls the write back.
            if (ExecWrite(tx, job) != WriteJob::EOutcome::Written) {
                throw ServiceError(EServiceError::Internal, "internal", "a locked player row changed");
            }
            BeforeStatement("commit");
            tx.commit();
            // The state is remembered only after the commit. Kept earlier, it would survive a
            // failed commit and describe a player the database does not have.
            Remember(accountId,
                     std::make_shared<const CachedPlayer>(CachedPlayer{after, loaded.version + 1}));
            PlayerTransactionResult outcome;
            outcome.bestChanged = diff.bestChanged;
            outcome.best = after.best;
            if (diff.bestChanged) outcome.profile = job.profile;
            return outcome;
        },
        eventKey, accountId);
}

std::vector<ScoreRow> PostgresStore::LoadScores(std::int64_t afterSeq) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        std::vector<ScoreRow> rows;
        // Columns are read by position, so the statement's column order and this loop must change
        // together.
        for (const auto& row : ExecPrepared(tx, "load_scores", afterSeq)) {
            ScoreRow s;
            s.accountId = row[0].as<std::int64_t>();
            s.best.floor = row[1].as<std::int32_t>();
            s.best.reachedAtMs = row[2].as<std::int64_t>();
            s.changeSeq = row[3].as<std::int64_t>();
            s.profile = {row[4].as<std::string>(), row[5].as<std::string>()};
            rows.push_back(std::move(s));
        }
        return rows;
    });
}

// The account id in each entry comes from the argument, not from the row. No rows give an empty
// list, so the result does not tell an unknown account from one without entries.
std::vector<LedgerEntry> PostgresStore::LoadLedger(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        std::vector<LedgerEntry> entries;
        for (const auto& row : ExecPrepared(tx, "load_ledger", accountId)) {
            entries.push_back({accountId, row[0].as<std::string>(), row[1].as<std::int32_t>(),
                               row[2].as<std::int64_t>(), row[3].as<std::int64_t>(),
                               row[4].as<std::int64_t>()});
        }
        return entries;
    });
}

std::int64_t PostgresStore::CountAccounts() {
    return WithConnection([](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        // Reads the first row without checking for one, so the statement must return a row even
        // when there are no accounts.
        return ExecPrepared(tx, "count_accounts")[0][0].as<std::int64_t>();
    });
}

#if defined(FB_STORE_FAULTS)
// The hook is replaced under its own mutex, so it can be changed from another thread than those
// running statements.
void PostgresStore::SetFaultHook(StoreFaultHook hook) {
    std::lock_guard lock(_faultMutex);
    _faultHook = std::move(hook);
}
#endif

} // namespace GameServer
