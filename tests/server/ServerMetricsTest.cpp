// /metrics on a listener of its own beside the API: request counts by route, event and status, latency
// histograms, store timings and the gauges agree with what was sent. And the log's request ids and JSON.
#include "server/metrics/ServerMetrics.h"

#include "TestSupport.h"
#include "server/ServerLog.h"
#include "server/api/HttpApi.h"
#include "server/metrics/TimedStore.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>
#include <thread>

namespace GameServer::Test {
namespace {

using nlohmann::json;

// The added newline pins the number to the end of its line, so an expected 3 does not match 30.
bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

class ServerMetricsTest : public ServiceFixture {
protected:
    // Builds the service by hand instead of using the base class's setup, because the metrics must
    // be wired in at three points: the store is wrapped before the service takes it, the service
    // is attached once it exists, and the observer is handed to the API server. Both listeners are
    // opened before Start.
    void SetUp() override {
        // GTEST_SKIP returns from here, but TearDown still runs, which is why it checks _server
        // for null.
        if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "FB_TEST_POSTGRES is not set";
        _database = std::make_unique<TestDatabase>(GetParam());
        ServerConfig config = TestConfig();
        ServiceHooks hooks;
        hooks.clock = _clock.Function();
        _service = std::make_unique<Service>(config, _metrics.TimeStore(_database->Open()), std::move(hooks));
        AddTestRules(_service->Rules());
        _metrics.Attach(*_service);
        _server = std::make_unique<ApiServer>(*_service, config.http, _metrics.Observer());
        // Port 0 lets the system pick a free port, and Listen returns the one chosen, so parallel
        // test runs do not collide.
        _apiPort = _server->Listen("127.0.0.1", 0);
        _metricsPort = _server->Server().Listen("127.0.0.1", 0, _metrics.Handler());
        _server->Start();
    }
    // The server is stopped first so that no request is still being observed, and the metrics let
    // go of the service before the base class cleans up.
    void TearDown() override {
        if (_server) _server->Stop();
        _server.reset();
        _metrics.Detach();
        ServiceFixture::TearDown();
    }

    ServerMetrics _metrics; // outlives the server that reports to it
    std::unique_ptr<ApiServer> _server;
    int _apiPort = 0;
    int _metricsPort = 0;
};

TEST_P(ServerMetricsTest, CountsAgreeWithTheRequestsSent) {
    httplib::Client api("127.0.0.1", _apiPort);
    std::string token;
    for (int i = 0; i < 3; ++i) {
        auto reply = api.Post(
            "/v1/auth/device",
            json{{"device_id", "metrics-device-" + std::to_string(1000 + i)}, {"country", "KR"}}.dump(),
            "application/json");
        ASSERT_TRUE(reply);
        token = json::parse(reply->body)["token"];
    }
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(api.Post("/v1/event", auth, R"({"key":"getItem","attrs":{}})", "application/json"));
    ASSERT_TRUE(
        api.Post("/v1/event", auth, R"({"key":"testscore","attrs":{"floor":4}})", "application/json"));
    ASSERT_TRUE(api.Post("/v1/event", auth, R"({"key":"no-such-event-9","attrs":{}})", "application/json"));
    // No token: refused before the body is read, so no event key is known.
    ASSERT_TRUE(api.Post("/v1/event", R"({"key":"getItem","attrs":{}})", "application/json"));

    // A request is counted once its answer is written, which may be just after the client has read it:
    // scrape until the last one shows.
    httplib::Client scraper("127.0.0.1", _metricsPort);
    int status = 0;
    std::string contentType, text;
    for (int i = 0; i < 1000; ++i) {
        auto scrape = scraper.Get("/metrics");
        ASSERT_TRUE(scrape);
        status = scrape->status;
        contentType = scrape->get_header_value("Content-Type");
        text = scrape->body;
        if (text.find(R"(route="event",event="-",status="401"})") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(contentType.rfind("text/plain; version=0.0.4", 0), 0u);
    EXPECT_TRUE(
        Has(text, R"(floorbreaker_http_requests_total{route="auth_device",event="-",status="200"} 3)"))
        << text;
    EXPECT_TRUE(
        Has(text, R"(floorbreaker_http_requests_total{route="event",event="getItem",status="200"} 5)"));
    EXPECT_TRUE(
        Has(text, R"(floorbreaker_http_requests_total{route="event",event="testscore",status="200"} 1)"));
    EXPECT_TRUE(Has(text, R"(floorbreaker_http_requests_total{route="event",event="other",status="400"} 1)"));
    EXPECT_TRUE(Has(text, R"(floorbreaker_http_requests_total{route="event",event="-",status="401"} 1)"));
    EXPECT_TRUE(
        Has(text, R"(floorbreaker_http_request_duration_seconds_count{route="event",event="getItem"} 5)"));
    EXPECT_TRUE(Has(text, R"(floorbreaker_store_duration_seconds_count{operation="sign_in_device"} 3)"));
    EXPECT_TRUE(Has(text, R"(floorbreaker_store_duration_seconds_count{operation="player_read"} 5)"));
    EXPECT_TRUE(Has(text, "floorbreaker_players 3"));
    EXPECT_TRUE(Has(text, "floorbreaker_tokens 3"));
    EXPECT_TRUE(Has(text, "floorbreaker_leaderboard_size 1"));
    EXPECT_EQ(text.find("route=\"metrics\""), std::string::npos);
    // The process figures: this test process, so plainly more than nothing, and started this hour.
    for (const char* name : {"process_resident_memory_bytes ", "process_open_fds ", "process_threads ",
                             "process_start_time_seconds "}) {
        const std::size_t at = text.find(std::string("\n") + name);
        ASSERT_NE(at, std::string::npos) << name;
        const double value = std::atof(text.c_str() + at + 1 + std::strlen(name));
        EXPECT_GT(value, 0) << name;
        if (std::string(name) == "process_start_time_seconds ") {
            EXPECT_NEAR(value, static_cast<double>(std::time(nullptr)), 3600.0);
        }
    }
    EXPECT_EQ(scraper.Get("/v1/health")->status, 404); // the API is not served here
}

// This covers the whole suite, so the TEST_P that follows it also runs on both stores.
INSTANTIATE_TEST_SUITE_P(Stores, ServerMetricsTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

// The timed store answers what the store under it answers, for the calls IStore gives a default too.
TEST_P(ServerMetricsTest, TimedStoreForwardsEveryOperatorCall) {
    IStore& store = _service->Store();
    AuthReply player;
    for (int i = 0; i < 12; ++i)
        player = _service->DeviceAuth({"timed-device-1", "KR"});
    _service->Event(player.token, {"testscore", {{"floor", 3}}});
    EXPECT_EQ(store.CountTokens(_clock.nowMs),
              static_cast<std::int64_t>(TestConfig().maxLiveTokens)); // trimmed
    EXPECT_EQ(store.ListAccounts(0, 10), std::vector<AccountId>{player.accountId});
    EXPECT_TRUE(store.SetSuspended(player.accountId, true, "check", _clock.nowMs));
    EXPECT_TRUE(store.IsSuspended(player.accountId));
    EXPECT_EQ(store.RevokeTokens(player.accountId), 0); // suspending revoked them already
    EXPECT_TRUE(store.RemoveScore(player.accountId));
    EXPECT_TRUE(
        Has(_metrics.Expose(), R"(floorbreaker_store_duration_seconds_count{operation="operator"} 4)"))
        << _metrics.Expose();
}

// With the access log on, each answered request is an info line with its real status and request id.
// Series are remembered per thread for speed; each ServerMetrics still counts only what it saw.
TEST(ServerMetricsSeriesTest, EachInstanceCountsItsOwnRequests) {
    // Feeds records straight to Observe with no server in between. The event is left unset, which
    // shows up as "-" in the labels.
    const auto observe = [](ServerMetrics& metrics, int status, int times) {
        HttpRequestRecord record;
        record.route = "health";
        record.status = status;
        for (int i = 0; i < times; ++i)
            metrics.Observe(record);
    };
    // Both strings stop just before the value, so a count can be appended for an exact match, or
    // the series can be searched for whatever its value is.
    const std::string ok = R"(floorbreaker_http_requests_total{route="health",event="-",status="200"} )";
    const std::string failed = R"(floorbreaker_http_requests_total{route="health",event="-",status="503"} )";
    auto first = std::make_unique<ServerMetrics>();
    ServerMetrics second;
    // The two instances take turns on one thread with the same labels. A series remembered without
    // regard to its owner would send the third call to the wrong one; kept apart, the first has 2
    // + 1 = 3 and the second 1.
    observe(*first, 200, 2);
    observe(second, 200, 1);
    observe(*first, 200, 1);
    observe(*first, 503, 1);
    EXPECT_TRUE(Has(first->Expose(), ok + "3"));
    EXPECT_TRUE(Has(first->Expose(), failed + "1"));
    EXPECT_TRUE(Has(second.Expose(), ok + "1"));
    // Searched without a value: the series must be missing altogether, not present with a zero.
    EXPECT_EQ(second.Expose().find(failed), std::string::npos);
    // One made where the first was starts from nothing.
    first.reset();
    // The allocator may hand out the address just freed. If the remembered series were matched by
    // address alone, this count could land in memory that is gone, instead of starting at 1.
    auto third = std::make_unique<ServerMetrics>();
    observe(*third, 200, 1);
    EXPECT_TRUE(Has(third->Expose(), ok + "1"));
}

TEST(AccessLogTest, LinesCarryTheStatusAtTheDefaultLevel) {
    TestDatabase database(EStoreKind::Sqlite);
    ServerConfig config = TestConfig();
    config.http.accessLog = true;
    Service service(config, database.Open());
    std::ostringstream captured;
    const auto previous = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>(
        "access", std::make_shared<spdlog::sinks::ostream_sink_mt>(captured));
    logger->set_level(spdlog::level::info);
    spdlog::set_default_logger(logger);
    std::string requestId;
    {
        ApiServer server(service, config.http);
        const int port = server.Listen("127.0.0.1", 0);
        server.Start();
        httplib::Client api("127.0.0.1", port);
        auto signIn = api.Post("/v1/auth/device", R"({"device_id":"access-log-device-1","country":"KR"})",
                               "application/json");
        ASSERT_EQ(signIn->status, 200);
        requestId = signIn->get_header_value("X-Request-Id");
        ASSERT_EQ(api.Post("/v1/event", R"({"key":"getItem","attrs":{}})", "application/json")->status, 401);
        server.Stop();
    }
    spdlog::set_default_logger(previous);
    const std::string text = captured.str();
    EXPECT_NE(text.find("event=request route=auth_device key=- status=200"), std::string::npos) << text;
    ASSERT_FALSE(requestId.empty());
    EXPECT_NE(text.find("status=200 us="), std::string::npos);
    EXPECT_NE(text.find("request_id=" + requestId + " "), std::string::npos) << text;
    EXPECT_NE(text.find("route=event key=- status=401"), std::string::npos) << text;
    EXPECT_EQ(text.find("status=-1"), std::string::npos) << text;
}

TEST(ServerLogTest, RequestIdAndJsonLines) {
    EXPECT_TRUE(CurrentRequestId().empty());
    {
        RequestLogScope scope("req-7");
        EXPECT_EQ(CurrentRequestId(), "req-7");
        const json line = json::parse(JsonLogLine(
            "T", "info", "event=device_auth account=3 reason=\"a b=c\" done", CurrentRequestId()));
        EXPECT_EQ(line["event"], "device_auth");
        EXPECT_EQ(line["account"], "3");
        EXPECT_EQ(line["reason"], "a b=c");
        EXPECT_EQ(line["msg"], "done");
        EXPECT_EQ(line["request_id"], "req-7");
        EXPECT_EQ(line["level"], "info");
    }
    EXPECT_TRUE(CurrentRequestId().empty());
    const json own = json::parse(JsonLogLine("T", "warn", "request_id=x level=spoof", "y"));
    EXPECT_EQ(own["request_id"], "x");
    EXPECT_EQ(own["level"], "warn");
    EXPECT_THROW(ParseLogFormat("xml"), ConfigError);
}

// The server's own lines in JSON: each is one object, its key=value pairs as members.
TEST(ServerLogTest, TheServerWritesJsonLinesWhenAsked) {
    const std::string command = std::string(FB_SERVER_BINARY) + " --log-format json --listen nonsense 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> lines;
    char buffer[1024];
    while (fgets(buffer, sizeof buffer, pipe))
        lines.emplace_back(buffer);
    pclose(pipe);
    ASSERT_FALSE(lines.empty());
    const json line = json::parse(lines.back());
    EXPECT_EQ(line["level"], "error");
    EXPECT_EQ(line["event"], "config_error");
    EXPECT_NE(line["reason"].get<std::string>().find("HOST:PORT"), std::string::npos) << lines.back();
    EXPECT_TRUE(line.contains("time"));
}

} // namespace
} // namespace GameServer::Test
