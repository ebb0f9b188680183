// A backend that talks to a floorbreaker-server over HTTP: one keep-alive connection for the requests,
// sent in order from a worker thread, and a health check that reports when the server goes away or
// comes back.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "game/net/BackendWorker.h"
#include "game/net/IBackend.h"

#include <chrono>
#include <condition_variable>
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
    // Worker thread: sends one request on the keep-alive connection.
    Answer Post(const std::string& path, const std::string& body, bool withToken);
    Answer Get(const std::string& path);
    Answer Finish(bool reached, int status, const std::string& body, const std::string& transportError);
    // Worker thread: the device id, loaded on first use.
    const std::string& DeviceId();
    void RunHealthChecks();

    Core::MainThreadDispatcher& _dispatcher;
    Options _options;

    // Worker thread only (stop() aside, which httplib allows from any thread).
    std::unique_ptr<httplib::Client> _client;
    std::string _deviceId;
    std::string _token;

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
