// How game-services sign-in turns an authorization code into an identity. A real provider (the phone
// platform's game services) implements Exchange by calling its token endpoint with the code and the
// redirect address and reading the account's stable id from the answer; the service needs nothing else.
#pragma once

#include <optional>
#include <string>

namespace GameServer {

struct Identity {
    std::string provider; // e.g. "dev"; with subject, the key of the identity
    std::string subject;  // the provider's stable id for the account
    std::string email;    // as the provider reports it, may be empty
};

class IIdentityProvider {
public:
    virtual ~IIdentityProvider() = default;
    virtual std::string Name() const = 0;
    // The identity the code stands for, or nothing when the provider refuses the code (unknown,
    // already used, expired, or issued for another redirect address). Called from any thread.
    virtual std::optional<Identity> Exchange(const std::string& code, const std::string& redirectUri) = 0;
    // After Exchange: `spent` true when the sign-in it served was answered to the client, false when
    // the client was told to retry (a store failure, a deadline). A provider that can keep a code for
    // another try does so on false; one whose exchange spends it for good (a platform's token
    // endpoint) keeps this default.
    virtual void Settle(const std::string& code, bool spent) {}
};

} // namespace GameServer
