// The HTTP limits at their boundaries, both sides, with settings far enough apart to tell one from
// another: the header field count, the requests one connection may make, the idle, header and body
// time-outs; and at the API, the attribute count, the device id's length and whose address the sign-in
// limit counts when a proxy forwards it.
#include "RawClient.h"
#include "TestSupport.h"
#include "server/api/HttpApi.h"
#include "server/api/HttpServer.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

namespace GameServer::Test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Long enough for a time-out of 200 ms to have passed many times over, short beside one of 60 s.
constexpr auto kWellPast = 1500ms;

std::string Get(const std::string& extra = {}) {
    return "GET /echo HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

class HttpLimits : public testing::Test {
protected:
    void Start(HttpServerOptions options) {
        _server = std::make_unique<HttpServer>(std::move(options));
        _port = _server->Listen("127.0.0.1", 0, [](HttpRequest request, Responder responder) {
            HttpResponse response;
            response.body = request.body;
            responder.Send(std::move(response));
        });
        _server->Start();
    }
    void TearDown() override {
        if (_server) _server->Stop();
    }

    std::unique_ptr<HttpServer> _server;
    int _port = 0;
};

TEST_F(HttpLimits, TheHeaderFieldCountIsAllowedUpToItsLimit) {
    HttpServerOptions options;
    options.maxHeaderCount = 10;
    Start(options);
    auto fields = [](int count) { // Host is one of them
        std::string extra;
        for (int i = 1; i < count; ++i)
            extra += "X-F" + std::to_string(i) + ": v\r\n";
        return extra;
    };
    for (const auto& [count, status] : {std::pair{10, 200}, std::pair{11, 431}}) {
        SCOPED_TRACE(count);
        RawClient client(_port);
        ASSERT_TRUE(client.Send(Get(fields(count))));
        EXPECT_EQ(StatusOf(client.ReadResponse(60s)), status);
    }
}

TEST_F(HttpLimits, AConnectionServesItsRequestCountThenCloses) {
    HttpServerOptions options;
    options.maxRequestsPerConnection = 3;
    Start(options);
    RawClient client(_port);
    for (int request = 1; request <= 3; ++request) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(client.Send(Get()));
        const std::string response = client.ReadResponse(60s);
        ASSERT_EQ(StatusOf(response), 200);
        EXPECT_EQ(response.find("Connection: close") != std::string::npos, request == 3);
    }
    EXPECT_TRUE(client.ClosedWithin(60s));
}

// Each time-out closes the connection only in its own phase: waiting for a request, reading its header,
// reading its body. Every case sets its own phase's time-out short and the others long.
TEST_F(HttpLimits, EachTimeOutGovernsItsOwnPhase) {
    enum class EPhase { Idle, Header, Body };
    struct Case {
        const char* name;
        EPhase phase;
        std::chrono::milliseconds idle, header, body;
        bool closes;
    };
    const Case cases[] = {
        {.name = "idle, short",
         .phase = EPhase::Idle,
         .idle = 200ms,
         .header = 60s,
         .body = 60s,
         .closes = true},
        {.name = "idle, others short",
         .phase = EPhase::Idle,
         .idle = 60s,
         .header = 200ms,
         .body = 200ms,
         .closes = false},
        {.name = "header, short",
         .phase = EPhase::Header,
         .idle = 60s,
         .header = 200ms,
         .body = 60s,
         .closes = true},
        {.name = "header, others short",
         .phase = EPhase::Header,
         .idle = 200ms,
         .header = 60s,
         .body = 200ms,
         .closes = false},
        {.name = "body, short",
         .phase = EPhase::Body,
         .idle = 60s,
         .header = 60s,
         .body = 200ms,
         .closes = true},
        {.name = "body, others short",
         .phase = EPhase::Body,
         .idle = 200ms,
         .header = 200ms,
         .body = 60s,
         .closes = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServerOptions options;
        options.idleTimeout = c.idle;
        options.headerTimeout = c.header;
        options.bodyTimeout = c.body;
        Start(options);
        RawClient client(_port);
        ASSERT_TRUE(client.Connected());
        const char* const opening[] = {"", "GET /echo HTTP/1.1\r\nHost: t\r\n",
                                       "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 10\r\n\r\nabc"};
        const char* const rest[] = {"GET /echo HTTP/1.1\r\nHost: t\r\n\r\n", "\r\n", "defghij"};
        const auto phase = static_cast<std::size_t>(c.phase);
        if (*opening[phase] != '\0') {
            ASSERT_TRUE(client.Send(opening[phase]));
        }
        if (c.closes) {
            EXPECT_TRUE(client.ClosedWithin(60s));
        } else {
            EXPECT_FALSE(client.ClosedWithin(kWellPast));
            // And the request still goes through.
            ASSERT_TRUE(client.Send(rest[phase]));
            EXPECT_EQ(StatusOf(client.ReadResponse(60s)), 200);
        }
        _server->Stop();
        _server.reset();
    }
}

// The API in process, on a SQLite store: requests go straight to its handler.
class ApiLimits : public testing::Test {
protected:
    void Start(ServerConfig config) {
        _database = std::make_unique<TestDatabase>(EStoreKind::Sqlite);
        ServiceHooks hooks;
        hooks.clock = _clock.Function();
        _service = std::make_unique<Service>(config, _database->Open(), std::move(hooks));
        _api = std::make_unique<HttpApi>(*_service, config.http);
    }
    void TearDown() override {
        _api.reset();
        _service.reset();
    }

    HttpResponse Answer(HttpRequest request) {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<HttpResponse> response;
        _api->Handle(std::move(request), Responder::ToCallback([&](HttpResponse r) {
                         const std::lock_guard lock(mutex);
                         response = std::move(r);
                         answered.notify_one();
                     }));
        std::unique_lock lock(mutex);
        EXPECT_TRUE(answered.wait_for(lock, 60s, [&] { return response.has_value(); }));
        if (response) return std::move(*response);
        HttpResponse none;
        none.status = 0;
        return none;
    }

    static HttpRequest Post(const std::string& path, const json& body, const std::string& token = {}) {
        HttpRequest request;
        request.method = "POST";
        request.path = path;
        request.headers = {{"Host", "t"}, {"Content-Type", "application/json"}};
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        request.body = body.dump();
        request.remoteAddress = "127.0.0.1";
        request.remoteLoopback = true;
        request.requestId = "test";
        return request;
    }

    static HttpRequest SignIn(const std::string& deviceId) {
        return Post("/v1/auth/device", {{"device_id", deviceId}, {"country", "KR"}});
    }

    std::string Token() {
        const HttpResponse response = Answer(SignIn("limits-device-00001"));
        EXPECT_EQ(response.status, 200) << response.body;
        return json::parse(response.body, nullptr, false).value("token", "");
    }

    TestClock _clock;
    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<Service> _service;
    std::unique_ptr<HttpApi> _api;
};

// The count is checked before the event's own attributes: at the limit the event's rule has its say
// (getItem takes none), past it the count is what is refused.
TEST_F(ApiLimits, AnEventCarriesUpToItsAttributeLimit) {
    ServerConfig config = TestConfig();
    config.http.maxAttributes = 5;
    Start(config);
    const std::string token = Token();
    for (const auto& [count, overLimit] : {std::pair{5, false}, std::pair{6, true}}) {
        SCOPED_TRACE(count);
        json attrs = json::object();
        for (int i = 0; i < count; ++i)
            attrs["a" + std::to_string(i)] = i;
        const HttpResponse response =
            Answer(Post("/v1/event", {{"key", "getItem"}, {"attrs", attrs}}, token));
        EXPECT_EQ(response.status, 400) << response.body;
        EXPECT_EQ(response.body.find("at most 5 attributes") != std::string::npos, overLimit)
            << response.body;
    }
}

TEST_F(ApiLimits, ADeviceIdIsSixteenToOneHundredTwentyEightCharacters) {
    Start(TestConfig());
    struct Case {
        std::size_t length;
        int status;
    };
    for (const Case c : {Case{.length = 15, .status = 400}, Case{.length = 16, .status = 200},
                         Case{.length = 128, .status = 200}, Case{.length = 129, .status = 400}}) {
        SCOPED_TRACE(c.length);
        const HttpResponse response = Answer(SignIn(std::string(c.length, 'd')));
        EXPECT_EQ(response.status, c.status) << response.body;
    }
}

// Two sign-ins a minute per address. Behind a trusted proxy on this machine the address is the last one
// X-Forwarded-For names; from any other peer, or when the proxy is not trusted, the header is ignored.
TEST_F(ApiLimits, ForwardedAddressesCountOnlyFromATrustedProxy) {
    struct Case {
        const char* name;
        bool trusted;
        bool loopbackPeer;
        bool apart; // the third sign-in, forwarded for another client, is counted apart
    };
    const Case cases[] = {
        {.name = "trusted proxy", .trusted = true, .loopbackPeer = true, .apart = true},
        {.name = "proxy not trusted", .trusted = false, .loopbackPeer = true, .apart = false},
        {.name = "header from a remote peer", .trusted = true, .loopbackPeer = false, .apart = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerConfig config = TestConfig();
        config.devIdentityProvider = false; // the provider has rules of its own behind a proxy
        config.http.signInsPerMinute = 2;
        config.http.trustForwardedFor = c.trusted;
        Start(config);
        auto signIn = [&](int device, const std::string& forwardedFor) {
            HttpRequest request = SignIn("forwarded-device-" + std::to_string(device) + "-0000");
            request.remoteAddress = c.loopbackPeer ? "127.0.0.1" : "203.0.113.9";
            request.remoteLoopback = c.loopbackPeer;
            request.headers.emplace_back("X-Forwarded-For", forwardedFor);
            return Answer(std::move(request)).status;
        };
        // The client's own claim comes first; the proxy's entry, last, is the one believed.
        EXPECT_EQ(signIn(1, "198.51.100.7, 10.0.0.1, 192.0.2.1"), 200);
        EXPECT_EQ(signIn(2, "198.51.100.8, 10.0.0.2, 192.0.2.1"), 200);
        EXPECT_EQ(signIn(3, "192.0.2.1, 192.0.2.2"), c.apart ? 200 : 429);
        EXPECT_EQ(signIn(4, "192.0.2.1"), 429) << "the first client's third sign-in";
        TearDown();
    }
}

} // namespace
} // namespace GameServer::Test
