// A backend that talks to a floorbreaker-server over HTTP or HTTPS: one keep-alive connection for the
// requests, sent in order from a worker thread, and a health check that reports when the server goes
// away or comes back. A request that timed out, lost its connection or was turned away unchanged is sent
// again a bounded number of times; every event carries a request id of its own, the same on each try,
// so the server answers a retried event without applying it twice.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "game/backends/BackendWorker.h"
#include "game/net/IBackend.h"
#include "game/net/RetryPolicy.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Client;
}

namespace Varnel::Web {

class HttpBackend final : public IBackend {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 8420;
        // HTTPS, with the server's certificate and name checked against the system's certificate store,
        // or against caFile (PEM) when that is given.
        bool tls = false;
        std::string caFile;
        // Where the device id lives; empty: ClientIdentity::UserDataDirectory().
        std::filesystem::path dataDirectory;
        // Empty: the id stored in the data directory (made on first use).
        std::string deviceId;
        // Empty: the system locale's.
        std::string country;
        // How often the health check runs; zero: only when CheckHealth() is called.
        std::chrono::milliseconds healthInterval{1000};
        // A reply later than this counts as failed, so one lost connection cannot stall every later request.
        std::chrono::seconds readTimeout{30};
        std::chrono::seconds connectTimeout{5};
        // Tries per request in all; the wait between them starts at retryDelay and doubles, up to 4 s
        // (a server's Retry-After, up to 5 s, when it asks for longer).
        int maxAttempts = 4;
        std::chrono::milliseconds retryDelay{200};
    };

    // The dispatcher must outlive the backend.
    HttpBackend(Core::MainThreadDispatcher& dispatcher, Options options);
    ~HttpBackend() override;

    // Any thread; blocks for one health request and posts what it found.
    void CheckHealth();

    void DeviceAuthentication(AuthenticationCallback callback) override;
    void GameServicesConnect(GameServicesConnectRequest request, AuthenticationCallback callback) override;
    void LogEvent(LogEventRequest request, LogEventCallback callback) override;
    void LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) override;
    // Served only by a server whose development identity provider is on.
    void DevelopmentCode(std::string email, std::function<void(const DevelopmentCodeResponse&)> callback);

private:
    struct Answer;
    std::unique_ptr<httplib::Client> NewClient(bool keepAlive, std::chrono::seconds connect,
                                               std::chrono::seconds read) const;
    // Worker thread: sends one request on the keep-alive connection, with retries.
    Answer Send(const char* method, const std::string& path, const std::string& body, bool withToken,
                RetryPolicy::ERetry retry);
    Answer Finish(bool reached, int status, const std::string& body, const std::string& transportError);
    // Waits before another try; false when the backend is stopping.
    bool WaitToRetry(std::chrono::milliseconds delay);
    // Worker thread: the device id, loaded on first use.
    const std::string& DeviceId();
    void RunHealthChecks();

    Core::MainThreadDispatcher& _dispatcher;
    Options _options;

    // Worker thread only (stop() aside, which httplib allows from any thread).
    std::unique_ptr<httplib::Client> _client;
    std::string _deviceId;
    std::string _token;
    RequestIds _requestIds;
    RetryPolicy::Options _retryOptions;

    std::mutex _healthMutex;
    std::unique_ptr<httplib::Client> _healthClient;
    std::mutex _stopMutex;
    std::condition_variable _stopWake;
    bool _stopping = false;
    std::thread _healthThread;

    // Last: joined first, before anything its jobs use goes away.
    BackendWorker _worker;
};

} // namespace Varnel::Web
