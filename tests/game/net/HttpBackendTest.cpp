// HttpBackend on a bad network and over TLS, against a real server on 127.0.0.1: an event whose reply
// is lost is sent again with the same request id and credited once; tries are bounded; a server that
// turns a request away is asked again; https:// checks the server's certificate and name.
#include "game/backends/HttpBackend.h"

#include "NetTestFixture.h"
#include "game/net/RewardGold.h"
#include "game/net/Session.h"
#include "game/state/DataManager.h"
#include "server/Service.h"
#include "server/api/HttpApi.h"
#include "server/store/StoreFactory.h"
#include "support/TempFolder.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Varnel::Testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A floorbreaker-server in this process on an ephemeral loopback port, over a SQLite file.
struct LocalServer {
    // Port 0 lets the system pick a free port, so parallel test runs do not collide. Listen
    // returns the port that was picked, and requests are served from Start on.
    explicit LocalServer(const fs::path& folder) {
        GameServer::ServerConfig config;
        config.database = "sqlite:" + (folder / "server.db").string();
        config.http.threads = 2;
        service = std::make_unique<GameServer::Service>(config,
                                                        GameServer::OpenStore(config.database, config.store));
        server = std::make_unique<GameServer::ApiServer>(*service, service->Config().http);
        port = server->Listen("127.0.0.1", 0);
        server->Start();
    }

    // How many times the player's ledger shows `eventKey`.
    std::size_t Entries(const std::string& token, const std::string& eventKey) {
        // The player is found through the token, so after a revoked session a test has to pass the
        // renewed token.
        std::size_t count = 0;
        for (const auto& entry : service->Store().LoadLedger(service->Authenticate(token))) {
            if (entry.eventKey == eventKey) ++count;
        }
        return count;
    }

    // The order of these two matters: members are destroyed in reverse, so the API server goes
    // before the service it was given by reference.
    std::unique_ptr<GameServer::Service> service;
    std::unique_ptr<GameServer::ApiServer> server;
    int port = 0;
};

// A proxy between client and server, one connection at a time. For the first `drop` events it forwards
// the request and then closes the connection instead of answering, as a phone network that loses the
// reply; for the first `refuse` events it answers 429 itself.
class FlakyProxy {
public:
    // The socket listens and the port is known before the thread starts, so a client may connect
    // as soon as the constructor returns.
    FlakyProxy(int upstreamPort, int drop, int refuse)
        : _upstream("127.0.0.1", upstreamPort), _drop(drop), _refuse(refuse) {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address has port 0, so bind chooses a free one and getsockname writes it back into
        // the same struct. It comes after bind, as there is no port to read before.
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(_listener, 8) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the proxy cannot listen");
        }
        port = ntohs(address.sin_port);
        _thread = std::thread([this] { Run(); });
    }
    // The flag is set first, then shutdown wakes a thread blocked in accept, which sees the flag
    // and leaves its loop. The descriptor is closed after the join, so its number cannot be reused
    // while the thread still holds it. A client connection still being served holds up the join
    // until the client closes it, so the backend has to be destroyed before the proxy.
    ~FlakyProxy() {
        _stopping = true;
        ::shutdown(_listener, SHUT_RDWR);
        _thread.join();
        ::close(_listener);
    }

    int port = 0;
    std::atomic<int> eventsForwarded{0};

private:
    void Run() {
        while (!_stopping) {
            const int connection = ::accept(_listener, nullptr, nullptr);
            // Going back to the loop condition is also how the thread ends: after the shutdown
            // accept fails and _stopping is already true.
            if (connection < 0) continue;
            // Blocks until this client is done, so a second connection waits in the listen queue
            // meanwhile.
            Serve(connection);
            ::close(connection);
        }
    }

    // Adds what has arrived to the buffer, at most 4096 bytes a call. False means that the peer
    // closed the connection (0) or that reading failed (negative).
    static bool ReadMore(int connection, std::string& buffer) {
        char chunk[4096];
        const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // Expects the head without its closing blank line. The search starts after the first line
    // break, which skips the request line. Returns an empty string when the header is absent.
    static std::string HeaderValue(const std::string& head, const char* name) {
        std::size_t at = 0;
        while ((at = head.find("\r\n", at)) != std::string::npos) {
            at += 2;
            const std::size_t colon = head.find(':', at);
            // The last header has no line break behind it, so end is npos there and the value runs
            // to the end of the head.
            const std::size_t end = head.find("\r\n", at);
            // A colon beyond the line's end belongs to a later header, so this line has no name to
            // compare.
            if (colon == std::string::npos || colon > end) continue;
            // Header names ignore case. The length test is needed because the comparison covers
            // just the characters before the colon: a header called Content would otherwise match
            // Content-Length.
            if (::strncasecmp(head.c_str() + at, name, colon - at) == 0 && std::strlen(name) == colon - at) {
                std::size_t start = head.find_first_not_of(' ', colon + 1);
                return head.substr(start, (end == std::string::npos ? head.size() : end) - start);
            }
        }
        return {};
    }

    // Handles requests one after another on a kept-open connection. Returning without an answer
    // makes Run close it, which the client sees as a lost reply.
    void Serve(int connection) {
        std::string buffer;
        for (;;) {
            std::size_t end;
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the head is in the buffer.
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                if (!ReadMore(connection, buffer)) return;
            }
            const std::string head = buffer.substr(0, end);
            // The 4 is the length of the blank-line marker. What follows is the start of the body
            // and stays in the buffer.
            buffer.erase(0, end + 4);
            const std::string method = head.substr(0, head.find(' '));
            // For "POST /v1/event HTTP/1.1" the method has 4 characters, so the path starts at 5
            // and runs to the next space, giving /v1/event.
            const std::size_t pathStart = method.size() + 1;
            const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
            const std::string lengthText = HeaderValue(head, "Content-Length");
            // A request without the header, such as a GET, has no body to wait for.
            const std::size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
            while (buffer.size() < length) {
                if (!ReadMore(connection, buffer)) return;
            }
            const std::string body = buffer.substr(0, length);
            // Bytes beyond this body belong to the next request and are kept for the next round.
            buffer.erase(0, length);

            // Faults are limited to events. The sign-in passes through untouched, so a test has
            // its token before the trouble starts.
            const bool event = path == "/v1/event";
            std::string answer;
            if (event && _refuse > 0) {
                // The server does not see this try, so it is neither credited nor counted in
                // eventsForwarded. Retry-After is 0 to keep the test from waiting.
                --_refuse;
                const std::string error = R"({"error": {"code": "rate_limited", "message": "slow down"}})";
                answer =
                    "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 0\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    std::to_string(error.size()) + "\r\n\r\n" + error;
            } else {
                httplib::Headers headers;
                // Of the client's headers the server gets just the token; the content type is
                // given to Post below.
                if (const std::string auth = HeaderValue(head, "Authorization"); !auth.empty())
                    headers.emplace("Authorization", auth);
                auto result = method == "GET"
                                  ? _upstream.Get(path.c_str(), headers)
                                  : _upstream.Post(path.c_str(), headers, body, "application/json");
                // Without an upstream answer there is nothing to pass on, so the connection is
                // closed.
                if (!result) return;
                if (event) {
                    // Counted before the drop, so the number includes tries whose reply is then
                    // lost.
                    ++eventsForwarded;
                    if (_drop > 0) {
                        --_drop;
                        return; // applied by the server, but the client never hears of it
                    }
                }
                // The client gets the server's status number and body. Content-Length tells it
                // where the body ends, which lets the connection stay open for another request.
                answer = "HTTP/1.1 " + std::to_string(result->status) +
                         " OK\r\nContent-Type: application/json\r\n"
                         "Content-Length: " +
                         std::to_string(result->body.size()) + "\r\n\r\n" + result->body;
            }
            // MSG_NOSIGNAL turns writing to a client that has gone into an error; the default
            // signal would end the whole test process. After a partial write the connection cannot
            // be used further.
            if (::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(answer.size()))
                return;
        }
    }

    httplib::Client _upstream;
    // Once the thread runs, both counters are touched by it alone and need no lock.
    // eventsForwarded and _stopping are shared with the test's thread and are atomic.
    int _drop;
    int _refuse;
    int _listener = -1;
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

// Gives each test a server of its own over an empty database, and helpers that turn the backend's
// callbacks into plain return values.
class HttpBackendTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        _scratch = std::make_unique<TestSupport::TempFolder>("fb-http-backend");
        _folder = _scratch->Path();
        server = std::make_unique<LocalServer>(_folder);
    }
    void TearDown() override {
        // The server goes first because its database file lies in the scratch folder.
        server.reset();
        _scratch.reset();
        NetTest::TearDown();
    }

    // The client's files are kept under the scratch folder, so no device id from the user's own
    // data directory is used. The retry delay of 1 ms lets a full round of failed tries end
    // quickly.
    Web::HttpBackend::Options OptionsFor(int port) const {
        Web::HttpBackend::Options options;
        options.port = port;
        options.dataDirectory = _folder / "client";
        options.country = "KR";
        options.healthInterval = 0ms;
        options.retryDelay = 1ms;
        return options;
    }

    // The callback runs on this thread through the dispatcher, so waiting has to keep running its
    // queue; simply blocking would never see the reply. After 30 s the test is marked as failed
    // and gets a default reply instead of hanging.
    template <typename Reply> Reply Wait(std::optional<Reply>& reply) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!reply && std::chrono::steady_clock::now() < deadline) {
            dispatcher.RunPending();
            std::this_thread::yield();
        }
        if (!reply) ADD_FAILURE() << "no reply";
        return reply.value_or(Reply{});
    }

    // The callback writes to a local by reference, which works because Wait keeps this frame alive
    // until the reply is in.
    Web::AuthenticationResponse SignIn(Web::HttpBackend& http) {
        std::optional<Web::AuthenticationResponse> reply;
        http.DeviceAuthentication([&](const auto& r) { reply = r; });
        return Wait(reply);
    }

    Web::LogEventResponse Send(Web::HttpBackend& http, const std::string& key) {
        std::optional<Web::LogEventResponse> reply;
        http.LogEvent(Web::LogEventRequest(key), [&](const auto& r) { reply = r; });
        return Wait(reply);
    }

    std::unique_ptr<TestSupport::TempFolder> _scratch;
    fs::path _folder;
    std::unique_ptr<LocalServer> server;
};

TEST_F(HttpBackendTest, AnEventWhoseReplyIsLostIsSentAgainAndCreditedOnce) {
    struct Case {
        const char* name;
        int drop;
        int refuse;
        bool answered;
        int forwarded; // tries that reached the server
    };
    // The forwarded counts follow from a limit of four tries. Three lost replies and one that
    // arrives make 4. Two answers of 429 stop at the proxy, so just the third try makes 1. With 9
    // to drop, all four tries are lost and the backend reports an error.
    const Case cases[] = {
        {.name = "reply lost three times", .drop = 3, .refuse = 0, .answered = true, .forwarded = 4},
        {.name = "turned away twice", .drop = 0, .refuse = 2, .answered = true, .forwarded = 1},
        {.name = "lost more often than it is tried",
         .drop = 9,
         .refuse = 0,
         .answered = false,
         .forwarded = 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the backend, so it is destroyed after it; its destructor waits for the
        // backend's connection to close.
        FlakyProxy proxy(server->port, c.drop, c.refuse);
        Web::HttpBackend::Options options = OptionsFor(proxy.port);
        options.dataDirectory = _folder / c.name; // a player of its own
        Web::HttpBackend http(dispatcher, options);
        const Web::AuthenticationResponse auth = SignIn(http);
        ASSERT_FALSE(auth.HasErrors) << auth.Error;
        const Web::LogEventResponse reply = Send(http, "rewardgold");
        EXPECT_EQ(reply.HasErrors, !c.answered) << reply.Error;
        EXPECT_EQ(proxy.eventsForwarded.load(), c.forwarded);
        // One entry is expected in the last case as well: the client is told of a failure, but the
        // first try was applied. The cases share one server, and the count holds because each
        // signs in as a different player.
        EXPECT_EQ(server->Entries(auth.AuthToken, "rewardgold"), 1u);
        // The next event is one of its own, not a retry of the last.
        if (c.answered) {
            EXPECT_FALSE(Send(http, "rewardgold").HasErrors);
            EXPECT_EQ(server->Entries(auth.AuthToken, "rewardgold"), 2u);
        }
    }
}

// Through the event frame, as the screens send: a failed event reaches the reporter after the backend's own
// tries, and its Retry sends the same request id; a revoked session signs in again and resends once.
class EventFrameOverHttpTest : public HttpBackendTest {
protected:
    void SetUp() override {
        HttpBackendTest::SetUp();
        Web::NetworkViews::SetFailureReporter(
            [this](Web::EventFailureReport report) { reports.push_back(report); });
    }
    // The reporter captures this fixture and the renewers capture locals of the tests, so both are
    // cleared. The shared backend is dropped while the server and the dispatcher still exist.
    void TearDown() override {
        Web::NetworkViews::SetFailureReporter({});
        Web::Session::SetRenewer({});
        Web::Backend::Set(nullptr);
        HttpBackendTest::TearDown();
    }

    // Runs what the backend posts until `done`, for at most 30 s.
    bool Until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            dispatcher.RunPending();
            std::this_thread::yield();
        }
        // Asked once more after the loop, so a condition met just at the deadline still counts.
        return done();
    }

    std::vector<Web::EventFailureReport> reports;
};

// The backend's four tries use up the four drops. The player's Retry is forwarded as number 5 and
// is the first whose reply comes back.
TEST_F(EventFrameOverHttpTest, AnOutageEndsInARetryThatSendsTheSameIdAndIsCreditedOnce) {
    // Every try of the backend loses its reply; the player's Retry gets through.
    FlakyProxy proxy(server->port, /*drop=*/4, /*refuse=*/0);
    auto http = std::make_shared<Web::HttpBackend>(dispatcher, OptionsFor(proxy.port));
    Web::Backend::Set(http);
    const Web::AuthenticationResponse auth = SignIn(*http);
    ASSERT_FALSE(auth.HasErrors) << auth.Error;
    int completions = 0;
    Web::RewardGold::SendPacket([&] { ++completions; });
    ASSERT_TRUE(Until([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].Failure, Web::EFailure::Unavailable);
    ASSERT_TRUE(reports[0].Retry);
    EXPECT_EQ(proxy.eventsForwarded.load(), 4);
    EXPECT_EQ(server->Entries(auth.AuthToken, "rewardgold"), 1u) << "applied by the first try already";
    reports[0].Retry();
    ASSERT_TRUE(Until([&] { return completions == 1; }));
    EXPECT_EQ(proxy.eventsForwarded.load(), 5);
    EXPECT_EQ(server->Entries(auth.AuthToken, "rewardgold"), 1u)
        << "the retry was answered from the kept reply";
    EXPECT_EQ(reports.size(), 1u);
    // The proxy serves one connection at a time: the backend's goes first.
    Web::Backend::Set(nullptr);
    // The proxy is destroyed at the end of this test, before TearDown runs. If a backend were
    // still held then, its open connection would keep the proxy's destructor waiting in join.
    http.reset();
}

TEST_F(EventFrameOverHttpTest, ARevokedSessionSignsInAgainAndTheEventIsSentOnce) {
    auto http = std::make_shared<Web::HttpBackend>(dispatcher, OptionsFor(server->port));
    Web::Backend::Set(http);
    ASSERT_FALSE(SignIn(*http).HasErrors);
    int renewals = 0;
    std::string renewed;
    Web::Session::SetRenewer([&](Web::Session::Done done) {
        ++renewals;
        // done is copied because the reply comes after the renewer has returned and its parameter
        // is gone. The other captures are locals of the test, which is still waiting in Until by
        // then.
        http->DeviceAuthentication([&, done](const Web::AuthenticationResponse& reply) {
            renewed = reply.AuthToken;
            done(reply.HasErrors ? reply.Failure : Web::EFailure::None);
        });
    });
    // The operator revokes the player's tokens (the only account of this store) before the event.
    ASSERT_GT(server->service->Store().RevokeTokens(1), 0);
    int completions = 0;
    Web::RewardGold::SendPacket([&] { ++completions; });
    ASSERT_TRUE(Until([&] { return completions == 1; })) << (reports.empty() ? "" : reports[0].Detail);
    EXPECT_EQ(renewals, 1);
    EXPECT_TRUE(reports.empty());
    // Looked up with the new token, since the first one was revoked. One entry shows that the
    // refused send left nothing in the ledger.
    EXPECT_EQ(server->Entries(renewed, "rewardgold"), 1u);
}

TEST_F(EventFrameOverHttpTest, ASuspendedAccountIsReportedAndNotRetried) {
    // With nothing to drop or refuse the proxy serves purely as a counter of the events that reach
    // the server.
    FlakyProxy proxy(server->port, /*drop=*/0, /*refuse=*/0);
    auto http = std::make_shared<Web::HttpBackend>(dispatcher, OptionsFor(proxy.port));
    Web::Backend::Set(http);
    ASSERT_FALSE(SignIn(*http).HasErrors);
    // Suspending revokes the tokens too: the game signs in again, and the sign-in is what is refused.
    Web::Session::SetRenewer([&](Web::Session::Done done) {
        http->DeviceAuthentication([done](const Web::AuthenticationResponse& reply) {
            done(reply.HasErrors ? reply.Failure : Web::EFailure::None);
        });
    });
    ASSERT_TRUE(server->service->Store().SetSuspended(1, true, "test", 0));
    Web::RewardGold::SendPacket([] {});
    ASSERT_TRUE(Until([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].Failure, Web::EFailure::Suspended);
    EXPECT_FALSE(reports[0].Retry);
    // The one event was turned away for its revoked token. The failed sign-in goes to another path
    // and is not counted, and no resend follows it.
    EXPECT_EQ(proxy.eventsForwarded.load(), 1);
    Web::Backend::Set(nullptr);
    http.reset();
}

// A certificate for `names` (subjectAltName syntax) signed by itself, or false when openssl is missing.
bool MakeCertificate(const fs::path& folder, const std::string& stem, const std::string& names) {
    // The certificate is its own issuer, so the same .pem can be shown by the server and given to
    // the client as its authority. The names go into subjectAltName; the common name is the same
    // for each certificate and matches none of the hosts used here.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=floorbreaker-test -addext subjectAltName=" +
        names + " -keyout '" + (folder / (stem + ".key")).string() + "' -out '" +
        (folder / (stem + ".pem")).string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// TLS in front of the server, as a terminating proxy would put it.
class TlsFront {
public:
    // Decrypts each request, passes it on over plain HTTP and returns the status and body, so the
    // server behind it needs no TLS of its own.
    TlsFront(const fs::path& folder, const std::string& stem, int upstreamPort)
        : _server((folder / (stem + ".pem")).c_str(), (folder / (stem + ".key")).c_str()),
          _upstream("127.0.0.1", upstreamPort) {
        const auto forward = [this](const httplib::Request& request, httplib::Response& response) {
            httplib::Headers headers;
            // The token has to be passed on, or the server could not tell whose request it is.
            if (request.has_header("Authorization"))
                headers.emplace("Authorization", request.get_header_value("Authorization"));
            auto result =
                request.method == "GET"
                    ? _upstream.Get(request.path.c_str(), request.params, headers)
                    : _upstream.Post(request.path.c_str(), headers, request.body, "application/json");
            if (!result) {
                // Tells the client that the front was reached but the server behind it was not.
                response.status = 502;
                return;
            }
            response.status = result->status;
            response.set_content(result->body, "application/json");
        };
        // The pattern matches every path, so the front needs no list of the server's routes.
        _server.Get(".*", forward);
        _server.Post(".*", forward);
        // Binding happens here and not in the thread, so the port is known when the constructor
        // returns.
        port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
    }
    // stop makes listen_after_bind return, which lets the join finish; a thread still joinable at
    // its destruction would end the process.
    ~TlsFront() {
        _server.stop();
        _thread.join();
    }
    int port = 0;

private:
    httplib::SSLServer _server;
    httplib::Client _upstream;
    std::thread _thread;
};

TEST_F(HttpBackendTest, HttpsChecksTheServersCertificateAndName) {
    if (!MakeCertificate(_folder, "right", "DNS:localhost,IP:127.0.0.1") ||
        !MakeCertificate(_folder, "wrong", "DNS:elsewhere.example")) {
        GTEST_SKIP() << "openssl cannot make test certificates here";
    }
    struct Case {
        const char* name;
        const char* certificate; // what the server shows
        bool trusted;            // the client is given it as its authority
        bool signsIn;
    };
    // The first case fails for want of a known authority, the third because the certificate names
    // another host than the address the client connects to. The second differs from each in one
    // point, which shows that both checks are made.
    const Case cases[] = {
        {.name = "unknown authority", .certificate = "right", .trusted = false, .signsIn = false},
        {.name = "trusted, for this address", .certificate = "right", .trusted = true, .signsIn = true},
        {.name = "trusted, for another name", .certificate = "wrong", .trusted = true, .signsIn = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsFront front(_folder, c.certificate, server->port);
        Web::HttpBackend::Options options = OptionsFor(front.port);
        options.tls = true;
        // Without this the client has been given nothing that vouches for the self-signed
        // certificate.
        if (c.trusted) options.caFile = (_folder / (std::string(c.certificate) + ".pem")).string();
        // A directory per case means a new device id, so a sign-in that gets through creates a new
        // account.
        options.dataDirectory = _folder / c.name;
        // Taken anew for each case because they share one server: the count goes 0 to 0, then 0 to
        // 1, then stays at 1.
        const std::int64_t accounts = server->service->Store().CountAccounts();
        Web::HttpBackend http(dispatcher, options);
        const Web::AuthenticationResponse auth = SignIn(http);
        EXPECT_EQ(auth.HasErrors, !c.signsIn) << auth.Error;
        // Refused before anything was sent: the device id never left the client.
        EXPECT_EQ(server->service->Store().CountAccounts(), accounts + (c.signsIn ? 1 : 0));
        if (c.signsIn) {
            // Shows that requests after the sign-in, which carry the token, pass over TLS too.
            EXPECT_FALSE(Send(http, "getItem").HasErrors);
        }
    }
}

} // namespace
} // namespace Varnel::Testing
