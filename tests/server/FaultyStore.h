// A store that passes every call to a real one, with a hook run before each call (it may throw or
// block, as a failing or hung database would) and one run after a player transaction has committed
// (it may throw, as a connection lost while the commit's answer was on its way).
#pragma once

#include "server/store/IStore.h"

#include <functional>
#include <memory>
#include <string_view>

namespace GameServer::Test {

// The hooks sit behind shared pointers, so a test keeps its own copies and can fill or replace a
// hook after the store has been handed to a service. Methods that go through Call run the before
// hook first, and RunPlayerTransaction also runs the after-commit hook. Kind, SharedAcrossNodes,
// Migrate, PurgeExpiredTokens, UpdateDisplayName, LoadScores, LoadLedger and CountAccounts go
// straight to the inner store, so a hook neither sees nor delays them.
class FaultyStore final : public IStore {
public:
    using Hook = std::function<void(std::string_view method)>;

    // Both hook pointers must be non-null, because they are dereferenced without a check. The
    // function inside may be empty, which means no hook.
    FaultyStore(std::unique_ptr<IStore> inner, std::shared_ptr<Hook> before,
                std::shared_ptr<Hook> afterCommit)
        : _inner(std::move(inner)), _before(std::move(before)), _afterCommit(std::move(afterCommit)) {}

    // The method name is what hooks match on, so it has to be spelled like the method. If the hook
    // throws, fn is not run and the inner store is not touched by that call; if it blocks, the
    // calling thread waits here. No lock guards the hook, so set it while no call is running.
    template <typename Fn> auto Call(std::string_view method, Fn fn) {
        if (*_before) (*_before)(method);
        return fn();
    }

    std::string Kind() const override { return _inner->Kind(); }
    bool SharedAcrossNodes() const override { return _inner->SharedAcrossNodes(); }
    void Migrate() override { _inner->Migrate(); }
    int SchemaVersion() override {
        return Call("SchemaVersion", [&] { return _inner->SchemaVersion(); });
    }
    void ProbeWrite(std::int64_t nowMs) override {
        Call("ProbeWrite", [&] {
            _inner->ProbeWrite(nowMs);
            return 0;
        });
    }
    std::int64_t SignOutCount() override {
        return Call("SignOutCount", [&] { return _inner->SignOutCount(); });
    }
    void Ping() override {
        Call("Ping", [&] {
            _inner->Ping();
            return 0;
        });
    }
    SignInResult SignInDevice(const std::string& deviceHash, const NewAccount& seed,
                              const TokenGrant& token) override {
        return Call("SignInDevice", [&] { return _inner->SignInDevice(deviceHash, seed, token); });
    }
    std::optional<AccountId> FindIdentity(std::string_view provider, std::string_view subject) override {
        return Call("FindIdentity", [&] { return _inner->FindIdentity(provider, subject); });
    }
    SignInResult CreateIdentityAccount(std::string_view provider, std::string_view subject,
                                       const NewAccount& seed, const TokenGrant& token) override {
        return Call("CreateIdentityAccount",
                    [&] { return _inner->CreateIdentityAccount(provider, subject, seed, token); });
    }
    ELinkResult LinkIdentity(std::string_view provider, std::string_view subject,
                             AccountId accountId) override {
        return Call("LinkIdentity", [&] { return _inner->LinkIdentity(provider, subject, accountId); });
    }
    void StoreToken(AccountId accountId, const TokenGrant& token) override {
        Call("StoreToken", [&] {
            _inner->StoreToken(accountId, token);
            return 0;
        });
    }
    std::optional<TokenRecord> FindToken(const std::string& hash) override {
        return Call("FindToken", [&] { return _inner->FindToken(hash); });
    }
    void PurgeExpiredTokens(std::int64_t nowMs) override { _inner->PurgeExpiredTokens(nowMs); }
    std::optional<PlayerProfile> LoadProfile(AccountId accountId) override {
        return Call("LoadProfile", [&] { return _inner->LoadProfile(accountId); });
    }
    void UpdateDisplayName(AccountId accountId, const std::string& displayName) override {
        _inner->UpdateDisplayName(accountId, displayName);
    }
    // The before hook gets the method name, but the after-commit hook gets the event key. It runs
    // for read-only transactions too, since readOnly is only passed on.
    PlayerTransactionResult RunPlayerTransaction(AccountId accountId, std::string_view eventKey,
                                                 std::int64_t nowMs, bool readOnly,
                                                 const std::function<void(PlayerState&)>& body) override {
        return Call("RunPlayerTransaction", [&] {
            // The result is kept before the after-commit hook runs, so a throw there loses the
            // answer and leaves the inner store's work in place. If the inner call itself throws,
            // the after-commit hook does not run.
            PlayerTransactionResult result =
                _inner->RunPlayerTransaction(accountId, eventKey, nowMs, readOnly, body);
            if (*_afterCommit) (*_afterCommit)(eventKey);
            return result;
        });
    }
    std::vector<ScoreRow> LoadScores(std::int64_t afterSeq) override { return _inner->LoadScores(afterSeq); }
    std::vector<LedgerEntry> LoadLedger(AccountId accountId) override {
        return _inner->LoadLedger(accountId);
    }
    std::int64_t CountAccounts() override { return _inner->CountAccounts(); }
    std::int64_t TrimTokens(AccountId accountId, const std::string& newestHash, std::size_t keep) override {
        return Call("TrimTokens", [&] { return _inner->TrimTokens(accountId, newestHash, keep); });
    }

private:
    // Owned by this wrapper, and it ends with it. The hooks are shared with the test.
    std::unique_ptr<IStore> _inner;
    std::shared_ptr<Hook> _before;
    std::shared_ptr<Hook> _afterCommit;
};

} // namespace GameServer::Test
