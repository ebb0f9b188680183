// The phone's game-services sign-in as the login needs it: a client configuration, initialise and
// activate, is-authenticated, authenticate, the server authorization code and the account's e-mail.
// On the desktop DevelopmentSignIn serves it: it asks for an e-mail address once, remembers the account
// in the data directory, and gets authorization codes from the backend's development identity provider.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnel {

struct GameServicesClientConfiguration {
    std::vector<std::string> scopes;
    bool requestServerAuthCode = false;
    bool forceRefreshToken = false;
    bool requestIdToken = false;
    bool requestEmail = false;
};

class IGameServicesSignIn {
public:
    virtual ~IGameServicesSignIn() = default;
    virtual void InitializeInstance(const GameServicesClientConfiguration& config) = 0;
    virtual void DebugLogEnabled(bool enabled) = 0;
    virtual void Activate() = 0;
    virtual bool IsAuthenticated() const = 0;
    // The result arrives on the main thread; true when the local user is signed in and a fresh server
    // authorization code is ready. Also used when already authenticated, to renew the code.
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    virtual std::string GetServerAuthCode() const = 0;
    virtual std::string GetUserEmail() const = 0;
};

class DevelopmentSignIn final : public IGameServicesSignIn {
public:
    // Asks the player for an e-mail address; answers nullopt when the player declines.
    using EmailPrompt = std::function<void(std::function<void(std::optional<std::string>)> answer)>;
    // Gets an authorization code for the address from the backend; "" on failure.
    using CodeSource = std::function<void(const std::string& email, std::function<void(std::string)> code)>;

    DevelopmentSignIn(std::filesystem::path accountFile, EmailPrompt prompt, CodeSource codes);

    void InitializeInstance(const GameServicesClientConfiguration& config) override { _config = config; }
    void DebugLogEnabled(bool enabled) override { _debugLog = enabled; }
    void Activate() override { _active = true; }
    // A remembered account counts as signed in, as a phone's account does.
    bool IsAuthenticated() const override { return !_email.empty(); }
    void Authenticate(std::function<void(bool)> done) override;
    std::string GetServerAuthCode() const override { return _code; }
    std::string GetUserEmail() const override { return _email; }

    const GameServicesClientConfiguration& Configuration() const { return _config; }
    bool Active() const { return _active; }
    // A plausible address: one '@' with text on both sides and a dot in the domain, no spaces or
    // control characters, at most 254 bytes.
    static bool IsPlausibleEmail(const std::string& email);

private:
    void RequestCode(std::function<void(bool)> done);
    void Remember(const std::string& email);

    std::filesystem::path _accountFile;
    EmailPrompt _prompt;
    CodeSource _codes;
    GameServicesClientConfiguration _config;
    bool _debugLog = false;
    bool _active = false;
    std::string _email;
    std::string _code;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace Varnel
