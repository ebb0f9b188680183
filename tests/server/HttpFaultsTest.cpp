// The HTTP API over a store that fails or hangs: clients get plain messages with a request id, never
// the store's own text; /v1/health answers within its own limit; a request the store holds up gets an
// answer in time; an event whose commit went unconfirmed is retried without paying twice. And the
// development identity provider serves this machine only, and the rate limits hold per address and token.
#include "FaultyStore.h"
#include "RawClient.h"
#include "TestSupport.h"
#include "server/ServiceError.h"
#include "server/api/HttpApi.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <future>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace GameServer::Test {
namespace {

using nlohmann::json;

// Each test runs a real service and server over a FaultyStore around a SQLite database. Tests sign
// in while the store works, then set *_before or *_afterCommit to make it throw, or call Hang to
// make it block until Release. Some tests build a second service on the same database, or call
// HttpApi directly where the client's address matters.
class HttpFaultsTest : public testing::Test {
protected:
    void SetUp() override {
        _database = std::make_unique<TestDatabase>(EStoreKind::Sqlite);
        _config = TestConfig();
        // Short limits keep the tests quick, since a hung store costs a request its whole limit.
        // The client's own limit of 10 s lies far above both, so what a test sees is the server's
        // answer and not the client giving up.
        _config.http.healthTimeoutMs = 200;
        _config.http.requestTimeoutMs = 300;
        ServiceHooks hooks;
        // The service takes its time from the test clock, so tokens and rate limits move only when
        // a test moves it. The hung-store tests get their answers without touching that clock.
        hooks.clock = _clock.Function();
        _service = std::make_unique<Service>(
            _config, std::make_unique<FaultyStore>(_database->Open(), _before, _afterCommit),
            std::move(hooks));
        _server = std::make_unique<ApiServer>(*_service, _config.http);
        _port = _server->Listen("127.0.0.1", 0);
        _server->Start();
        _client = std::make_unique<httplib::Client>("127.0.0.1", _port);
        _client->set_read_timeout(std::chrono::seconds(10));
    }

    // Release comes first, because a store call still held by Hang would never return while the
    // server and service are being taken down. The server goes before the service it was built on.
    void TearDown() override {
        Release();
        _client.reset();
        _server.reset();
        _service.reset();
    }

    // Holds every call of these methods until Release. Set once: the hook may be running meanwhile.
    void Hang(std::vector<std::string> methods) {
        *_before = [this, methods = std::move(methods)](std::string_view called) {
            if (std::find(methods.begin(), methods.end(), called) == methods.end()) return;
            std::unique_lock lock(_mutex);
            // The condition also covers a call that arrives after Release: _free is already true
            // and it passes at once. Nothing sets _free back, so a Hang after a Release holds
            // nothing.
            _released.wait(lock, [this] { return _free; });
        };
    }
    // May be called more than once, as TearDown does after a test has already released. The flag
    // is set under the mutex so that a waiting call cannot test it, miss the notification and
    // sleep on.
    void Release() {
        {
            const std::lock_guard lock(_mutex);
            _free = true;
        }
        _released.notify_all();
    }

    // Uses the same device each time, so repeated calls reach one account. An empty string means
    // the sign-in failed; call it before a hook that makes SignInDevice fail.
    std::string SignIn() {
        auto result = _client->Post(
            "/v1/auth/device", R"({"device_id": "faulty-device-0001", "country": "KR"})", "application/json");
        return result && result->status == 200 ? json::parse(result->body)["token"].get<std::string>() : "";
    }

    TestClock _clock;
    ServerConfig _config;
    // Both hooks exist but are empty from the start, since FaultyStore dereferences the pointers
    // on its calls. Tests fill them in place and must not swap the pointers, as the store would
    // keep the old ones.
    std::shared_ptr<FaultyStore::Hook> _before = std::make_shared<FaultyStore::Hook>();
    std::shared_ptr<FaultyStore::Hook> _afterCommit = std::make_shared<FaultyStore::Hook>();
    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<Service> _service;
    std::unique_ptr<ApiServer> _server;
    std::unique_ptr<httplib::Client> _client;
    int _port = 0;
    // Used by the hook on the server's threads. These members are declared after _service and so
    // are destroyed before it, which is why TearDown has to release the held calls and reset the
    // service itself.
    std::mutex _mutex;
    std::condition_variable _released;
    bool _free = false;
};

// One failure is a ServiceError and the other a plain exception. The first keeps its code and gets
// 503, the second becomes "internal" with 500, and neither passes its text on.
TEST_F(HttpFaultsTest, StoreDetailsNeverReachClients) {
    const std::string token = SignIn();
    ASSERT_FALSE(token.empty());
    *_before = [](std::string_view method) {
        if (method == "SignInDevice") {
            throw ServiceError(EServiceError::Unavailable, "store_unavailable",
                               "connection to server at \"10.9.8.7\", port 5432 failed: password "
                               "authentication failed for user \"fb\"");
        }
        if (method == "RunPlayerTransaction")
            throw std::runtime_error("disk I/O error in /var/lib/fb/game.db");
    };
    struct Case {
        const char* name;
        const char* path;
        std::string body;
        int status;
        const char* code;
    };
    const std::vector<Case> cases{
        {.name = "sign-in",
         .path = "/v1/auth/device",
         .body = R"({"device_id": "faulty-device-0002", "country": "KR"})",
         .status = 503,
         .code = "store_unavailable"},
        {.name = "event",
         .path = "/v1/event",
         .body = R"({"key": "getItem"})",
         .status = 500,
         .code = "internal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers{{"Authorization", "Bearer " + token}};
        auto result = _client->Post(c.path, headers, c.body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // Pieces of the two messages thrown above. Each reply is searched for all of them, so text
        // from either would be caught.
        for (const char* secret : {"10.9.8.7", "password", "5432", "/var/lib", "disk"})
            EXPECT_EQ(result->body.find(secret), std::string::npos) << result->body;
        const json body = json::parse(result->body);
        EXPECT_EQ(body["error"]["code"], c.code);
        // The id in the body and the one in the header must be the same, so a client can quote
        // either.
        EXPECT_EQ(body["error"]["request_id"], result->get_header_value("X-Request-Id"));
    }
}

TEST_F(HttpFaultsTest, AHungStoreGetsAnswersWithinTheirLimits) {
    const std::string token = SignIn();
    Hang({"Ping", "RunPlayerTransaction"});
    for (int i = 0; i < 2; ++i) { // the second finds the first ping still hanging
        auto health = _client->Get("/v1/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 503);
        EXPECT_EQ(json::parse(health->body)["status"], "unavailable");
    }
    // The transaction is held past the 300 ms limit. It may still commit later, so the answer is
    // outcome_unknown and not a plain failure.
    auto event = _client->Post("/v1/event", {{"Authorization", "Bearer " + token}}, R"({"key": "getItem"})",
                               "application/json");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->status, 503);
    EXPECT_EQ(json::parse(event->body)["error"]["code"], "outcome_unknown");
    Release();
    for (int i = 0; i < 100; ++i) { // the hung ping ends, and the next one finds the store well
        auto health = _client->Get("/v1/health");
        if (health && health->status == 200) return;
    }
    ADD_FAILURE() << "health never came back";
}

// A sign-in whose store answer comes after its deadline may still commit: it is answered outcome_unknown
// like an event, and its retry converges: the device's retry with the same request id gets the same
// token (none piles up), and the game-services code is still the client's to send again.
TEST_F(HttpFaultsTest, ASignInPastItsDeadlineIsUnknownAndItsRetryConverges) {
    // The code has to be fetched before the hang, and it is kept for three uses: the late try, the
    // retry and the try after it is spent.
    const auto code =
        _client->Post("/v1/dev/identity/code", R"({"email": "late@example.com"})", "application/json");
    ASSERT_TRUE(code && code->status == 200);
    const std::string gameServices = json{
        {"code", json::parse(code->body)["code"]},
        {"display_name", "late@example.com"},
        {"redirect_uri", "x"}}.dump();
    // The request id is what ties the retry to the first try, so the very same body is sent each
    // time.
    const std::string device =
        R"({"device_id": "late-device-00001", "country": "KR", "request_id": "sign-in-1"})";
    // Each of the two sign-ins is held at a different store call: the device's at SignInDevice,
    // the game-services one at FindIdentity.
    Hang({"SignInDevice", "FindIdentity"});
    for (const auto& [path, body] :
         {std::pair{"/v1/auth/device", device}, std::pair{"/v1/auth/gameservices", gameServices}}) {
        SCOPED_TRACE(path);
        const auto late = _client->Post(path, body, "application/json");
        ASSERT_TRUE(late);
        EXPECT_EQ(late->status, 503);
        EXPECT_EQ(json::parse(late->body)["error"]["code"], "outcome_unknown");
    }
    Release();
    // The first tries go on once the store answers, and commit.
    std::unique_ptr<IStore> store = _database->Open();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for both first tries to finish: two tokens, and the identity on record. The limit of
    // 60 s is real time, since the test clock stands still.
    while ((store->CountTokens(_clock.nowMs) < 2 || !store->FindIdentity("dev", "late@example.com")) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Exactly two, one from each first try. This fixes the starting point for the count of three
    // further down.
    ASSERT_EQ(store->CountTokens(_clock.nowMs), 2);
    std::string token;
    // The first pass only records the token; the second compares with it. Both answers have to be
    // 200 with the same token.
    for (int i = 0; i < 2; ++i) {
        const auto retry = _client->Post("/v1/auth/device", device, "application/json");
        ASSERT_TRUE(retry);
        ASSERT_EQ(retry->status, 200) << retry->body;
        const std::string again = json::parse(retry->body)["token"];
        if (i == 1) {
            EXPECT_EQ(again, token);
        }
        token = again;
    }
    // The first try found no identity and created the account, but its client only heard
    // outcome_unknown. The code must therefore still work, and must now lead to that account.
    const auto linked = _client->Post("/v1/auth/gameservices", gameServices, "application/json");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->status, 200) << linked->body;
    EXPECT_FALSE(json::parse(linked->body)["new_player"].get<bool>()) << "the first try's account was found";
    // One token from each first try, the game-services retry's own, and none from the device's retries.
    EXPECT_EQ(store->CountTokens(_clock.nowMs), 3);
    // The retry's answer did reach the client, so the same code is refused from now on.
    const auto spent = _client->Post("/v1/auth/gameservices", gameServices, "application/json");
    ASSERT_TRUE(spent);
    EXPECT_EQ(spent->status, 401) << "a code answered to the client is spent";
}

// A load balancer asks /v1/health: a store that answers reads but fails or hangs on writes is not well.
TEST_F(HttpFaultsTest, HealthSeesAWritePathThatFailsOrHangs) {
    *_before = [](std::string_view called) {
        // Only the write probe fails; Ping still goes through. A health check that looked at reads
        // alone would answer 200 here.
        if (called == "ProbeWrite")
            throw ServiceError(EServiceError::Unavailable, "store_unavailable", "disk full");
    };
    auto failing = _client->Get("/v1/health");
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 503);
    EXPECT_EQ(json::parse(failing->body)["problem"], "store refuses writes");

    // Replaces the throwing hook, so the next write probe blocks instead of failing.
    Hang({"ProbeWrite"});
    bool hung = false;
    // The problem text tells the two states apart: it stays "store refuses writes" until a new
    // probe runs into the hang. At 100 ms a round, 600 rounds allow about a minute. The status has
    // to be 503 in each round, with no healthy answer in between.
    for (int i = 0; i < 600 && !hung; ++i) { // the last write's failure is answered until the next is due
        auto health = _client->Get("/v1/health");
        ASSERT_TRUE(health);
        ASSERT_EQ(health->status, 503) << health->body;
        hung = json::parse(health->body)["problem"] == "store not answering";
        if (!hung) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(hung);
    Release();
    // Again about a minute, since health turns good only after the held probe has ended and a
    // write has gone through.
    for (int i = 0; i < 600; ++i) {
        auto health = _client->Get("/v1/health");
        if (health && health->status == 200) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "health never came back once writes went through";
}

TEST_F(HttpFaultsTest, AnEventWhoseCommitWentUnconfirmedIsRetriedWithoutPayingTwice) {
    const std::string token = SignIn();
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    // The request id marks all three sends below as one purchase. Without it each send would count
    // as a new upgrade.
    const std::string spend = R"({"key": "statupgrade", "attrs": {"stat": 0}, "request_id": "upgrade-1"})";
    // Sent without a request id. It takes the stat from level 0 to 1 for nothing, so that the next
    // upgrade is one that costs something.
    auto first = _client->Post("/v1/event", auth, R"({"key": "statupgrade", "attrs": {"stat": 0}})",
                               "application/json");
    ASSERT_TRUE(first && first->status == 200);
    // The next commit lands, but its answer is lost on the way back, as when the database goes down.
    std::atomic<int> lost{1};
    *_afterCommit = [&](std::string_view) {
        // fetch_sub returns the value before the subtraction: 1 for the first commit, which
        // throws, then 0 and below, which pass. It is atomic because the hook runs on the server's
        // threads.
        if (lost.fetch_sub(1) > 0)
            throw ServiceError(EServiceError::Unavailable, "store_unavailable",
                               "server closed the connection");
    };
    auto unsure = _client->Post("/v1/event", auth, spend, "application/json");
    ASSERT_TRUE(unsure);
    // The upgrade is already in the database at this point; only its answer was lost. The client
    // must be told that the outcome is unknown, not that the upgrade failed.
    EXPECT_EQ(unsure->status, 503);
    EXPECT_EQ(json::parse(unsure->body)["error"]["code"], "outcome_unknown");
    auto retried = _client->Post("/v1/event", auth, spend, "application/json");
    ASSERT_TRUE(retried);
    ASSERT_EQ(retried->status, 200);
    const json script = json::parse(retried->body)["script"];
    EXPECT_EQ(script["atk"], 2); // the level the lost commit reached, not one more
    // One more send after a confirmed answer must give the same script again, not a further level.
    auto again = _client->Post("/v1/event", auth, spend, "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(json::parse(again->body)["script"], script);
    std::int64_t paid = 0;
    for (const LedgerEntry& entry : _service->Store().LoadLedger(_service->Authenticate(token))) {
        // Payments are negative entries, so subtracting them gives the amount paid: 0 - (-1000) =
        // 1000. A second payment would make the sum larger.
        if (entry.eventKey == "statupgrade") paid -= entry.delta;
    }
    EXPECT_EQ(paid, 1000); // level 0 is free, level 1 costs 1000, once
}

// Holds both workers of a two-thread server inside the store, then asks for a leaderboard that was
// read before.
TEST_F(HttpFaultsTest, ALeaderboardReadThatNeedsNoStoreIsAnsweredWhileEveryWorkerWaitsOnIt) {
    ServerConfig config = _config;
    config.http.threads = 2;
    config.store.leaderboardSyncMs = 3'600'000; // no reading of other nodes' scores during the test
    ServiceHooks hooks;
    hooks.clock = _clock.Function();
    // Built on the same database and the same hooks as the fixture's service, so Hang and Release
    // work on this one too.
    Service service(config, std::make_unique<FaultyStore>(_database->Open(), _before, _afterCommit),
                    std::move(hooks));
    ApiServer server(service, config.http);
    const int port = server.Listen("127.0.0.1", 0);
    server.Start();
    httplib::Client client("127.0.0.1", port);
    auto signIn = client.Post("/v1/auth/device", R"({"device_id": "reader-device-0001", "country": "KR"})",
                              "application/json");
    ASSERT_TRUE(signIn && signIn->status == 200);
    const httplib::Headers auth{
        {"Authorization", "Bearer " + json::parse(signIn->body)["token"].get<std::string>()}};
    // Read once while the store still works. The read further down asks for the same path and must
    // give the same body.
    auto first = client.Get("/v1/leaderboard/HIGH_SCORE?count=5", auth);
    ASSERT_TRUE(first && first->status == 200);

    Hang({"RunPlayerTransaction"});
    std::vector<std::future<int>> events;
    for (int i = 0; i < 2; ++i) { // one per worker, each held by the store
        // std::launch::async starts each event on its own thread at once; a deferred one would
        // only run at get(), and the two would not be held together. Each has its own client,
        // because one client sends its requests one after the other.
        events.push_back(std::async(std::launch::async, [&] {
            httplib::Client own("127.0.0.1", port);
            auto answer = own.Post("/v1/event", auth, R"({"key": "statupgrade", "attrs": {"stat": 0}})",
                                   "application/json");
            // Status 0 stands for no answer and fails the comparison with 503.
            return answer ? answer->status : 0;
        }));
    }
    // The events are answered when their time limit runs out, but the store calls behind them stay
    // held until Release. The read that follows therefore meets a server whose two workers are
    // both still waiting.
    for (auto& event : events)
        EXPECT_EQ(event.get(), 503);
    auto read = client.Get("/v1/leaderboard/HIGH_SCORE?count=5", auth);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(read->body, first->body);
    // Has to come before Stop, so that the held calls can end and the workers with them.
    Release();
    server.Stop();
}

// Runs one request through the API as if from `address`.
HttpResponse Through(HttpApi& api, HttpRequest request) {
    // Handle may answer at once or later from another thread; get() covers both by waiting for the
    // promise. The callback refers to locals of this function, which stay alive because it does
    // not return before the answer. A request must be answered once: a second set_value would
    // throw, and with no answer at all this waits for good.
    std::promise<HttpResponse> answered;
    auto future = answered.get_future();
    api.Handle(std::move(request), Responder::ToCallback([&](HttpResponse response) {
                   answered.set_value(std::move(response));
               }));
    return future.get();
}

// Requests are built by hand, since over a local socket they would all come from loopback.
TEST_F(HttpFaultsTest, TheDevelopmentIdentityProviderServesThisMachineOnly) {
    HttpRequest request;
    request.method = "POST";
    request.path = "/v1/dev/identity/code";
    request.body = R"({"email": "alice@example.com"})";
    request.remoteAddress = "203.0.113.9";
    request.remoteLoopback = false;
    HttpApi api(*_service, _config.http);
    const HttpResponse remote = Through(api, request);
    EXPECT_EQ(remote.status, 403);
    EXPECT_EQ(json::parse(remote.body)["error"]["code"], "dev_identity_local");
    // The code "c" was never given out, yet the answer is 403 and not the 401 for a bad code, so
    // the address is checked before the code.
    request.path = "/v1/auth/gameservices";
    request.body = R"({"code": "c", "display_name": "alice@example.com", "redirect_uri": "x"})";
    EXPECT_EQ(Through(api, request).status, 403);

    request.path = "/v1/dev/identity/code";
    request.body = R"({"email": "alice@example.com"})";
    // Only this flag changes; the address is still the remote one. It is the flag that decides
    // here.
    request.remoteLoopback = true;
    EXPECT_EQ(Through(api, request).status, 200);

    // A second, explicit setting opens it to every client.
    ServerConfig open = _config;
    open.devIdentityRemote = true;
    ServiceHooks hooks;
    hooks.clock = _clock.Function();
    // The setting is part of the service's configuration, so it takes a second service to try it.
    Service service(open, _database->Open(), std::move(hooks));
    HttpApi openApi(service, open.http);
    request.remoteLoopback = false;
    EXPECT_EQ(Through(openApi, request).status, 200);
}

// A reverse proxy on this machine, as the operations guide sets one up: it takes one request per
// connection, adds X-Forwarded-For with the address it says the client has, and relays the answer.
class ForwardingProxy {
public:
    // Binds to port 0 on loopback and reads the chosen port back with getsockname, which needs the
    // length as both input and output. The thread starts last, once the socket and port are set,
    // and a failure before that throws with no thread running.
    ForwardingProxy(int upstream, std::string clientAddress)
        : _upstream(upstream), _clientAddress(std::move(clientAddress)) {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(_fd, 8) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("proxy: cannot listen");
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { Serve(); });
    }
    // Shutting the socket down makes the waiting accept fail, which ends Serve. The thread has to
    // be joined before its std::thread member is destroyed, or the program would be terminated.
    ~ForwardingProxy() {
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
        _thread.join();
    }
    int Port() const { return _port; }

private:
    // Handles one connection at a time, and one request on each, until accept fails because the
    // destructor has closed the listening socket.
    void Serve() {
        for (;;) {
            const int client = ::accept(_fd, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            std::size_t headerEnd = std::string::npos;
            std::size_t wanted = 0;
            // A request may arrive in several pieces, so this reads on until the headers and the
            // whole body are there, or the client stops sending.
            for (;;) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
                if (headerEnd == std::string::npos &&
                    (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                    // The request ends 4 bytes past headerEnd, for the blank line, plus the length
                    // of the body. With headerEnd at 100 and "Content-Length: 29", 133 bytes are
                    // wanted. The 16 skips the header's name, colon and space. Without the header,
                    // or with the words found only in the body, the position is not below
                    // headerEnd and the body counts as empty.
                    const std::size_t length = request.find("Content-Length: ");
                    wanted =
                        headerEnd + 4 + (length < headerEnd ? std::stoul(request.substr(length + 16)) : 0);
                }
                if (headerEnd != std::string::npos && request.size() >= wanted) break;
            }
            // Goes in right after the request line, so it becomes the first header. The body is
            // untouched and its Content-Length stays right.
            request.insert(request.find("\r\n") + 2, "X-Forwarded-For: " + _clientAddress + "\r\n");
            RawClient upstream(_upstream);
            upstream.Send(request);
            const std::string response = upstream.ReadResponse();
            ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    // The port of the API server on this machine that requests are passed on to.
    int _upstream;
    std::string _clientAddress;
    int _fd = -1;
    int _port = 0;
    std::thread _thread;
};

// Behind a proxy every connection is a loopback one, so the provider's "this machine only" goes by the
// address the proxy forwards, and only when the operator names the addresses it serves.
TEST_F(HttpFaultsTest, TheDevelopmentIdentityProviderBehindAProxyServesOnlyTheClientsNamed) {
    ServerConfig config = _config;
    config.http.trustForwardedFor = true;
    // Makes fresh hooks for each service, since a service takes them over.
    const auto hooks = [this] {
        ServiceHooks made;
        made.clock = _clock.Function();
        return made;
    };
    // Trusting forwarded addresses while the list of allowed ones is empty is refused when the
    // service is built, before a request could be served.
    EXPECT_THROW(Service(config, _database->Open(), hooks()), ConfigError);

    // Loopback has to be named as well; behind a proxy it is an address like the others.
    config.devIdentityAllow = {"127.0.0.1", "198.51.100.7"};
    Service service(config, _database->Open(), hooks());
    ApiServer server(service, config.http);
    const int port = server.Listen("127.0.0.1", 0);
    server.Start();
    const struct {
        const char* client;
        int status;
    } cases[] = {
        {.client = "203.0.113.9", .status = 403},
        {.client = "198.51.100.7", .status = 200},
        {.client = "127.0.0.1", .status = 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        // The proxy's client address is fixed when it is built, so each case gets its own proxy in
        // front of the same server.
        ForwardingProxy proxy(port, c.client);
        httplib::Client client("127.0.0.1", proxy.Port());
        client.set_read_timeout(std::chrono::seconds(30));
        const auto code =
            client.Post("/v1/dev/identity/code", R"({"email": "alice@example.com"})", "application/json");
        ASSERT_TRUE(code);
        EXPECT_EQ(code->status, c.status) << code->body;
        if (c.status == 403) {
            EXPECT_EQ(json::parse(code->body)["error"]["code"], "dev_identity_local");
        }
    }
    server.Stop();
}

// Time stands still unless the test moves the clock, so each allowance can be counted exactly. The
// steps share one HttpApi and depend on what earlier ones have used up.
TEST_F(HttpFaultsTest, SignInsAndRequestsAreRateLimited) {
    HttpConfig limited = _config.http;
    limited.signInsPerMinute = 3;          // one more every 20 s
    limited.requestsPerTokenPerSecond = 2; // bursts of 4
    HttpApi api(*_service, limited);
    int devices = 0;
    // Each call signs in a new device, so what runs out is the allowance of the address and not
    // that of a device. A forwarded address is added only when one is given.
    const auto signIn = [&](const std::string& address, const std::string& forwardedFor = {}) {
        HttpRequest request;
        request.method = "POST";
        request.path = "/v1/auth/device";
        request.body =
            json{{"device_id", "limited-device-" + std::to_string(++devices)}, {"country", "KR"}}.dump();
        request.remoteAddress = address;
        request.remoteLoopback = address == "127.0.0.1";
        if (!forwardedFor.empty()) request.headers.emplace_back("X-Forwarded-For", forwardedFor);
        return Through(api, request);
    };
    // Gives 0 when the header is missing, which fails the comparisons below.
    const auto retryAfter = [](const HttpResponse& response) {
        for (const auto& [name, value] : response.headers) {
            if (name == "Retry-After") return std::stoi(value);
        }
        return 0;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(signIn("203.0.113.9").status, 200);
    const HttpResponse refused = signIn("203.0.113.9");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(json::parse(refused.body)["error"]["code"], "rate_limited");
    EXPECT_EQ(retryAfter(refused), 20);
    EXPECT_EQ(signIn("203.0.113.10").status, 200); // another address has its own allowance
    // At three a minute, 20 s bring back one sign-in: the next passes and the one after it is
    // refused.
    _clock.nowMs += 20'000;
    EXPECT_EQ(signIn("203.0.113.9").status, 200);
    EXPECT_EQ(signIn("203.0.113.9").status, 429);

    // A proxy's forwarded address counts only when the operator says the proxy is trusted.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(signIn("127.0.0.1", "198.51.100." + std::to_string(i)).status, 200);
    // The three sign-ins before it named different forwarded addresses but all counted for
    // 127.0.0.1. This fourth one is refused although its forwarded address is new.
    EXPECT_EQ(signIn("127.0.0.1", "198.51.100.7").status, 429);
    limited.trustForwardedFor = true;
    HttpApi proxied(*_service, limited);
    // Four sign-ins, one more than an address is allowed. The connection's address and the first
    // forwarded one are the same each time, so if either counted, the fourth would be refused. The
    // last entry, which differs, is the one that counts.
    for (int i = 0; i < 4; ++i) {
        HttpRequest request;
        request.method = "POST";
        request.path = "/v1/auth/device";
        request.body = json{{"device_id", "proxied-device-" + std::to_string(i)}, {"country", "KR"}}.dump();
        request.remoteAddress = "127.0.0.1";
        request.remoteLoopback = true;
        request.headers.emplace_back("X-Forwarded-For", "10.0.0.1, 198.51.100." + std::to_string(i));
        EXPECT_EQ(Through(proxied, request).status, 200);
    }

    // Everything else counts per token.
    const auto event = [&](const std::string& token) {
        HttpRequest request;
        request.method = "POST";
        request.path = "/v1/event";
        request.body = R"({"key": "getItem"})";
        // This address has just used up its sign-ins, yet the events below pass: they do not draw
        // on that allowance.
        request.remoteAddress = "203.0.113.9";
        request.headers.emplace_back("Authorization", "Bearer " + token);
        return Through(api, request);
    };
    // Two devices and so two tokens, both from one address that has not been used yet.
    const std::string first = json::parse(signIn("203.0.113.11").body)["token"];
    const std::string second = json::parse(signIn("203.0.113.11").body)["token"];
    // Four at the same instant are the whole burst, so the fifth is refused.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(event(first).status, 200);
    const HttpResponse busy = event(first);
    EXPECT_EQ(busy.status, 429);
    // At two a second the next request is due after half a second; the header holds whole seconds,
    // so it says 1.
    EXPECT_EQ(retryAfter(busy), 1);
    EXPECT_EQ(event(second).status, 200);
    // One second brings back two requests, so two pass and the third is refused. The earlier
    // refusal has not cost the token anything.
    _clock.nowMs += 1000;
    EXPECT_EQ(event(first).status, 200);
    EXPECT_EQ(event(first).status, 200);
    EXPECT_EQ(event(first).status, 429);
}

} // namespace
} // namespace GameServer::Test
