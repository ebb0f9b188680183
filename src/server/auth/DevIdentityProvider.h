// The development identity provider: issues single-use authorization codes for an e-mail address, so
// game-services sign-in can be exercised with no outside service. On by default only when embedded.
#pragma once

#include "server/auth/IdentityProvider.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace GameServer {

class DevIdentityProvider final : public IIdentityProvider {
public:
    static constexpr std::size_t kMaxPendingCodes = 100000;

    DevIdentityProvider(std::function<std::int64_t()> nowMs, std::int64_t codeLifetimeMs);

    std::string Name() const override { return "dev"; }
    std::optional<Identity> Exchange(const std::string& code, const std::string& redirectUri) override;
    void Settle(const std::string& code, bool spent) override;

    // A fresh code for the address; throws ServiceError BadRequest for something that is not one.
    std::string IssueCode(const std::string& email);

    static bool IsPlausibleEmail(const std::string& email);

private:
    struct Pending {
        std::string email;
        std::int64_t expiresAtMs;
    };

    std::function<std::int64_t()> _nowMs;
    std::int64_t _codeLifetimeMs;
    std::mutex _mutex;
    std::unordered_map<std::string, Pending> _pending; // by the code's hash
    std::unordered_map<std::string, Pending> _held;    // exchanged, their sign-in not yet answered
};

} // namespace GameServer
