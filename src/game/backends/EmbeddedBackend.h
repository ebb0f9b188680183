// The default backend: the game server's own service, run in-process on a worker thread with a SQLite
// file in the user's data directory, so the game plays with no server to start.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "game/backends/BackendWorker.h"
#include "game/net/IBackend.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace GameServer {
class Service;
}

namespace Varnel::Web {

class EmbeddedBackend final : public IBackend {
public:
    struct Options {
        // Where the database and the device id live; empty: ClientIdentity::UserDataDirectory().
        std::filesystem::path dataDirectory;
        std::string databaseFile = "floorbreaker.db";
        // Empty: the id stored in the data directory (made on first use).
        std::string deviceId;
        // Empty: the system locale's.
        std::string country;
        // What the client sets of the service's settings; the rest are the server's defaults, except
        // that its database is always the file above and the development identity provider is on,
        // since no outside sign-in service is reachable from here.
        struct ServiceSettings {
            std::optional<std::string> clientVersion; // unset: the server's
        };
        ServiceSettings config;
    };

    // Starts the service on the worker; availability turns true once it is up. A service that cannot
    // start logs why, stays unavailable and answers every request with an error. The dispatcher must
    // outlive the backend.
    EmbeddedBackend(Core::MainThreadDispatcher& dispatcher, Options options);
    explicit EmbeddedBackend(Core::MainThreadDispatcher& dispatcher)
        : EmbeddedBackend(dispatcher, Options{}) {}
    ~EmbeddedBackend() override;

    void DeviceAuthentication(AuthenticationCallback callback) override;
    void GameServicesConnect(GameServicesConnectRequest request, AuthenticationCallback callback) override;
    void LogEvent(LogEventRequest request, LogEventCallback callback) override;
    void LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) override;
    void DevelopmentCode(std::string email, std::function<void(const DevelopmentCodeResponse&)> callback);
    // Waits at most `longest` for the service to have started (or failed to); true when it has. Its
    // availability still reaches the listeners through the dispatcher.
    bool WaitForStart(std::chrono::milliseconds longest);

private:
    void Start();
    // Runs `job` on the worker with the running service, or answers `failed` with why there is none.
    void WithService(std::function<void(GameServer::Service&)> job,
                     std::function<void(const std::string& error, const std::string& code)> failed);

    Core::MainThreadDispatcher& _dispatcher;
    Options _options;
    // Worker thread only.
    std::unique_ptr<GameServer::Service> _service;
    std::string _startError;
    std::string _deviceId;
    std::string _token;
    std::mutex _startMutex;
    std::condition_variable _startWake;
    bool _startDone = false;
    // Last: joined first, before anything its jobs use goes away.
    BackendWorker _worker;
};

} // namespace Varnel::Web
