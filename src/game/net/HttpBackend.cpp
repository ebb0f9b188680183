/*
 * Turns each backend call into a job on the worker thread, which sends one HTTP request and posts
 * the parsed reply back through the dispatcher. The jobs share the keep-alive client, the token
 * and the device id without a lock, because only the worker uses them. A successful sign-in stores
 * the token that later jobs send, so the order of the queue matters. A second thread polls the
 * server on a client of its own, and both its checks and the outcome of each request report
 * availability.
 */
#include "game/net/HttpBackend.h"

#include "game/net/BackendReplies.h"
#include "game/net/ClientIdentity.h"

#include <cctype>
#include <exception>
#include <httplib.h>
#include <utility>

namespace Varnel::Web {

namespace {

constexpr const char* kJsonType = "application/json";
// Used for connecting, reading and writing alike, and shorter than the default request timeouts,
// so a silent server is noticed sooner.
constexpr std::chrono::seconds kHealthTimeout{2};

std::string ReadText(const JSONNode& node, const char* name) {
    const JSONNode* member = VarnelJSON::Member(node, name);
    // A missing member and one that is not a string both give an empty string, which callers treat
    // as absent.
    return member && member->is_string() ? member->get<std::string>() : std::string();
}

// A path segment with everything but unreserved characters percent-encoded.
std::string PathSegment(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            // A space (0x20) becomes "%20", and a slash becomes "%2F", so it cannot split the
            // path.
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

void Tune(httplib::Client& client, bool keepAlive, std::chrono::seconds connect, std::chrono::seconds read) {
    // Without no-delay every small request waits for the peer's delayed acknowledgement.
    client.set_tcp_nodelay(true);
    client.set_keep_alive(keepAlive);
    client.set_connection_timeout(connect);
    client.set_read_timeout(read);
    client.set_write_timeout(read);
}

AuthenticationResponse AuthenticationFrom(const JSONNode& body) {
    const JSONNode* token = VarnelJSON::Member(body, "token");
    const JSONNode* newPlayer = VarnelJSON::Member(body, "new_player");
    const JSONNode* script = VarnelJSON::Member(body, "script");
    // Tested as a whole before anything is copied, so an incomplete reply never yields a
    // half-filled response. The script may be of any JSON type; it is turned back into text below.
    if (!token || !token->is_string() || !newPlayer || !newPlayer->is_boolean() || !script) {
        return Failure<AuthenticationResponse>(
            "bad_reply: the sign-in reply lacks token, new_player or script");
    }
    AuthenticationResponse response;
    response.AuthToken = token->get<std::string>();
    response.NewPlayer = newPlayer->get<bool>();
    response.ScriptData = script->dump();
    return response;
}

} // namespace

// The outcome of one request. When ok is true the body is a JSON object; otherwise error holds the
// reason.
struct HttpBackend::Answer {
    bool ok = false;
    JSONNode body;
    std::string error;
};

HttpBackend::HttpBackend(Core::MainThreadDispatcher& dispatcher, Options options)
    : _dispatcher(dispatcher), _options(std::move(options)),
      _client(std::make_unique<httplib::Client>(_options.host, _options.port)),
      _healthClient(std::make_unique<httplib::Client>(_options.host, _options.port)) {
    Tune(*_client, /*keepAlive=*/true, _options.connectTimeout, _options.readTimeout);
    // A fresh connection per check: it proves the server still accepts new ones, and holds none of the
    // server's connection threads between checks.
    Tune(*_healthClient, /*keepAlive=*/false, kHealthTimeout, kHealthTimeout);
    // Started last, when the clients it uses are built and tuned. With a zero interval no thread
    // exists, which is why the destructor tests joinable().
    if (_options.healthInterval.count() > 0) _healthThread = std::thread([this] { RunHealthChecks(); });
}

HttpBackend::~HttpBackend() {
    _worker.Stop();
    {
        // The waiting thread tests the flag under this mutex. Setting it without the lock could
        // let the wake-up fall between that test and the wait, and the join would then last until
        // the interval ran out.
        const std::lock_guard lock(_stopMutex);
        _stopping = true;
    }
    _stopWake.notify_all();
    // Cuts short a check in progress, so the join below need not sit out its timeout.
    _healthClient->stop();
    if (_healthThread.joinable()) _healthThread.join();
    // Ends a request in flight, so the worker is not held up by a server that stopped answering.
    _client->stop();
}

void HttpBackend::RunHealthChecks() {
    for (;;) {
        // Checks before the first wait, so availability is known soon after start and not one
        // interval later.
        CheckHealth();
        std::unique_lock lock(_stopMutex);
        // Returns the flag's value: true ends the thread, while false means the interval passed
        // and the next check is due.
        if (_stopWake.wait_for(lock, _options.healthInterval, [this] { return _stopping; })) return;
    }
}

void HttpBackend::CheckHealth() {
    bool healthy = false;
    {
        // Held for the whole request, because a caller's own check may run alongside the health
        // thread's and both use the same client. A second caller waits its turn.
        const std::lock_guard lock(_healthMutex);
        if (auto result = _healthClient->Get("/v1/health"); result && result->status == 200) {
            const JSONNode body = VarnelJSON::Read(result->body);
            // A 200 alone is not enough: the body must also report "ok", so some other server on
            // this port does not count as healthy.
            healthy = ReadText(body, "status") == "ok";
        }
    }
    PostAvailable(_dispatcher, healthy);
}

HttpBackend::Answer HttpBackend::Finish(bool reached, int status, const std::string& body,
                                        const std::string& transportError) {
    Answer answer;
    // No response came at all, so there is neither a status nor a body to look at.
    if (!reached) {
        // The server went away: say so now rather than at the next health check.
        PostAvailable(_dispatcher, false);
        answer.error = "unreachable: " + transportError;
        return answer;
    }
    // Any HTTP answer proves the server is there, so even a status of 500 counts as available.
    PostAvailable(_dispatcher, true);
    answer.body = VarnelJSON::Read(body);
    if (status == 200 && answer.body.is_object()) {
        answer.ok = true;
        return answer;
    }
    // Also reached by a 200 whose body is not an object. A 404 with code "no_event" and message
    // "unknown key" gives "HTTP 404 no_event: unknown key"; empty parts are left out with their
    // separators.
    const JSONNode* error = VarnelJSON::Member(answer.body, "error");
    const std::string code = error ? ReadText(*error, "code") : std::string();
    const std::string message = error ? ReadText(*error, "message") : std::string();
    answer.error = "HTTP " + std::to_string(status) + (code.empty() ? "" : " " + code) +
                   (message.empty() ? "" : ": " + message);
    return answer;
}

HttpBackend::Answer HttpBackend::Post(const std::string& path, const std::string& body, bool withToken) {
    httplib::Headers headers;
    // Before the first sign-in there is no token, and the header is left out instead of being sent
    // empty.
    if (withToken && !_token.empty()) headers.emplace("Authorization", "Bearer " + _token);
    auto result = _client->Post(path.c_str(), headers, body, kJsonType);
    // An empty result means that no response arrived. The status of 0 is a filler that Finish does
    // not read.
    if (!result) return Finish(false, 0, {}, httplib::to_string(result.error()));
    return Finish(true, result->status, result->body, {});
}

HttpBackend::Answer HttpBackend::Get(const std::string& path) {
    httplib::Headers headers;
    if (!_token.empty()) headers.emplace("Authorization", "Bearer " + _token);
    auto result = _client->Get(path.c_str(), headers);
    if (!result) return Finish(false, 0, {}, httplib::to_string(result.error()));
    return Finish(true, result->status, result->body, {});
}

const std::string& HttpBackend::DeviceId() {
    if (_deviceId.empty()) {
        // An id given in the options wins and the disk is not touched. If loading throws,
        // _deviceId stays empty and the next sign-in tries again.
        if (!_options.deviceId.empty()) {
            _deviceId = _options.deviceId;
        } else {
            const auto directory =
                _options.dataDirectory.empty() ? ClientIdentity::UserDataDirectory() : _options.dataDirectory;
            _deviceId = ClientIdentity::LoadOrCreateDeviceId(directory);
        }
    }
    return _deviceId;
}

void HttpBackend::DeviceAuthentication(AuthenticationCallback callback) {
    _worker.Queue([this, post = PosterTo<AuthenticationResponse>(_dispatcher, std::move(callback))] {
        std::string deviceId;
        try {
            deviceId = DeviceId();
        } catch (const std::exception& error) {
            // The exception becomes an ordinary failed reply, so the caller still gets its answer
            // and nothing escapes the job.
            post(Failure<AuthenticationResponse>(std::string("no device id: ") + error.what()));
            return;
        }
        // Looked up once and then kept in the options, so later sign-ins send the same country.
        if (_options.country.empty()) _options.country = ClientIdentity::SystemCountry();
        const JSONNode body{{"device_id", deviceId}, {"country", _options.country}};
        const Answer answer = Post("/v1/auth/device", body.dump(), /*withToken=*/false);
        if (!answer.ok) return post(Failure<AuthenticationResponse>(answer.error));
        AuthenticationResponse response = AuthenticationFrom(answer.body);
        // A failed sign-in leaves any earlier token in use.
        if (!response.HasErrors) _token = response.AuthToken;
        post(std::move(response));
    });
}

void HttpBackend::GameServicesConnect(GameServicesConnectRequest request, AuthenticationCallback callback) {
    _worker.Queue([this, request = std::move(request),
                   post = PosterTo<AuthenticationResponse>(_dispatcher, std::move(callback))] {
        const JSONNode body{{"code", request.Code},
                            {"display_name", request.DisplayName},
                            {"redirect_uri", request.RedirectUri},
                            {"do_not_link", request.DoNotLinkToCurrentPlayer},
                            {"switch_if_possible", request.SwitchIfPossible},
                            {"error_on_switch", request.ErrorOnSwitch}};
        // A signed-in guest's token lets the server link the account instead of making a new one.
        const Answer answer = Post("/v1/auth/gameservices", body.dump(), /*withToken=*/true);
        if (!answer.ok) return post(Failure<AuthenticationResponse>(answer.error));
        AuthenticationResponse response = AuthenticationFrom(answer.body);
        // From here on the jobs send the connected account's token; after a failure they go on
        // with the guest's.
        if (!response.HasErrors) _token = response.AuthToken;
        post(std::move(response));
    });
}

void HttpBackend::LogEvent(LogEventRequest request, LogEventCallback callback) {
    _worker.Queue([this, request = std::move(request),
                   post = PosterTo<LogEventResponse>(_dispatcher, std::move(callback))] {
        // Starts as an object so that an event without attributes sends {} and not null.
        JSONNode attrs = JSONNode::object();
        for (const auto& attribute : request.Attributes) {
            // Writes whichever integer width the attribute holds. When a name occurs twice, the
            // later value replaces the earlier one.
            std::visit([&](auto value) { attrs[attribute.Name] = value; }, attribute.Value);
        }
        const JSONNode body{{"key", request.EventKey}, {"attrs", std::move(attrs)}};
        const Answer answer = Post("/v1/event", body.dump(), /*withToken=*/true);
        if (!answer.ok) return post(Failure<LogEventResponse>(answer.error));
        const JSONNode* script = VarnelJSON::Member(answer.body, "script");
        // Only the member's presence is checked; its content is left to the event class that
        // asked.
        if (!script) return post(Failure<LogEventResponse>("bad_reply: the event reply has no script"));
        LogEventResponse response;
        response.ScriptData = script->dump();
        post(std::move(response));
    });
}

void HttpBackend::LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) {
    _worker.Queue([this, request = std::move(request),
                   post = PosterTo<LeaderboardDataResponse>(_dispatcher, std::move(callback))] {
        // "HIGH_SCORE" with a count of 10 gives "/v1/leaderboard/HIGH_SCORE?count=10".
        const std::string path = "/v1/leaderboard/" + PathSegment(request.LeaderboardShortCode) +
                                 "?count=" + std::to_string(request.EntryCount);
        const Answer answer = Get(path);
        if (!answer.ok) return post(Failure<LeaderboardDataResponse>(answer.error));
        const JSONNode* data = VarnelJSON::Member(answer.body, "data");
        // An empty array passes and gives a leaderboard without entries, which is not an error.
        if (!data || !data->is_array()) {
            return post(Failure<LeaderboardDataResponse>("bad_reply: the leaderboard reply has no data"));
        }
        LeaderboardDataResponse response;
        for (const JSONNode& entry : *data) {
            // The reference stays valid because nothing more is appended until the next round.
            LeaderboardEntry& out = response.Data.emplace_back();
            out.UserName = ReadText(entry, "user_name");
            // Passed on as the service gave them: the game decides what an entry without them means.
            if (const JSONNode* rank = VarnelJSON::Member(entry, "rank")) {
                out.Rank = VarnelJSON::SerialisedValue<std::int64_t>(*rank);
            }
            // Otherwise Fields keeps its default empty object, so readers can look up names
            // without testing its type.
            if (const JSONNode* fields = VarnelJSON::Member(entry, "fields"); fields && fields->is_object()) {
                out.Fields = *fields;
            }
        }
        post(std::move(response));
    });
}

void HttpBackend::DevelopmentCode(std::string email,
                                  std::function<void(const DevelopmentCodeResponse&)> callback) {
    _worker.Queue([this, email = std::move(email),
                   post = PosterTo<DevelopmentCodeResponse>(_dispatcher, std::move(callback))] {
        const Answer answer =
            Post("/v1/dev/identity/code", JSONNode{{"email", email}}.dump(), /*withToken=*/false);
        if (!answer.ok) return post(Failure<DevelopmentCodeResponse>(answer.error));
        DevelopmentCodeResponse response;
        response.Code = ReadText(answer.body, "code");
        // Replaces the whole response, so a missing, non-text or empty code reaches the caller as
        // the same failure.
        if (response.Code.empty()) response = Failure<DevelopmentCodeResponse>("bad_reply: no code");
        post(std::move(response));
    });
}

} // namespace Varnel::Web
