/*
 * Builds event attributes, carries availability changes to the main thread and holds the one
 * registered backend. Backend::Get falls back to a backend that drops every request, so callers
 * need no null test.
 */
#include "game/net/IBackend.h"

#include <utility>

namespace Varnel::Web {

LogEventRequest& LogEventRequest::SetEventAttribute(std::string name, std::int32_t value) {
    // The value's type picks the overload, so the attribute keeps the integer width the caller
    // used.
    Attributes.push_back(EventAttribute{std::move(name), value});
    return *this;
}

LogEventRequest& LogEventRequest::SetEventAttribute(std::string name, std::int64_t value) {
    Attributes.push_back(EventAttribute{std::move(name), value});
    return *this;
}

void IBackend::PostAvailable(Core::MainThreadDispatcher& dispatcher, bool available) {
    // Captures a weak reference to the state and not the backend itself, so a job that runs too
    // late finds nothing to lock.
    dispatcher.Post([weak = std::weak_ptr(_available), available] {
        if (const auto state = weak.lock()) state->SetValue(available);
    });
}

namespace {

// Until a backend is registered nothing can be reached: requests wait, as for a service that never answers.
class NullBackend final : public IBackend {
public:
    void DeviceAuthentication(AuthenticationCallback) override {}
    void GameServicesConnect(GameServicesConnectRequest, AuthenticationCallback) override {}
    void LogEvent(LogEventRequest, LogEventCallback) override {}
    void LeaderboardData(LeaderboardDataRequest, LeaderboardDataCallback) override {}
};

std::shared_ptr<IBackend>& Registered() {
    // Built on first use, so a call during static initialisation still finds it.
    static std::shared_ptr<IBackend> backend;
    return backend;
}

} // namespace

void Backend::Set(std::shared_ptr<IBackend> backend) {
    Registered() = std::move(backend);
}

std::shared_ptr<IBackend> Backend::Get() {
    static const auto nullBackend = std::make_shared<NullBackend>();
    if (const auto& backend = Registered()) return backend;
    return nullBackend;
}

} // namespace Varnel::Web
