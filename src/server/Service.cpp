// The service: sign-in, events through the rule registry, the leaderboard.
#include "server/Service.h"

#include "server/ServiceError.h"
#include "server/auth/DevIdentityProvider.h"
#include "server/auth/Token.h"
#include "server/rules/KeptReplies.h"
#include "tables/TableResources.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <openssl/rand.h>
#include <spdlog/spdlog.h>

namespace GameServer {

namespace {

// Signs players in, checks their tokens, runs their events as store transactions and answers
// leaderboard and health requests. The store holds the lasting state; the token cache, the
// sign-out count and the ranked board are copies in memory, refreshed by the requests themselves
// once an interval has run out. A sign-in stores a token's hash and hands the token itself to the
// client. An event goes from token to rule handler to a transaction under the player's lock, and a
// new best score then goes to the board. The constructor must finish checking, migrating and
// loading before the copies can be relied on.
constexpr std::size_t kTokenCacheLimit = 100000;
// With 5000 as the highest number seen, the next sync passes 4000 to LoadScores; below 1000 it
// passes 0. Rows read twice simply go through Set again.
constexpr std::int64_t kSyncOverlap = 1000; // change numbers re-read, for rows that commit out of order
constexpr std::int64_t kPurgeEveryMs = std::int64_t{3600} * 1000;
constexpr std::size_t kMaxDisplayName = 32; // bytes shown on the leaderboard

// Wall-clock time, the default for _clock: expiry and creation times are stored, so they must mean
// the same after a restart and on another node.
std::int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// For intervals inside this process only. It does not jump when the system clock is set, but its
// values mean nothing to another process and must not be stored.
std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool PrintableAscii(const std::string& text) {
    // Leaves out the space (32) and DEL (127). An empty text passes, so callers test for that
    // themselves.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 32 && c < 127; });
}

// An empty country is accepted. Because a device id cannot hold a line break, DeviceAuth can join
// it to the request id with one and no two pairs give the same text.
void CheckDeviceRequest(const DeviceAuthRequest& request) {
    if (request.deviceId.empty() || request.deviceId.size() > 128 || !PrintableAscii(request.deviceId)) {
        throw BadRequest("device_id must be 1 to 128 printable ASCII characters");
    }
    if (request.country.size() > 16 ||
        !std::all_of(request.country.begin(), request.country.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; })) {
        throw BadRequest("country must be up to 16 letters, digits, '-' or '_'");
    }
}

bool ValidRequestId(const std::string& id) {
    // Callers treat an empty id as "none sent" and test for it before they come here.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':';
    });
}

// The player's kept replies, oldest first: [{"id", "key", "attrs", "reply"}]. Unreadable text counts as
// none kept rather than failing the player's every event.
nlohmann::json ReadRecentReplies(const std::string& text) {
    if (text.empty()) return nlohmann::json::array();
    // With exceptions turned off, bad text parses to a discarded value, which is not an array.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_array() ? parsed : nlohmann::json::array();
}

// The name a game-services account shows on the leaderboard. The client sends the account's e-mail
// address; only its local part is kept, so addresses are never published.
std::string LeaderboardName(const std::string& displayName) {
    // Without an '@', find gives npos and the whole name is kept.
    std::string name = displayName.substr(0, displayName.find('@'));
    std::string clean;
    for (unsigned char c : name) {
        // Control characters are dropped; bytes from 128 up stay, since they are parts of UTF-8
        // characters.
        if (c >= 32 && c != 127) clean += static_cast<char>(c);
    }
    if (clean.size() > kMaxDisplayName) {
        // The limit is in bytes. Of eleven 3-byte characters (33 bytes), byte 32 is a continuation
        // byte, so cut steps back to 30, the start of the eleventh, and ten whole characters
        // remain.
        std::size_t cut = kMaxDisplayName;
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
            --cut; // keep UTF-8 whole
        clean.resize(cut);
    }
    return clean;
}

std::shared_ptr<const Varnel::TableSet> LoadTables(const std::string& folder) {
    auto tables = std::make_shared<Varnel::TableSet>();
    const std::filesystem::path root =
        folder.empty() ? Varnel::TableResources::DefaultRoot() : std::filesystem::path(folder);
    // The error_code overload reports a path that cannot be read as "not a directory" instead of
    // throwing, so it ends in the same ConfigError.
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        throw ConfigError("tables folder " + root.string() + " does not exist");
    }
    try {
        tables->Load(root);
    } catch (const std::exception& e) {
        throw ConfigError("tables in " + root.string() + ": " + e.what());
    }
    // CheckEconomy uses both tables without testing them again.
    if (!tables->ItemTable || !tables->EquipTable) {
        throw ConfigError("tables in " + root.string() + ": ItemTable and EquipTable are needed");
    }
    return tables;
}

// Every starting item must be equipment of the slot it is put in; the hero must be a unit.
void CheckEconomy(const EconomyConfig& economy, const Varnel::TableSet& tables) {
    auto hero = tables.ItemTable->Get(kHeroItemKey);
    if (!hero || hero->type != Varnel::EItemType::Unit)
        throw ConfigError("item table lacks the hero (key 11)");
    for (const StartingItem& item : economy.startItems) {
        const std::string which = "starting item " + std::to_string(item.itemKey);
        auto row = tables.ItemTable->Get(item.itemKey);
        if (!row || row->type != Varnel::EItemType::Item) throw ConfigError(which + " is not equipment");
        // Equipment rows are found by the item row's tablekey, not by the item key.
        auto equip = tables.EquipTable->Get(row->tablekey);
        if (!equip) throw ConfigError(which + " has no equipment row");
        // An item with slot None passes whatever its equipment type, since it just lies in the
        // inventory.
        if ((item.equip == EEquipSlot::Weapon && equip->type != Varnel::EEquipType::Weapon) ||
            (item.equip == EEquipSlot::Armor && equip->type != Varnel::EEquipType::Armor)) {
            throw ConfigError(which + " does not fit the slot it is equipped in");
        }
    }
}

std::mt19937_64& ThreadRandom() {
    // An engine per thread lets rules draw numbers without a lock. It is seeded once, on the
    // thread's first use; if RAND_bytes fails, the steady clock gives the seed instead of the
    // event failing.
    thread_local std::mt19937_64 random = [] {
        std::uint64_t seed = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed) != 1) {
            seed = static_cast<std::uint64_t>(SteadyMs());
        }
        return std::mt19937_64(seed);
    }();
    return random;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------------

Service::Service(ServerConfig config, std::unique_ptr<IStore> store, ServiceHooks hooks)
    : _config(std::move(config)), _store(std::move(store)), _clock(std::move(hooks.clock)),
      _identityProvider(std::move(hooks.identityProvider)), _tables(std::move(hooks.tables)) {
    // Set before the development provider and the token purge below, which both use it.
    if (!_clock) _clock = SystemNowMs;
    // With a fixed seed, events share this one engine so that a run can be repeated; Event locks
    // it while a rule runs.
    if (hooks.randomSeed) _seededRandom.emplace(*hooks.randomSeed);
    // Tables handed in by the hooks skip the checks in LoadTables, so they must already contain
    // ItemTable and EquipTable.
    if (!_tables) _tables = LoadTables(_config.tablesDir);
    // Checked before the store is touched: a bad economy stops the start with no migration done.
    CheckEconomy(_config.economy, *_tables);
    _economy = std::make_unique<const Economy>(_config.economy, *_tables);
    // A provider from the hooks takes precedence over the development one.
    if (!_identityProvider && _config.devIdentityProvider) {
        // Behind a proxy every connection comes from this machine, so "this machine only" would let
        // everyone in; the clients it serves must then be named.
        if (_config.http.trustForwardedFor && !_config.devIdentityRemote &&
            _config.devIdentityAllow.empty()) {
            throw ConfigError(
                "auth.dev_identity_provider with http.trust_forwarded_for needs auth.dev_identity_allow, "
                "the client addresses it serves");
        }
        auto dev = std::make_unique<DevIdentityProvider>(_clock, _config.devCodeLifetimeSeconds * 1000);
        // A borrowed pointer: _identityProvider owns the object, so this is valid only while that
        // member keeps it.
        _devIdentity = dev.get();
        _identityProvider = std::move(dev);
    }
    RegisterBuiltinRules(_rules);

    // The schema must be in place before the reads and the purge that follow.
    _store->Migrate();
    auto rows = _store->LoadScores(0);
    // The highest change number is where the next sync starts. It is searched for, so the rows may
    // come in any order.
    for (const ScoreRow& row : rows)
        _syncSeq = std::max(_syncSeq, row.changeSeq);
    _leaderboard.Replace(rows);
    _lastSyncMs = SteadyMs();
    _store->PurgeExpiredTokens(_clock());
    _lastPurgeMs = SteadyMs();
    // The token cache is still empty here, so earlier sign-outs need no handling; only a later
    // change of this count matters.
    _signOuts = _store->SignOutCount();
    _signOutsCheckedMs = _clock();
    spdlog::info("event=service_ready store={} schema={} ranked_players={}", _store->Kind(),
                 _store->SchemaVersion(), _leaderboard.Size());
}

Service::~Service() = default;

// ---------------------------------------------------------------------------------------------------
// Sign-in
// ---------------------------------------------------------------------------------------------------

TokenGrant Service::NewGrant(std::string& token) const {
    // The token leaves through the parameter while the grant carries just its hash. The lifetime
    // is in seconds and the expiry in milliseconds: the default of 7 days, 604800 s, adds
    // 604800000.
    token = NewToken();
    return TokenGrant{Sha256Hex(token), _clock() + _config.tokenLifetimeSeconds * 1000};
}

NewAccount Service::NewAccountSeed(const std::string& displayName, const std::string& country) const {
    const EconomyConfig& e = _config.economy;
    NewAccount seed;
    seed.displayName = displayName;
    seed.country = country;
    seed.createdAtMs = _clock();
    PlayerState& state = seed.state;
    PlayerRecord& r = state.record;
    r.gold = e.startGold;
    r.diamond = e.startDiamond;
    r.infinityticket = e.startTickets;
    r.mode = e.startMode;
    r.stage = e.startStage;
    r.infinitystage = e.startInfinityStage;
    // The hero goes in before the configured items, which keeps the inventory order that
    // startItems describes.
    state.AddItem(OwnedItem{0, kHeroItemKey, 0, 0, 1, 0});
    for (const StartingItem& item : e.startItems) {
        // OwnedItem takes the level before the grade, the reverse of StartingItem's order;
        // swapping them would still compile.
        const OwnedItem& added = state.AddItem(OwnedItem{0, item.itemKey, item.level, item.grade, 1, 0});
        // The slot records the inventory id, not the item key, because the default items include
        // key 21 three times. If two items name the same slot, the later one is worn and both are
        // kept.
        if (item.equip == EEquipSlot::Weapon) r.weapon = added.invenId;
        if (item.equip == EEquipSlot::Armor) r.armor = added.invenId;
    }
    return seed;
}

AuthReply Service::Reply(AccountId accountId, std::string token, bool created) const {
    AuthReply reply;
    reply.accountId = accountId;
    reply.token = std::move(token);
    reply.newPlayer = created;
    reply.script = nlohmann::json{{"version", _config.clientVersion}};
    return reply;
}

AuthReply Service::DeviceAuth(const DeviceAuthRequest& request, const std::string& requestId) {
    CheckDeviceRequest(request);
    // Token upkeep rides on device sign-ins; there is no timer for it here.
    MaybePurgeTokens();
    std::string token;
    TokenGrant grant = NewGrant(token);
    if (!requestId.empty()) {
        if (!ValidRequestId(requestId)) throw BadRequest("request_id must be 1 to 64 of A-Z a-z 0-9 - _ . :");
        // Made from the guest's credential and the client's id of the sign-in: only that device can have
        // it, and its retry gets the same one instead of another that nobody receives.
        token = DerivedToken("device sign-in", request.deviceId + '\n' + requestId);
        // The hash must be taken again from the derived token, or the store would know a token the
        // client never gets. The expiry from NewGrant stays. mayExist tells the store that an
        // earlier try may have left the same hash.
        grant.hash = Sha256Hex(token);
        grant.mayExist = true;
    }
    // Device ids are the guest's only credential: they are kept hashed, like tokens.
    const SignInResult result =
        _store->SignInDevice(Sha256Hex(request.deviceId), NewAccountSeed({}, request.country), grant);
    // Runs after the store has taken the grant, and so relies on RefuseSuspended to revoke that
    // token as well. A new account cannot be suspended yet.
    if (!result.created) RefuseSuspended(result.accountId);
    if (!result.created && _leaderboard.IsRanked(result.accountId)) {
        // The country may have changed, and a ranked player shows it on the board.
        if (auto profile = _store->LoadProfile(result.accountId))
            _leaderboard.SetProfile(result.accountId, *profile);
    }
    // A new account holds just this one token, so there is nothing to trim.
    if (!result.created) CapTokens(result.accountId, grant);
    spdlog::debug("event=device_auth account={} new_player={}", result.accountId, result.created);
    return Reply(result.accountId, std::move(token), result.created);
}

AuthReply Service::GameServicesConnect(const GameServicesRequest& request) {
    if (!_identityProvider) {
        throw ServiceError(EServiceError::Forbidden, "gameservices_off",
                           "game-services sign-in is not enabled here");
    }
    if (request.code.empty() || request.code.size() > 2048 || !PrintableAscii(request.code)) {
        throw BadRequest("code must be 1 to 2048 printable ASCII characters");
    }
    if (request.displayName.size() > 254) throw BadRequest("display_name is longer than 254 bytes");
    if (request.redirectUri.size() > 2048) throw BadRequest("redirect_uri is longer than 2048 bytes");

    // The current player comes only from a valid token, checked before the code is spent: a bad token
    // fails the request instead of quietly signing in someone else.
    std::optional<AccountId> current;
    if (!request.bearerToken.empty()) current = Authenticate(request.bearerToken);

    const std::optional<Identity> identity = _identityProvider->Exchange(request.code, request.redirectUri);
    if (!identity)
        throw ServiceError(EServiceError::Unauthorized, "bad_code", "the authorization code was refused");
    AuthReply reply;
    try {
        // Whatever goes wrong after the exchange, the code is settled as unanswered and the same
        // exception goes on to the caller.
        reply = SignInIdentity(request, *identity, current);
    } catch (...) {
        _identityProvider->Settle(request.code, false); // the client is told to retry: the code is theirs
        throw;
    }
    // With holdCode the code stays unsettled, and the caller must finish it through SettleCode
    // once it knows whether the answer got out.
    if (!request.holdCode) _identityProvider->Settle(request.code, true);
    return reply;
}

void Service::SettleCode(const std::string& code, bool answered) {
    if (_identityProvider) _identityProvider->Settle(code, answered);
}

AuthReply Service::SignInIdentity(const GameServicesRequest& request, const Identity& found,
                                  std::optional<AccountId> current) {
    const Identity* identity = &found;
    // Either source may be an e-mail address; LeaderboardName cuts both at the '@'.
    const std::string name =
        LeaderboardName(request.displayName.empty() ? identity->email : request.displayName);

    std::string token;
    const TokenGrant grant = NewGrant(token);
    // The second pass is for an identity that another request links between FindIdentity and
    // LinkIdentity. Both passes use the same grant, as the first stored nothing when it got that
    // far.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (auto owner = _store->FindIdentity(identity->provider, identity->subject)) {
            AccountId target = *owner;
            // Say the token is player 5's and the identity belongs to player 8. errorOnSwitch
            // refuses; otherwise switchIfPossible signs in 8, and without it 5 gets a new token
            // while the identity stays with 8.
            if (current && *current != *owner) {
                if (request.errorOnSwitch) {
                    throw ServiceError(EServiceError::Conflict, "identity_in_use",
                                       "this game-services account belongs to another player");
                }
                if (!request.switchIfPossible) target = *current;
            }
            // Asked before the token is stored, so a suspended player is given none.
            RefuseSuspended(target);
            _store->StoreToken(target, grant);
            CapTokens(target, grant);
            spdlog::debug("event=gameservices_auth account={} switched={}", target,
                          current && target != *current);
            return Reply(target, std::move(token), false);
        }
        // Without a current player, or with doNotLink, an unknown identity gets an account of its
        // own below.
        if (current && !request.doNotLink) {
            switch (_store->LinkIdentity(identity->provider, identity->subject, *current)) {
            case ELinkResult::Linked:
                RefuseSuspended(*current);
                _store->UpdateDisplayName(*current, name);
                // The profile is read back from the store, so the board shows the name as it was
                // stored.
                if (auto profile = _store->LoadProfile(*current)) _leaderboard.SetProfile(*current, *profile);
                _store->StoreToken(*current, grant);
                CapTokens(*current, grant);
                spdlog::debug("event=gameservices_link account={}", *current);
                return Reply(*current, std::move(token), false);
            case ELinkResult::IdentityTaken:
                // Continues the for loop, not the switch.
                continue; // linked elsewhere a moment ago: decide again as for a known identity
            case ELinkResult::ProviderTaken:
                throw ServiceError(EServiceError::Conflict, "already_linked",
                                   "this player is linked to another game-services account");
            case ELinkResult::AccountNotFound:
                throw ServiceError(EServiceError::Unauthorized, "bad_token",
                                   "the token's player no longer exists");
            }
        }
        const SignInResult result = _store->CreateIdentityAccount(identity->provider, identity->subject,
                                                                  NewAccountSeed(name, {}), grant);
        // created is false when the identity already had an account by the time the store looked,
        // so older tokens may exist.
        if (!result.created) CapTokens(result.accountId, grant);
        spdlog::debug("event=gameservices_auth account={} new_player={}", result.accountId, result.created);
        return Reply(result.accountId, std::move(token), result.created);
    }
    // Reached only when both passes ended in IdentityTaken.
    throw ServiceError(EServiceError::Unavailable, "store_busy", "the identity kept changing hands");
}

// Call it after the grant is stored, so that the new token counts: with a limit of 10, an eleventh
// sign-in revokes the oldest. The hash tells the store which token is the new one.
void Service::CapTokens(AccountId accountId, const TokenGrant& grant) {
    if (_config.maxLiveTokens == 0) return;
    // Revoked tokens still cached here are asked about again within kTokenRecheckMs.
    if (const std::int64_t revoked = _store->TrimTokens(accountId, grant.hash, _config.maxLiveTokens);
        revoked > 0)
        spdlog::debug("event=tokens_capped account={} revoked={}", accountId, revoked);
}

// Answers from memory alone. No value means "not known here", not "refused": the caller must then
// go through Authenticate, which asks the store and gives the reason.
std::optional<AccountId> Service::AuthenticateCached(const std::string& token) {
    if (!IsWellFormedToken(token)) return std::nullopt;
    const std::string hash = Sha256Hex(token);
    const std::int64_t now = _clock();
    const std::int64_t checked = _signOutsCheckedMs.load();
    // now < checked catches a clock that was set back, which would otherwise make an old check
    // look fresh for a long time.
    if (now - checked >= kSignOutCheckMs || now < checked) return std::nullopt; // the store must be asked
    std::shared_lock lock(_tokenMutex);
    auto it = _tokenCache.find(hash);
    if (it == _tokenCache.end() || now - it->second.checkedAtMs >= kTokenRecheckMs ||
        it->second.record.expiresAtMs <= now) {
        return std::nullopt;
    }
    return it->second.record.accountId;
}

AccountId Service::Authenticate(const std::string& token) {
    if (token.empty())
        throw ServiceError(EServiceError::Unauthorized, "missing_token", "a bearer token is needed");
    if (!IsWellFormedToken(token))
        throw ServiceError(EServiceError::Unauthorized, "bad_token", "unknown token");
    // Must come before the cache lookup: if someone has signed out, it empties the cache that
    // would still accept their token.
    MaybeCheckSignOuts();
    const std::string hash = Sha256Hex(token);
    const std::int64_t now = _clock();
    std::optional<TokenRecord> record;
    {
        std::shared_lock lock(_tokenMutex);
        auto it = _tokenCache.find(hash);
        if (it != _tokenCache.end() && now - it->second.checkedAtMs < kTokenRecheckMs) {
            // Copied, because the entry may be erased as soon as the lock is released.
            record = it->second.record;
        }
    }
    if (!record) {
        // No lock is held during the store call, so a slow store does not block requests whose
        // tokens are cached.
        record = _store->FindToken(hash);
        if (!record) {
            std::unique_lock lock(_tokenMutex);
            _tokenCache.erase(hash);
            throw ServiceError(EServiceError::Unauthorized, "bad_token", "unknown token");
        }
        // Suspension is looked up only when the store is asked, so a cached token is accepted
        // until its recheck is due or the cache is cleared.
        RefuseSuspended(record->accountId);
        if (record->expiresAtMs > now) {
            std::unique_lock lock(_tokenMutex);
            // A full cache is dropped whole; the cost is one store lookup for each token still in
            // use.
            if (_tokenCache.size() >= kTokenCacheLimit) _tokenCache.clear();
            _tokenCache.insert_or_assign(hash, CachedToken{*record, now});
        }
    }
    // Covers cached and freshly read records alike. A token whose expiry equals now has already
    // expired.
    if (record->expiresAtMs <= now) {
        std::unique_lock lock(_tokenMutex);
        _tokenCache.erase(hash);
        throw ServiceError(EServiceError::Unauthorized, "token_expired",
                           "the token has expired; sign in again");
    }
    return record->accountId;
}

void Service::MaybeCheckSignOuts() {
    const std::int64_t now = _clock();
    const std::int64_t checked = _signOutsCheckedMs.load();
    if (now - checked < kSignOutCheckMs && now >= checked) return;
    std::unique_lock lock(_signOutMutex, std::try_to_lock);
    if (!lock.owns_lock()) return; // another request is asking; this one goes by what is known
    try {
        const std::int64_t count = _store->SignOutCount();
        // The count does not say who signed out, so any difference clears the whole cache.
        // _signOuts is read and written under _signOutMutex once the service runs.
        if (count != _signOuts) {
            _signOuts = count;
            std::unique_lock tokens(_tokenMutex);
            _tokenCache.clear();
        }
        // Set last: AuthenticateCached trusts the cache again as soon as this is recent, so the
        // clearing must be done. After an exception it keeps its old value and the next request
        // asks again.
        _signOutsCheckedMs = now;
    } catch (const std::exception& e) {
        // The request goes on to the store anyway, which then fails or answers; asked again next time.
        spdlog::warn("event=sign_out_check_failed reason=\"{}\"", e.what());
    }
}

void Service::RefuseSuspended(AccountId accountId) {
    if (!_store->IsSuspended(accountId)) return;
    // A token stored by the sign-in that found the account is of no use to anyone: drop it too.
    _store->RevokeTokens(accountId);
    spdlog::info("event=suspended_refused account={}", accountId);
    throw ServiceError(EServiceError::Forbidden, "account_suspended", "this account is suspended");
}

void Service::MaybePurgeTokens() {
    std::int64_t last = _lastPurgeMs.load();
    const std::int64_t now = SteadyMs();
    // Of several requests that find the purge due, the exchange lets one through. It claims the
    // hour before purging, so a purge that throws is not tried again until the next hour.
    if (now - last < kPurgeEveryMs || !_lastPurgeMs.compare_exchange_strong(last, now)) return;
    _store->PurgeExpiredTokens(_clock());
}

// ---------------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------------

std::mutex& Service::PlayerLock(AccountId accountId) {
    // A fixed set of locks shared by all accounts: with 64 of them, players 3 and 67 would take
    // the same one. Do not hold two at once, as they may be the same mutex. The unsigned cast
    // keeps the index from being negative.
    return _playerLocks[static_cast<std::uint64_t>(accountId) % _playerLocks.size()];
}

nlohmann::json Service::Event(const std::string& token, const EventRequest& request,
                              const std::string& requestId) {
    const AccountId accountId = Authenticate(token);
    const RuleHandler* handler = _rules.Find(request.key);
    if (!handler) {
        // The key is repeated in the message only up to 64 bytes, so an oversized one does not
        // swell the answer.
        throw ServiceError(EServiceError::BadRequest, "unknown_event",
                           "unknown event key" +
                               (request.key.size() <= 64 ? " \"" + request.key + "\"" : ""));
    }
    if (request.attrs.size() > _config.http.maxAttributes) throw BadRequest("too many attributes");
    ValidateAttributes(*handler, request.attrs);
    if (!requestId.empty() && !ValidRequestId(requestId)) {
        throw BadRequest("request_id must be 1 to 64 of A-Z a-z 0-9 - _ . :");
    }
    // Done before the player's lock is taken, so rules see a recent board and a sync does not hold
    // up the player's turn.
    MaybeSyncLeaderboard();

    // A reply kept with the change it answers: a retry after a lost answer (or an outcome the store could
    // not confirm) finds it and changes nothing. Reads need none, they change nothing anyway.
    const bool remember = !handler->readOnly && !requestId.empty();
    const nlohmann::json attrs(request.attrs);
    nlohmann::json reply;
    PlayerTransactionResult result;
    {
        // One event at a time for a player on this node; changes made on other nodes are met by
        // running the function below again.
        std::lock_guard turn(PlayerLock(accountId));
        // Read after the wait for the lock, so it is the time the turn began. Repeated runs of the
        // function share it.
        const std::int64_t now = _clock();
        result = _store->RunPlayerTransaction(
            accountId, handler->key, now, handler->readOnly, [&](PlayerState& state) {
                // May run again when another node changed the player meanwhile, so it starts afresh.
                // Only a retry needs the kept replies read; the rest just add theirs to the text.
                if (remember && MayKeepReplyFor(state.record.recentReplies, requestId)) {
                    const nlohmann::json recent = ReadRecentReplies(state.record.recentReplies);
                    for (const nlohmann::json& kept : recent) {
                        // The is_object test comes first because value() throws on anything else.
                        if (!kept.is_object() || kept.value("id", std::string()) != requestId) continue;
                        // An id stands for one exact event. Returning the kept reply for a
                        // different key or different attributes would tell the client that
                        // something happened which did not.
                        if (kept.value("key", std::string()) != handler->key ||
                            kept.value("attrs", nlohmann::json()) != attrs) {
                            throw ServiceError(EServiceError::Conflict, "request_id_reused",
                                               "this request id was sent with another event");
                        }
                        reply = kept.value("reply", nlohmann::json::object());
                        // Returns before the rule runs, so the player's state is left as it was.
                        return;
                    }
                }
                std::unique_lock<std::mutex> seeded;
                // Declared outside the if so that the lock lasts until the function ends and
                // covers the rule's draws.
                if (_seededRandom) seeded = std::unique_lock(_seededRandomMutex);
                RuleContext ctx{handler->key, request.attrs, state,
                                _config,      *_tables,      *_economy,
                                _leaderboard, now,           _seededRandom ? *_seededRandom : ThreadRandom()};
                handler->run(ctx);
                reply = std::move(ctx.reply);
                if (remember) {
                    const nlohmann::json added{
                        {"id", requestId}, {"key", handler->key}, {"attrs", attrs}, {"reply", reply}};
                    // The reply becomes part of the player's state, so it is committed with the
                    // change or not at all. kRecentReplies limits how many are kept.
                    state.record.recentReplies = AppendKeptReply(
                        state.record.recentReplies,
                        added.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kRecentReplies);
                }
            });
    }
    // Runs once the transaction has returned, so a failed one leaves the board alone, and this
    // node shows the new score without waiting for a sync.
    if (result.bestChanged) _leaderboard.Set(accountId, result.best, result.profile);
    return reply;
}

// ---------------------------------------------------------------------------------------------------
// Leaderboard
// ---------------------------------------------------------------------------------------------------

// Runs on every store: besides other nodes, operators change scores in the store from outside.
void Service::MaybeSyncLeaderboard() {
    const std::int64_t now = SteadyMs();
    if (now - _lastSyncMs.load() < _config.store.leaderboardSyncMs) return;
    std::unique_lock lock(_syncMutex, std::try_to_lock);
    // The time is tested again under the lock, because another request may have finished a sync
    // since the first test. A request that does not get the lock goes on with the board as it is.
    if (!lock.owns_lock() || now - _lastSyncMs.load() < _config.store.leaderboardSyncMs) return;
    // Other nodes' changes: every row whose change number is new, re-reading a margin below the last
    // one seen because numbers are drawn before commit and may appear out of order.
    for (const ScoreRow& row : _store->LoadScores(std::max<std::int64_t>(0, _syncSeq - kSyncOverlap))) {
        _leaderboard.Set(row.accountId, row.best, row.profile);
        _syncSeq = std::max(_syncSeq, row.changeSeq);
    }
    // The interval counts from the start of the sync. If LoadScores throws, this is not reached
    // and the next request tries again.
    _lastSyncMs = now;
}

namespace {

void CheckLeaderboardRequest(std::string_view code, std::int64_t count) {
    if (code != kHighScoreBoard)
        throw ServiceError(EServiceError::NotFound, "unknown_leaderboard", "no such leaderboard");
    if (count < 1 || count > Service::kMaxLeaderboardCount) {
        throw BadRequest("count must be from 1 to " + std::to_string(Service::kMaxLeaderboardCount));
    }
}

} // namespace

std::vector<LeaderboardEntry> Service::LeaderboardData(const std::string& token, std::string_view code,
                                                       std::int64_t count) {
    // Any valid token will do; the account it belongs to is not used.
    Authenticate(token);
    CheckLeaderboardRequest(code, count);
    MaybeSyncLeaderboard();
    return _leaderboard.Top(static_cast<std::size_t>(count));
}

std::optional<std::vector<LeaderboardEntry>>
Service::LeaderboardDataFromMemory(const std::string& token, std::string_view code, std::int64_t count) {
    // Gives no value when the token or the board would need the store; LeaderboardData is then the
    // way to an answer. A bad code or count still throws here, as judging it takes no store.
    if (!AuthenticateCached(token) || SteadyMs() - _lastSyncMs.load() >= _config.store.leaderboardSyncMs) {
        return std::nullopt;
    }
    CheckLeaderboardRequest(code, count);
    return _leaderboard.Top(static_cast<std::size_t>(count));
}

HealthReport Service::Health() {
    HealthReport report;
    report.store = _store->Kind();
    report.leaderboardSize = _leaderboard.Size();
    try {
        _store->Ping();
        report.schemaVersion = _store->SchemaVersion();
    } catch (const std::exception& e) {
        report.problem = "store unreachable";
        spdlog::warn("event=health_failed reason=\"{}\"", e.what());
        // Returns before ok is set and without trying a write, which has little to tell once the
        // store cannot be reached.
        return report;
    }
    // A store may answer reads while every write fails (a full disk): a write tells. One a second is
    // enough however often the health is asked.
    if (const std::int64_t now = SteadyMs();
        _lastWriteProbeMs == 0 || now - _lastWriteProbeMs >= kWriteProbeMs) {
        // Noted before the probe, so a failing one is not repeated until the interval is over.
        // Zero means no probe has been made yet.
        _lastWriteProbeMs = now;
        try {
            _store->ProbeWrite(_clock());
            _writesOk = true;
        } catch (const std::exception& e) {
            _writesOk = false;
            spdlog::warn("event=health_write_failed reason=\"{}\"", e.what());
        }
    }
    // Between probes this repeats the last result, so a recovered store is reported as failing
    // until the next probe succeeds.
    report.ok = _writesOk;
    if (!_writesOk) report.problem = "store refuses writes";
    return report;
}

} // namespace GameServer
