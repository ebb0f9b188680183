// Every IStore call forwarded and timed; the histograms are looked up once, here. A call with a default
// in IStore must be forwarded too, or the wrapped store's own answer is lost.
#include "server/metrics/TimedStore.h"

#include <chrono>
#include <type_traits>

namespace GameServer::Metrics {

namespace {

// Wraps another store and passes each call on with its arguments unchanged, recording how long the
// timed ones take. The histogram references are fetched from the registry during construction, so
// a call afterwards costs two clock reads and one Observe rather than a look-up. Timed does the
// measuring for calls that return a value and for those that return nothing, and lets exceptions
// through. Related calls share one operation label, so a histogram may mix several methods. The
// wrapper owns the inner store but only refers to the registry, which must outlive it.
class TimedStore final : public IStore {
public:
    TimedStore(std::unique_ptr<IStore> inner, Registry& registry)
        : _inner(std::move(inner)), _registry(registry) {}

    // This and SharedAcrossNodes are forwarded untimed and leave no samples.
    std::string Kind() const override { return _inner->Kind(); }
    bool SharedAcrossNodes() const override { return _inner->SharedAcrossNodes(); }
    void Migrate() override {
        // Capturing by reference is sound in these lambdas because Timed runs them before it
        // returns and does not keep them.
        Timed(_migrate, [&] { _inner->Migrate(); });
    }
    int SchemaVersion() override {
        return Timed(_read, [&] { return _inner->SchemaVersion(); });
    }
    void Ping() override {
        Timed(_ping, [&] { _inner->Ping(); });
    }
    void ProbeWrite(std::int64_t nowMs) override {
        // Shares the "ping" series with Ping, so that histogram mixes the write probe with the
        // plain one.
        Timed(_ping, [&] { _inner->ProbeWrite(nowMs); });
    }
    std::int64_t SignOutCount() override {
        return Timed(_read, [&] { return _inner->SignOutCount(); });
    }

    SignInResult SignInDevice(const std::string& deviceHash, const NewAccount& seed,
                              const TokenGrant& token) override {
        return Timed(_signIn, [&] { return _inner->SignInDevice(deviceHash, seed, token); });
    }
    std::optional<AccountId> FindIdentity(std::string_view provider, std::string_view subject) override {
        return Timed(_identity, [&] { return _inner->FindIdentity(provider, subject); });
    }
    SignInResult CreateIdentityAccount(std::string_view provider, std::string_view subject,
                                       const NewAccount& seed, const TokenGrant& token) override {
        return Timed(_identity,
                     [&] { return _inner->CreateIdentityAccount(provider, subject, seed, token); });
    }
    ELinkResult LinkIdentity(std::string_view provider, std::string_view subject,
                             AccountId accountId) override {
        return Timed(_identity, [&] { return _inner->LinkIdentity(provider, subject, accountId); });
    }
    void StoreToken(AccountId accountId, const TokenGrant& token) override {
        Timed(_token, [&] { _inner->StoreToken(accountId, token); });
    }
    std::optional<TokenRecord> FindToken(const std::string& hash) override {
        // Kept apart from "read", so token look-ups can be told from profile, ledger and schema
        // reads.
        return Timed(_findToken, [&] { return _inner->FindToken(hash); });
    }
    void PurgeExpiredTokens(std::int64_t nowMs) override {
        // Counted as a token write together with StoreToken and TrimTokens, so a long purge shows
        // up in the upper buckets of that series.
        Timed(_token, [&] { _inner->PurgeExpiredTokens(nowMs); });
    }
    std::optional<PlayerProfile> LoadProfile(AccountId accountId) override {
        return Timed(_read, [&] { return _inner->LoadProfile(accountId); });
    }
    void UpdateDisplayName(AccountId accountId, const std::string& displayName) override {
        // Filed under "identity" with the find, create and link calls, although it writes a
        // profile field.
        Timed(_identity, [&] { _inner->UpdateDisplayName(accountId, displayName); });
    }
    PlayerTransactionResult RunPlayerTransaction(AccountId accountId, std::string_view eventKey,
                                                 std::int64_t nowMs, bool readOnly,
                                                 const std::function<void(PlayerState&)>& body) override {
        // The flag selects the series as well as being passed on, so read-only transactions do not
        // dilute the write latencies. The sample spans the whole inner call, including any time it
        // spends running body.
        return Timed(readOnly ? _playerRead : _playerWrite, [&] {
            return _inner->RunPlayerTransaction(accountId, eventKey, nowMs, readOnly, body);
        });
    }
    std::vector<ScoreRow> LoadScores(std::int64_t afterSeq) override {
        return Timed(_scores, [&] { return _inner->LoadScores(afterSeq); });
    }
    std::vector<LedgerEntry> LoadLedger(AccountId accountId) override {
        return Timed(_read, [&] { return _inner->LoadLedger(accountId); });
    }
    std::int64_t CountAccounts() override {
        return Timed(_count, [&] { return _inner->CountAccounts(); });
    }

    std::int64_t CountTokens(std::int64_t nowMs) override {
        return Timed(_count, [&] { return _inner->CountTokens(nowMs); });
    }
    std::vector<AccountId> ListAccounts(AccountId afterId, std::size_t limit) override {
        return Timed(_operator, [&] { return _inner->ListAccounts(afterId, limit); });
    }
    bool IsSuspended(AccountId accountId) override {
        return Timed(_suspended, [&] { return _inner->IsSuspended(accountId); });
    }
    bool SetSuspended(AccountId accountId, bool suspended, const std::string& reason,
                      std::int64_t atMs) override {
        return Timed(_operator, [&] { return _inner->SetSuspended(accountId, suspended, reason, atMs); });
    }
    std::int64_t RevokeTokens(AccountId accountId) override {
        // Counted as "operator", unlike TrimTokens, which also returns a token count but goes to
        // "token_write".
        return Timed(_operator, [&] { return _inner->RevokeTokens(accountId); });
    }
    std::int64_t TrimTokens(AccountId accountId, const std::string& newestHash, std::size_t keep) override {
        return Timed(_token, [&] { return _inner->TrimTokens(accountId, newestHash, keep); });
    }
    bool RemoveScore(AccountId accountId) override {
        return Timed(_operator, [&] { return _inner->RemoveScore(accountId); });
    }

private:
    // Each call names the same family and differs only in the label, so the help text and the
    // default latency bounds are the same for all. A second TimedStore on the same registry gets
    // the same histograms, and the samples of both add up.
    Histogram& Series(const char* operation) {
        return _registry.GetHistogram("floorbreaker_store_duration_seconds",
                                      "Time of store calls, by operation, failures included.",
                                      {{"operation", operation}});
    }

    // Failures are timed too: a store that fails slowly is what an operator looks for.
    template <typename Fn> std::invoke_result_t<Fn> Timed(Histogram& histogram, Fn&& fn) {
        // The steady clock is used because a wall clock set back during a call would give a
        // negative duration.
        const auto start = std::chrono::steady_clock::now();
        // Observing in a destructor covers both a normal return and an exception leaving fn. It
        // also allows the plain return below, with no need to store a result that may be void.
        struct Stop {
            Histogram& h;
            std::chrono::steady_clock::time_point start;
            ~Stop() {
                // The duration is converted to fractional seconds, the unit of the bounds: 2.5 ms
                // is observed as 0.0025.
                h.Observe(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        } stop{histogram, start};
        // The result is constructed before stop is destroyed, so the time includes producing it.
        return fn();
    }

    std::unique_ptr<IStore> _inner;
    // Must stay declared above the histograms: members are initialised in declaration order, and
    // Series reads this reference.
    Registry& _registry;
    // These initialisers create the series at construction, so a scrape can list each operation
    // with a count of 0 before its first call. A new operation needs its own member here.
    Histogram& _migrate = Series("migrate");
    Histogram& _ping = Series("ping");
    Histogram& _signIn = Series("sign_in_device");
    Histogram& _identity = Series("identity");
    Histogram& _token = Series("token_write");
    Histogram& _findToken = Series("find_token");
    Histogram& _read = Series("read");
    Histogram& _playerRead = Series("player_read");
    Histogram& _playerWrite = Series("player_write");
    Histogram& _scores = Series("load_scores");
    Histogram& _count = Series("count");
    Histogram& _suspended = Series("is_suspended");
    Histogram& _operator = Series("operator");
};

} // namespace

// Takes over the inner store, which from then on is reached only through the wrapper and destroyed
// with it.
std::unique_ptr<IStore> TimeStore(std::unique_ptr<IStore> inner, Registry& registry) {
    return std::make_unique<TimedStore>(std::move(inner), registry);
}

} // namespace GameServer::Metrics
