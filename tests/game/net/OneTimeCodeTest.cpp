// A game-services code is good for one sign-in: once a request carrying it may have reached the server
// (its reply was lost, or the server failed while handling it), HttpBackend does not send it again.
#include "core/MainThreadDispatcher.h"
#include "game/backends/HttpBackend.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>
#include <thread>

namespace Varnel::Testing {
namespace {

using namespace std::chrono_literals;

TEST(OneTimeCode, IsNeverSentTwiceAfterARequestThatMayHaveArrived) {
    enum class EServer { LosesTheReply, FailsWhileHandling };
    for (const EServer mode : {EServer::LosesTheReply, EServer::FailsWhileHandling}) {
        SCOPED_TRACE(mode == EServer::LosesTheReply ? "reply lost" : "server failed");
        std::atomic<int> received{0};
        httplib::Server server;
        server.Post("/v1/auth/gameservices", [&](const httplib::Request&, httplib::Response& response) {
            ++received;
            // Longer than the client waits for a reply: it is lost on the way.
            if (mode == EServer::LosesTheReply) std::this_thread::sleep_for(2500ms);
            response.status = 500;
            response.set_content(R"({"error":{"code":"internal","message":"failed","request_id":"r"}})",
                                 "application/json");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { server.listen_after_bind(); });

        Core::MainThreadDispatcher dispatcher;
        Web::HttpBackend::Options options;
        options.port = port;
        options.deviceId = "one-time-code-device-01";
        options.country = "KR";
        options.dataDirectory = std::filesystem::temp_directory_path();
        options.healthInterval = 0ms;
        options.retryDelay = 1ms;
        options.readTimeout = 1s;
        std::optional<Web::AuthenticationResponse> reply;
        {
            Web::HttpBackend http(dispatcher, options);
            Web::GameServicesConnectRequest request;
            request.Code = "one-time-code";
            request.DisplayName = "climber@example.com";
            http.GameServicesConnect(request, [&](const Web::AuthenticationResponse& r) { reply = r; });
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (!reply && std::chrono::steady_clock::now() < deadline) {
                dispatcher.RunPending();
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->HasErrors);
        // Any second try would have arrived by the time the first one's handler is done.
        server.stop();
        serving.join();
        EXPECT_EQ(received.load(), 1) << "the code was sent again";
    }
}

} // namespace
} // namespace Varnel::Testing
