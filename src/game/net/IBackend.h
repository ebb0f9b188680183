// The backend service as the game uses it: availability, device authentication, game-services connect,
// log events and leaderboard data. Every callback runs on the main thread, in the order replies arrive.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "core/Observable.h"
#include "core/Subscription.h"
#include "game/net/EventFailure.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Varnel::Web {

// The reply to a sign-in, by device or by game-services account.
struct AuthenticationResponse {
    bool HasErrors = false;
    // What went wrong, for diagnostics; the game never shows it.
    std::string Error;
    // True when this request created the account.
    bool NewPlayer = false;
    std::string AuthToken;
    // JSON text; its member "version" names the client version the backend expects.
    std::string ScriptData;
    // With HasErrors: what the failure means, and the server's error code ("refused", "bad_code", ...).
    EFailure Failure = EFailure::None;
    std::string Code;
};

struct GameServicesConnectRequest {
    // The authorization code the game-services sign-in issued.
    std::string Code;
    // The signed-in account's e-mail address.
    std::string DisplayName;
    std::string RedirectUri;
    bool DoNotLinkToCurrentPlayer = false;
    bool SwitchIfPossible = true;
    bool ErrorOnSwitch = false;
};

struct EventAttribute {
    std::string Name;
    std::variant<std::int32_t, std::int64_t> Value;

    bool operator==(const EventAttribute&) const = default;
};

struct LogEventRequest {
    LogEventRequest() = default;
    explicit LogEventRequest(std::string eventKey) : EventKey(std::move(eventKey)) {}

    std::string EventKey;
    // Sent in this order.
    std::vector<EventAttribute> Attributes;
    // The same on every send of this event, so the server applies it once; empty: the backend gives
    // the event an id of its own.
    std::string RequestId;

    LogEventRequest& SetEventAttribute(std::string name, std::int32_t value);
    LogEventRequest& SetEventAttribute(std::string name, std::int64_t value);
};

struct LogEventResponse {
    bool HasErrors = false;
    std::string Error;
    // JSON text, read with VarnelJSON::Read.
    std::string ScriptData;
    // With HasErrors: what the failure means, and the server's error code.
    EFailure Failure = EFailure::None;
    std::string Code;
};

// Defined in game/net/LeaderboardData.h: it carries JSON.
struct LeaderboardDataResponse;

struct LeaderboardDataRequest {
    std::string LeaderboardShortCode;
    std::int64_t EntryCount = 0;
};

// An authorization code from the backend's development identity provider, which stands in for the
// phone's game-services sign-in on a desktop. Offered by the embedded and the HTTP backend.
struct DevelopmentCodeResponse {
    bool HasErrors = false;
    std::string Error;
    std::string Code;
    EFailure Failure = EFailure::None;
};

class IBackend {
public:
    using AuthenticationCallback = std::function<void(const AuthenticationResponse&)>;
    using LogEventCallback = std::function<void(const LogEventResponse&)>;
    using LeaderboardDataCallback = std::function<void(const LeaderboardDataResponse&)>;
    using AvailabilityListener = std::function<void(const bool&)>;

    IBackend() = default;
    IBackend(const IBackend&) = delete;
    IBackend& operator=(const IBackend&) = delete;
    virtual ~IBackend() = default;

    // Main thread. Whether the service can be reached, as last reported.
    bool IsAvailable() const { return _available->Value(); }
    // Main thread. The listener hears the current state at once, then every change, so a listener that
    // subscribes after the service came up still learns of it.
    [[nodiscard]] Core::Subscription SubscribeAvailability(AvailabilityListener listener) {
        return _available->Subscribe(std::move(listener));
    }
    [[nodiscard]] Core::Subscription SubscribeAvailabilitySkipCurrent(AvailabilityListener listener) {
        return _available->SubscribeSkipCurrent(std::move(listener));
    }

    // Each request is sent from the main thread and returns at once; its callback receives its one reply.
    // The backend identifies the device itself and reports the client's country with it.
    virtual void DeviceAuthentication(AuthenticationCallback callback) = 0;
    virtual void GameServicesConnect(GameServicesConnectRequest request, AuthenticationCallback callback) = 0;
    virtual void LogEvent(LogEventRequest request, LogEventCallback callback) = 0;
    virtual void LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) = 0;

protected:
    // Any thread: the change reaches the listeners on the main thread, in posting order. A change still
    // queued when the backend is destroyed is dropped.
    void PostAvailable(Core::MainThreadDispatcher& dispatcher, bool available);

private:
    std::shared_ptr<Core::Observable<bool>> _available = std::make_shared<Core::Observable<bool>>(false);
};

// The process-wide backend the event classes send through.
class Backend {
public:
    Backend() = delete;

    // Null restores the backend that is never available and never answers.
    static void Set(std::shared_ptr<IBackend> backend);
    // Never null. Callers hold the pointer for the call, so a backend replaced meanwhile stays alive.
    static std::shared_ptr<IBackend> Get();
};

} // namespace Varnel::Web
