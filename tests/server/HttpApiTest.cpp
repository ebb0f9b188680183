// The HTTP API on an ephemeral loopback port: sign-in, "getItem", the leaderboard, and a table of bad
// requests, each answered with its error and no change of state.
#include "server/api/HttpApi.h"

#include "TestSupport.h"

#include <httplib.h>
#include <thread>

namespace GameServer::Test {
namespace {

using nlohmann::json;

// Each test gets its own server over the fixture's service, and one client that keeps its
// connection open between requests. Send turns a request into a status and parsed JSON, and SignIn
// and GetItem build on it. Tests reach around HTTP only to move the clock or to ask the store
// directly.
class HttpApiTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // A skip in the base set-up returns only from that function, so this one has to stop by
        // itself. _server then stays null, which TearDown checks.
        if (IsSkipped()) return;
        _server = std::make_unique<ApiServer>(*_service, _service->Config().http);
        // Port 0 lets the system pick a free port, so test runs side by side do not collide. The
        // client needs the number returned here.
        _port = _server->Listen("127.0.0.1", 0);
        ASSERT_GT(_port, 0);
        _server->Start();
        _client = std::make_unique<httplib::Client>("127.0.0.1", _port);
        // Requests are small, and without this the system may hold one back while it waits for an
        // acknowledgement, which slows a table of many requests.
        _client->set_tcp_nodelay(true);
        _client->set_keep_alive(true);
    }

    // The order runs from the outside in: the client drops its open connection, the server stops,
    // and only then does the base take down the service the server was built on.
    void TearDown() override {
        if (_server) {
            _client.reset();
            _server->Stop();
            _server.reset();
        }
        ServiceFixture::TearDown();
    }

    // Status 0 with a null body stands for no answer at all. A reply that is not JSON gives a
    // discarded value, for which is_object() is false.
    struct Answer {
        int status = 0;
        json body;
    };

    // An empty token sends no Authorization header. A token that begins with "Basic" is sent as it
    // is, to try another scheme, and any other gets the prefix: "abc" goes out as "Bearer abc".
    // The body is ignored for GET.
    Answer Send(const std::string& method, const std::string& path, const std::string& body,
                const std::string& token = {}) {
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", token.rfind("Basic", 0) == 0 ? token : "Bearer " + token);
        httplib::Result result = method == "GET"
                                     ? _client->Get(path.c_str(), headers)
                                     : _client->Post(path.c_str(), headers, body, "application/json");
        // The result is empty when the connection failed or timed out. The failure recorded here
        // does not stop the test, so the caller goes on with status 0 and its own checks fail too.
        if (!result) {
            ADD_FAILURE() << method << " " << path << " got no answer";
            return {};
        }
        // With exceptions turned off, a reply that is not JSON does not throw out of the test but
        // comes back as a discarded value.
        return {result->status, json::parse(result->body, nullptr, false)};
    }

    // Signing in again with the same device id reaches the same player, so tests use a different
    // id for each player they need. A reply without a token gives an empty string, and Send then
    // leaves the header out.
    std::string SignIn(const std::string& device) {
        Answer answer =
            Send("POST", "/v1/auth/device", json{{"device_id", device}, {"country", "KR"}}.dump());
        EXPECT_EQ(answer.status, 200);
        return answer.body.value("token", "");
    }

    // Returns only the body, which is enough to compare a player's state before and after.
    json GetItem(const std::string& token) {
        return Send("POST", "/v1/event", R"({"key": "getItem", "attrs": {}})", token).body;
    }

    std::unique_ptr<ApiServer> _server;
    std::unique_ptr<httplib::Client> _client;
    int _port = 0;
};

// The steps build on each other: the guest's token is used for the link, and the linked name then
// shows on the leaderboard.
TEST_P(HttpApiTest, SignInLoadAndLeaderboardOverHttp) {
    EXPECT_EQ(Send("GET", "/v1/health", "").body["status"], "ok");

    Answer first = Send("POST", "/v1/auth/device", R"({"device_id": "test-phone-000001", "country": "KR"})");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body["new_player"], true);
    // The whole script is compared, so one more member in it would fail the test.
    EXPECT_EQ(first.body["script"], json({{"version", "1.1"}}));
    // The same device id again must find the first account. The token of this second answer is the
    // one used from here on.
    Answer again = Send("POST", "/v1/auth/device", R"({"device_id": "test-phone-000001", "country": "KR"})");
    EXPECT_EQ(again.body["new_player"], false);
    const std::string token = again.body["token"];

    // No "attrs" member is sent, so this also shows that an event without attributes may leave it
    // out.
    Answer load = Send("POST", "/v1/event", R"({"key": "getItem"})", token);
    ASSERT_EQ(load.status, 200);
    EXPECT_EQ(load.body["script"]["weapon"], 2);
    EXPECT_EQ(load.body["script"]["item"].size(), 8u);

    // Game-services sign-in with the development provider, linked to the guest.
    Answer code = Send("POST", "/v1/dev/identity/code", R"({"email": "alice@example.com"})");
    ASSERT_EQ(code.status, 200);
    Answer linked = Send("POST", "/v1/auth/gameservices",
                         json{{"code", code.body["code"]},
                              {"display_name", "alice@example.com"},
                              {"redirect_uri", "http://127.0.0.1/"},
                              {"do_not_link", false},
                              {"switch_if_possible", true},
                              {"error_on_switch", false}}
                             .dump(),
                         token);
    ASSERT_EQ(linked.status, 200);
    // The guest's token went along, so the identity joins the account that token belongs to and no
    // player is created. The leaderboard below shows that player as "alice", the display name up
    // to the @.
    EXPECT_EQ(linked.body["new_player"], false);

    // The answer is not checked here; a score that was not taken shows as a missing row in the
    // next comparison.
    Send("POST", "/v1/event", R"({"key": "testscore", "attrs": {"floor": 57}})", token);
    // Used twice: for the board while one player has a score, and for the top row once there are
    // two.
    const json alone = json::parse(R"({"data": [
        {"user_name": "alice", "rank": 1, "fields": {"scorer": 57, "country": "KR"}}]})");
    EXPECT_EQ(Send("GET", "/v1/leaderboard/HIGH_SCORE?count=10", "", token).body, alone);
    // This player never gave a name, so the board shows the generated "Player2".
    const std::string other = SignIn("test-phone-000002");
    Send("POST", "/v1/event", R"({"key": "testscore", "attrs": {"floor": 12}})", other);
    // A reply kept from before the change is not given again.
    Answer board = Send("GET", "/v1/leaderboard/HIGH_SCORE?count=10", "", other);
    ASSERT_EQ(board.status, 200);
    EXPECT_EQ(board.body, json::parse(R"({"data": [
        {"user_name": "alice", "rank": 1, "fields": {"scorer": 57, "country": "KR"}},
        {"user_name": "Player2", "rank": 2, "fields": {"scorer": 12, "country": "KR"}}]})"));
    // Two rows exist by now, and count=1 cuts the list to the best one: 57 ranks above 12.
    EXPECT_EQ(Send("GET", "/v1/leaderboard/HIGH_SCORE?count=1", "", other).body, alone);
}

TEST_P(HttpApiTest, BadRequestsGetTheirErrorAndChangeNothing) {
    // An old token, expired by the time the table runs.
    const std::string expired = SignIn("test-old-phone-0001");
    // The lifetime is in seconds and the clock in milliseconds. The extra millisecond takes the
    // first token past its end: a lifetime of 3600 s would move the clock by 3,600,001 ms. The
    // second sign-in has to come after this, or its token would be expired as well.
    _clock.nowMs += _service->Config().tokenLifetimeSeconds * 1000 + 1;
    const std::string token = SignIn("test-phone-000001");
    // Both accounts exist by now, so whatever differs after the table was caused by one of its
    // requests.
    const json before = GetItem(token);
    const std::int64_t accounts = _service->Store().CountAccounts();

    // Builds 17 attributes with different names, a0 to a16, and a comma before each but the first.
    // No name repeats, so the request is refused for their number with bad_request, not for a
    // duplicate with bad_json.
    std::string manyAttrs = R"({"key": "testint", "attrs": {)";
    for (int i = 0; i < 17; ++i)
        manyAttrs += (i ? "," : "") + ("\"a" + std::to_string(i) + "\": 1");
    manyAttrs += "}}";
    // Well-formed JSON, sent with a valid token, so that its length of over 20,000 bytes is what
    // gets it refused with 413.
    const std::string huge = R"({"key": "getItem", "attrs": {}, "pad": ")" + std::string(20000, 'x') + "\"}";
    // Names n0 to n39 once each, then n7 again, far from its first use. These 41 attributes are
    // also more than the 17 refused above, yet bad_json is expected, so the repeated name has to
    // be noticed before the attributes are counted.
    std::string manyNames = R"({"key": "testint", "attrs": {)";
    for (int i = 0; i < 40; ++i)
        manyNames += "\"n" + std::to_string(i) + "\": 1, ";
    manyNames += R"("n7": 2}})";

    // One request and the refusal it must get. The path carries the query string, and the name
    // labels the row in failure messages.
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::string body;
        std::string auth; // "valid", "expired", "" or a literal token
        int status;
        const char* code;
    };
    // Rows stay close to a valid request, so that one thing is wrong. 2147483648 is one more than
    // a signed 32-bit number holds; 18446744073709551615 fits an unsigned 64-bit number but not a
    // signed one. The NUL bytes are added as separate strings because a plain literal would end at
    // the first one. A new row must not move the clock or change the player, as the checks after
    // the loop cover the whole table.
    const std::vector<Case> cases{
        {"malformed JSON", "POST", "/v1/auth/device", R"({"device_id": )", "", 400, "bad_json"},
        {"member named twice", "POST", "/v1/event", R"({"key": "getItem", "key": "testspend"})", "valid", 400,
         "bad_json"},
        {"attribute named twice", "POST", "/v1/event",
         R"({"key": "testint", "attrs": {"value": 1, "value": 2}})", "valid", 400, "bad_json"},
        {"a name repeated among many", "POST", "/v1/event", manyNames, "valid", 400, "bad_json"},
        {"body not an object", "POST", "/v1/auth/device", R"(["phone"])", "", 400, "bad_request"},
        {"missing device id", "POST", "/v1/auth/device", R"({"country": "KR"})", "", 400, "bad_request"},
        {"extra member", "POST", "/v1/auth/device", R"({"device_id": "p", "country": "KR", "admin": true})",
         "", 400, "bad_request"},
        {"device id a number", "POST", "/v1/auth/device", R"({"device_id": 12, "country": "KR"})", "", 400,
         "bad_request"},
        {"device id too long", "POST", "/v1/auth/device",
         json{{"device_id", std::string(129, 'd')}, {"country", "KR"}}.dump(), "", 400, "bad_request"},
        {"device id too short to be a credential", "POST", "/v1/auth/device",
         R"({"device_id": "p", "country": "KR"})", "", 400, "bad_request"},
        {"device id with a space", "POST", "/v1/auth/device",
         R"({"device_id": "test phone 000001", "country": "KR"})", "", 400, "bad_request"},
        {"country with quotes", "POST", "/v1/auth/device",
         R"({"device_id": "test-phone-000009", "country": "K'R"})", "", 400, "bad_request"},
        {"event without token", "POST", "/v1/event", R"({"key": "getItem"})", "", 401, "missing_token"},
        {"event with unknown token", "POST", "/v1/event", R"({"key": "getItem"})", std::string(43, 'Q'), 401,
         "bad_token"},
        {"event with another scheme", "POST", "/v1/event", R"({"key": "getItem"})", "Basic dXNlcjpwYXNz", 401,
         "bad_token"},
        {"event with expired token", "POST", "/v1/event", R"({"key": "getItem"})", "expired", 401,
         "token_expired"},
        {"unknown event key", "POST", "/v1/event", R"({"key": "getitem"})", "valid", 400, "unknown_event"},
        {"key not text", "POST", "/v1/event", R"({"key": 5})", "valid", 400, "bad_request"},
        {"attrs not an object", "POST", "/v1/event", R"({"key": "getItem", "attrs": [1]})", "valid", 400,
         "bad_request"},
        {"attribute a fraction", "POST", "/v1/event", R"({"key": "testint", "attrs": {"value": 1.5}})",
         "valid", 400, "bad_request"},
        {"attribute a string", "POST", "/v1/event", R"({"key": "testint", "attrs": {"value": "1"}})", "valid",
         400, "bad_request"},
        {"attribute beyond 32 bits", "POST", "/v1/event",
         R"({"key": "testint", "attrs": {"value": 2147483648}})", "valid", 400, "bad_request"},
        {"attribute beyond 64 bits", "POST", "/v1/event",
         R"({"key": "testspend", "attrs": {"amount": 18446744073709551615}})", "valid", 400, "bad_request"},
        {"attribute not declared", "POST", "/v1/event", R"({"key": "getItem", "attrs": {"floor": 3}})",
         "valid", 400, "bad_request"},
        {"attribute missing", "POST", "/v1/event", R"({"key": "testint", "attrs": {}})", "valid", 400,
         "bad_request"},
        {"too many attributes", "POST", "/v1/event", manyAttrs, "valid", 400, "bad_request"},
        {"request id not text", "POST", "/v1/event",
         R"({"key": "testspend", "attrs": {"amount": 1}, "request_id": 7})", "valid", 400, "bad_request"},
        {"request id with a space", "POST", "/v1/event",
         R"({"key": "testspend", "attrs": {"amount": 1}, "request_id": "a b"})", "valid", 400, "bad_request"},
        {"empty request id", "POST", "/v1/event",
         R"({"key": "testspend", "attrs": {"amount": 1}, "request_id": ""})", "valid", 400, "bad_request"},
        {"a second value after a NUL", "POST", "/v1/event",
         R"({"key": "getItem"})" + std::string(1, '\0') + R"({"key": "testspend", "attrs": {"amount": 1}})",
         "valid", 400, "bad_json"},
        {"a NUL after the value", "POST", "/v1/event", R"({"key": "getItem"})" + std::string(1, '\0'),
         "valid", 400, "bad_json"},
        {"text after the value", "POST", "/v1/event", R"({"key": "getItem"} {"key": "getItem"})", "valid",
         400, "bad_json"},
        {"refused by the rule", "POST", "/v1/event", R"({"key": "testrefuse"})", "valid", 400, "refused"},
        {"oversized body", "POST", "/v1/event", huge, "valid", 413, "payload_too_large"},
        {"unknown leaderboard", "GET", "/v1/leaderboard/LOW_SCORE?count=10", "", "valid", 404,
         "unknown_leaderboard"},
        {"count zero", "GET", "/v1/leaderboard/HIGH_SCORE?count=0", "", "valid", 400, "bad_request"},
        {"count not a number", "GET", "/v1/leaderboard/HIGH_SCORE?count=ten", "", "valid", 400,
         "bad_request"},
        {"leaderboard without token", "GET", "/v1/leaderboard/HIGH_SCORE", "", "", 401, "missing_token"},
        {"game services with a used-up code", "POST", "/v1/auth/gameservices",
         R"({"code": "nope", "display_name": "a@b.c", "redirect_uri": "x"})", "", 401, "bad_code"},
        {"game services without code", "POST", "/v1/auth/gameservices",
         R"({"display_name": "a@b.c", "redirect_uri": "x"})", "", 400, "bad_request"},
        {"game services flag not a bool", "POST", "/v1/auth/gameservices",
         R"({"code": "c", "display_name": "a", "redirect_uri": "x", "do_not_link": 0})", "", 400,
         "bad_request"},
        {"unknown route", "GET", "/v1/players", "", "valid", 404, "not_found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The words "valid" and "expired" are replaced by the two tokens made above. Other text is
        // passed on as the token, and an empty one means no header.
        const std::string auth = c.auth == "valid" ? token : c.auth == "expired" ? expired : c.auth;
        Answer answer = Send(c.method, c.path, c.body, auth);
        EXPECT_EQ(answer.status, c.status);
        // Indexing a body that is not an object by name would throw, so the test stops here first.
        // That also ends the table: later rows and the checks after the loop do not run.
        ASSERT_TRUE(answer.body.is_object());
        EXPECT_EQ(answer.body["error"]["code"], c.code);
        EXPECT_TRUE(answer.body["error"]["message"].is_string());
    }
    // The script covers the player whose token the rows used; the account count covers the sign-in
    // rows, which would have shown up as new accounts.
    EXPECT_EQ(GetItem(token), before);
    EXPECT_EQ(_service->Store().CountAccounts(), accounts);
}

// Runs each test above once per store kind, so both stores have to give the same answers.
INSTANTIATE_TEST_SUITE_P(Stores, HttpApiTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

} // namespace
} // namespace GameServer::Test
