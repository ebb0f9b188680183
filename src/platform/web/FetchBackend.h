// The backend over the browser's fetch to the server that served the page (same origin, so no CORS):
// the HTTP backend's protocol, request ids, retries and errors, with the browser's event loop instead of
// a worker thread. Requests go one at a time in the order they were made; a request that timed out, lost
// its connection or was turned away unchanged is sent again a bounded number of times with a growing
// wait, and every event keeps one request id over all its tries, so the server applies it once. A health
// check each second tells the game when the server goes away and when it is back.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "game/net/IBackend.h"
#include "game/net/LeaderboardData.h"
#include "game/net/VarnelJSON.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Varnel::Web {

class FetchBackend final : public IBackend, public std::enable_shared_from_this<FetchBackend> {
public:
    struct Options {
        // Where the device id lives (the IndexedDB-backed save folder).
        std::filesystem::path dataDirectory;
        // Two letters, from the browser's language region; empty: "ZZ".
        std::string country;
        std::chrono::milliseconds healthInterval{1000};
        std::chrono::milliseconds timeout{30000};
        int maxAttempts = 4;
        std::chrono::milliseconds retryDelay{200};
        // Each request answered before the call returns (a synchronous XMLHttpRequest): for the bot,
        // which runs frames on the virtual clock without handing control back to the page.
        bool synchronous = false;
    };

    FetchBackend(Core::MainThreadDispatcher& dispatcher, Options options);
    ~FetchBackend() override;

    // Starts the health checks (needs the object owned by a shared_ptr).
    void Start();

    void DeviceAuthentication(AuthenticationCallback callback) override;
    void GameServicesConnect(GameServicesConnectRequest request, AuthenticationCallback callback) override;
    void LogEvent(LogEventRequest request, LogEventCallback callback) override;
    void LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) override;
    void DevelopmentCode(std::string email, std::function<void(const DevelopmentCodeResponse&)> callback);

    // What one request ended with, after its tries.
    struct Answer {
        bool ok = false;
        JSONNode body;
        std::string error;
    };
    enum class ERetry { Always, IfUnsent };

    // Called by the fetch callbacks.
    struct Request;
    void Finished(Request* request, int status, std::string body, std::string retryAfter, bool reached);

private:
    void Enqueue(std::unique_ptr<Request> request);
    void SendNext();
    void Send(Request& request);
    Answer Finish(bool reached, int status, const std::string& body, const std::string& transportError);
    void CheckHealth();
    const std::string& DeviceId();

    Core::MainThreadDispatcher& _dispatcher;
    Options _options;
    std::string _deviceId;
    std::string _token;
    std::string _requestPrefix;
    std::uint64_t _requestCount = 0;
    std::deque<std::unique_ptr<Request>> _queue;
    bool _sending = false;
    bool _stopping = false;
    bool _healthInFlight = false;
    long _healthTimer = 0;
    // What the callbacks hold, so a callback after the backend is gone finds nothing.
    std::shared_ptr<FetchBackend*> _alive;
};

} // namespace Varnel::Web
