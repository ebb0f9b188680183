// How long HttpBackend obeys a server's Retry-After: at least as long as it asks, up to a cap of a few
// seconds, so a server asking for an hour does not hold the player for one. Against a small server that
// turns the first try away with 429 and answers the second.
#include "core/MainThreadDispatcher.h"
#include "game/backends/HttpBackend.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Varnel::Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct TurnAwayOnce {
    explicit TurnAwayOnce(std::string retryAfter) {
        server.set_tcp_nodelay(true);
        server.Post("/v1/event", [this, retryAfter](const httplib::Request&, httplib::Response& response) {
            const std::lock_guard lock(mutex);
            tries.push_back(Clock::now());
            if (tries.size() == 1) {
                response.status = 429;
                response.set_header("Retry-After", retryAfter);
                response.set_content(
                    R"({"error":{"code":"rate_limited","message":"slow down","request_id":"r"}})",
                    "application/json");
                return;
            }
            response.set_content(R"({"script":{"SUCCESS":1}})", "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~TurnAwayOnce() {
        server.stop();
        thread.join();
    }
    std::vector<Clock::time_point> Tries() {
        const std::lock_guard lock(mutex);
        return tries;
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<Clock::time_point> tries;
};

TEST(RetryAfter, IsObeyedUpToItsCap) {
    struct Case {
        const char* retryAfter;
        std::chrono::milliseconds atLeast;
    };
    // The first is a wait the client must keep; the second is far beyond any cap, and only a real hang
    // would keep the second try from coming within the test's patience.
    for (const Case c :
         {Case{.retryAfter = "2", .atLeast = 2000ms}, Case{.retryAfter = "3600", .atLeast = 0ms}}) {
        SCOPED_TRACE(c.retryAfter);
        TurnAwayOnce server(c.retryAfter);
        Core::MainThreadDispatcher dispatcher;
        Web::HttpBackend::Options options;
        options.port = server.port;
        options.deviceId = "retry-after-device-0001";
        options.country = "KR";
        options.dataDirectory = std::filesystem::temp_directory_path();
        options.healthInterval = 0ms;
        options.retryDelay = 1ms;
        std::optional<Web::LogEventResponse> reply;
        {
            Web::HttpBackend http(dispatcher, options);
            http.LogEvent(Web::LogEventRequest("getItem"),
                          [&](const Web::LogEventResponse& r) { reply = r; });
            const auto deadline = Clock::now() + 60s;
            while (!reply && Clock::now() < deadline) {
                dispatcher.RunPending();
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(reply.has_value()) << "the client waited as long as the server asked";
        EXPECT_FALSE(reply->HasErrors) << reply->Error;
        const auto tries = server.Tries();
        ASSERT_EQ(tries.size(), 2u);
        EXPECT_GE(tries[1] - tries[0], c.atLeast);
    }
}

} // namespace
} // namespace Varnel::Testing
