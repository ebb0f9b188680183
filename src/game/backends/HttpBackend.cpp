/*
 * Turns each request into an HTTP call on the worker thread and its JSON reply into a response
 * posted to the main thread. Send does the trying and retrying, Finish reduces the last try to an
 * Answer, and the request methods check the parts they need before using them. The token of a
 * successful sign-in is kept for later requests, which needs no lock because jobs run one after
 * another. Health checks have their own client and, if an interval is set, their own thread, so a
 * slow request does not hold them up. The destructor sets a stop flag that cuts short the waits of
 * both threads.
 */
#include "game/backends/HttpBackend.h"

#include "game/backends/BackendReplies.h"
#include "game/net/ClientIdentity.h"
#include "game/net/LeaderboardData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <httplib.h>
#include <utility>

namespace Varnel::Web {

namespace {

constexpr const char* kJsonType = "application/json";
// Applies to connecting, reading and writing separately, so a whole check can last longer than
// this.
constexpr std::chrono::seconds kHealthTimeout{2};

// Failures that a second try cannot mend: the server's certificate or our own set-up.
bool Hopeless(httplib::Error error) {
    // A cancelled request counts too: it was ended on this side, as the destructor does, so trying
    // again would work against that.
    return error == httplib::Error::SSLServerVerification || error == httplib::Error::SSLLoadingCerts ||
           error == httplib::Error::Canceled;
}

// A missing member and one of another type both give an empty string, so callers test only for
// empty.
std::string ReadText(const JSONNode& node, const char* name) {
    const JSONNode* member = VarnelJSON::Member(node, name);
    return member && member->is_string() ? member->get<std::string>() : std::string();
}

// A path segment with everything but unreserved characters percent-encoded.
std::string PathSegment(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The bytes are taken as unsigned because std::isalnum is undefined for negative values and
    // the shift below must give an index from 0 to 15.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // The high four bits come first, then the low four. A slash is 0x2F, giving 2 and 15,
            // so "a/b" becomes "a%2Fb" and stays one segment instead of splitting the path.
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
    // Writing has no setting of its own and shares the read limit.
    client.set_write_timeout(read);
}

AuthenticationResponse AuthenticationFrom(const JSONNode& body) {
    const JSONNode* token = VarnelJSON::Member(body, "token");
    const JSONNode* newPlayer = VarnelJSON::Member(body, "new_player");
    const JSONNode* script = VarnelJSON::Member(body, "script");
    // Everything is checked before anything is read, because get on a wrong type would throw and
    // the worker jobs that call this do not catch it. The script's own type is not checked; it is
    // passed on as text.
    if (!token || !token->is_string() || !newPlayer || !newPlayer->is_boolean() || !script) {
        return Failure<AuthenticationResponse>(
            "bad_reply: the sign-in reply lacks token, new_player or script", "bad_reply");
    }
    AuthenticationResponse response;
    response.AuthToken = token->get<std::string>();
    response.NewPlayer = newPlayer->get<bool>();
    response.ScriptData = script->dump();
    return response;
}

} // namespace

// The outcome of one request after its last try. The body is meant for use when ok is true;
// otherwise error, code and status describe the failure, and Failed turns them into the response
// type the caller needs.
struct HttpBackend::Answer {
    bool ok = false;
    JSONNode body;
    std::string error;
    // The server's error code, or kUnreachableCode when no answer came.
    std::string code;
    // Stays 0 when no answer came.
    int status = 0;

    template <typename Response> Response Failed() const { return Failure<Response>(error, code, status); }
};

HttpBackend::HttpBackend(Core::MainThreadDispatcher& dispatcher, Options options)
    : _dispatcher(dispatcher), _options(std::move(options)),
      _client(NewClient(/*keepAlive=*/true, _options.connectTimeout, _options.readTimeout)),
      // A fresh connection per check: it proves the server still accepts new ones, and holds none of
      // the server's connections between checks.
      _healthClient(NewClient(/*keepAlive=*/false, kHealthTimeout, kHealthTimeout)) {
    // At least one try is made: a setting of 0 or -3 becomes 1. This has to precede the copy into
    // the retry options below.
    _options.maxAttempts = std::max(1, _options.maxAttempts);
    _retryOptions.maxAttempts = _options.maxAttempts;
    _retryOptions.firstDelay = _options.retryDelay;
    // Started last, when the clients it uses exist. With an interval of zero or less there is no
    // thread, and availability then follows from the outcome of requests.
    if (_options.healthInterval.count() > 0) _healthThread = std::thread([this] { RunHealthChecks(); });
}

// Reads the TLS, host, port and certificate options, so _options must be initialised before the
// clients that the constructor makes with this.
std::unique_ptr<httplib::Client> HttpBackend::NewClient(bool keepAlive, std::chrono::seconds connect,
                                                        std::chrono::seconds read) const {
    std::unique_ptr<httplib::Client> client;
    if (_options.tls) {
        // The "https" scheme in the address is what makes httplib choose its TLS client; the host
        // and port form below speaks plain HTTP.
        client = std::make_unique<httplib::Client>("https://" + _options.host + ":" +
                                                   std::to_string(_options.port));
        // The device id is a guest's only credential: never sent to a server that cannot prove its name.
        client->enable_server_certificate_verification(true);
        if (!_options.caFile.empty()) client->set_ca_cert_path(_options.caFile.c_str());
    } else {
        client = std::make_unique<httplib::Client>(_options.host, _options.port);
    }
    Tune(*client, keepAlive, connect, read);
    return client;
}

HttpBackend::~HttpBackend() {
    {
        // The flag changes under the mutex the waiters use, so a thread that has just tested it
        // and is about to sleep cannot miss the wake-up.
        const std::lock_guard lock(_stopMutex);
        _stopping = true;
    }
    // Wakes both the pause between health checks and a retry delay in WaitToRetry.
    _stopWake.notify_all();
    _worker.Stop();
    // Ends a check in progress, so the join below does not have to wait out its timeouts.
    _healthClient->stop();
    if (_healthThread.joinable()) _healthThread.join();
    // Ends a request in flight, so the worker is not held up by a server that stopped answering.
    _client->stop();
}

void HttpBackend::RunHealthChecks() {
    for (;;) {
        // Checks before it waits, so the first result comes right after the start and not one
        // interval later. The stop mutex is not held meanwhile, which lets the destructor set the
        // flag during a check.
        CheckHealth();
        std::unique_lock lock(_stopMutex);
        // Returns the predicate's value: true means stopping, false means the interval has passed
        // and the next check is due.
        if (_stopWake.wait_for(lock, _options.healthInterval, [this] { return _stopping; })) return;
    }
}

void HttpBackend::CheckHealth() {
    bool healthy = false;
    {
        // Lets one check at a time use the health client. The result is posted after the lock is
        // released.
        const std::lock_guard lock(_healthMutex);
        // Being reachable is not enough: the answer must have status 200 and a body whose "status"
        // is "ok". No answer, another status or another body leaves healthy false.
        if (auto result = _healthClient->Get("/v1/health"); result && result->status == 200) {
            const JSONNode body = VarnelJSON::Read(result->body);
            healthy = ReadText(body, "status") == "ok";
        }
    }
    PostAvailable(_dispatcher, healthy);
}

// Called once for each Send, after the last try, so tries that are repeated do not change
// availability.
HttpBackend::Answer HttpBackend::Finish(bool reached, int status, const std::string& body,
                                        const std::string& transportError) {
    Answer answer;
    if (!reached) {
        // The server went away: say so now rather than at the next health check.
        PostAvailable(_dispatcher, false);
        answer.error = "unreachable: " + transportError;
        answer.code = kUnreachableCode;
        return answer;
    }
    // Any answer proves the server is there, even a refusal such as 403 or an error such as 500.
    PostAvailable(_dispatcher, true);
    answer.status = status;
    answer.body = VarnelJSON::Read(body);
    // Both conditions count: a 200 whose body is not a JSON object falls through to the error
    // path, since the callers look up members in it.
    if (status == 200 && answer.body.is_object()) {
        answer.ok = true;
        return answer;
    }
    const JSONNode* error = VarnelJSON::Member(answer.body, "error");
    answer.code = error ? ReadText(*error, "code") : std::string();
    const std::string message = error ? ReadText(*error, "message") : std::string();
    // Status 403 with code "forbidden" and message "no entry" gives "HTTP 403 forbidden: no
    // entry"; a 502 without a JSON error gives just "HTTP 502", and the code stays empty.
    answer.error = "HTTP " + std::to_string(status) + (answer.code.empty() ? "" : " " + answer.code) +
                   (message.empty() ? "" : ": " + message);
    // Set after the text is built, so the text keeps whatever code the server sent.
    if (status == 200) answer.code = "bad_reply";
    return answer;
}

// Returns true when the delay has passed and another try may go out, false when the backend is
// stopping. It blocks the worker, so requests queued later wait as well and order is kept.
bool HttpBackend::WaitToRetry(std::chrono::milliseconds delay) {
    std::unique_lock lock(_stopMutex);
    return !_stopWake.wait_for(lock, delay, [this] { return _stopping; });
}

// Blocks until there is a final answer. The loop has no limit of its own: it ends when the policy
// gives no delay, or when WaitToRetry reports that the backend is stopping.
HttpBackend::Answer HttpBackend::Send(const char* method, const std::string& path, const std::string& body,
                                      bool withToken, RetryPolicy::ERetry retry) {
    const bool get = std::string_view(method) == "GET";
    const RetryPolicy policy(_retryOptions, retry);
    for (int attempt = 1;; ++attempt) {
        httplib::Headers headers;
        // Before the first sign-in there is no token, and the header is left out rather than sent
        // empty.
        if (withToken && !_token.empty()) headers.emplace("Authorization", "Bearer " + _token);
        auto result =
            get ? _client->Get(path.c_str(), headers) : _client->Post(path.c_str(), headers, body, kJsonType);
        if (!result) {
            const httplib::Error error = result.error();
            // The policy is told whether the connection itself failed, because then the request
            // was never sent and repeating it cannot make the server act twice.
            const auto wait =
                policy.AfterNoAnswer(attempt, error == httplib::Error::Connection, Hopeless(error));
            if (!wait || !WaitToRetry(*wait)) return Finish(false, 0, {}, httplib::to_string(error));
            continue;
        }
        // The error code is needed here for the policy to decide; Finish parses the body again for
        // the answer it returns.
        const JSONNode reply = VarnelJSON::Read(result->body);
        const JSONNode* error = VarnelJSON::Member(reply, "error");
        const std::string code = error ? ReadText(*error, "code") : std::string();
        const std::string retryAfter =
            result->has_header("Retry-After") ? result->get_header_value("Retry-After") : std::string();
        // A 200 is final even if its body turns out to be unusable; Finish reports that case as
        // "bad_reply".
        const auto wait = result->status == 200
                              ? std::nullopt
                              : policy.AfterAnswer(attempt, result->status, code, retryAfter);
        // When stopping interrupts the delay, the last answer received is still returned.
        if (!wait || !WaitToRetry(*wait)) return Finish(true, result->status, result->body, {});
    }
}

// Found on first use and then kept, with a configured id taking precedence over the stored one.
// Runs on the worker only, as it writes _deviceId without a lock. If loading throws, nothing is
// kept and the next sign-in tries again.
const std::string& HttpBackend::DeviceId() {
    if (_deviceId.empty()) {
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
        // A device id that cannot be read or made has to become a reply here, or the caller would
        // get none; no request is sent in that case.
        try {
            deviceId = DeviceId();
        } catch (const std::exception& error) {
            post(Failure<AuthenticationResponse>(std::string("no device id: ") + error.what(),
                                                 "no_device_id"));
            return;
        }
        if (_options.country.empty()) _options.country = ClientIdentity::SystemCountry();
        const JSONNode body{{"device_id", deviceId}, {"country", _options.country}};
        const Answer answer =
            Send("POST", "/v1/auth/device", body.dump(), /*withToken=*/false, RetryPolicy::ERetry::Always);
        if (!answer.ok) return post(answer.Failed<AuthenticationResponse>());
        AuthenticationResponse response = AuthenticationFrom(answer.body);
        // A malformed success leaves the earlier token alone.
        if (!response.HasErrors) _token = response.AuthToken;
        post(std::move(response));
    });
}

void HttpBackend::GameServicesConnect(GameServicesConnectRequest request, AuthenticationCallback callback) {
    _worker.Queue([this, request = std::move(request),
                   post = PosterTo<AuthenticationResponse>(_dispatcher, std::move(callback))] {
        // The body holds no request id by which a repeat could be recognised; it is sent with
        // IfUnsent, where the other requests use Always.
        const JSONNode body{{"code", request.Code},
                            {"display_name", request.DisplayName},
                            {"redirect_uri", request.RedirectUri},
                            {"do_not_link", request.DoNotLinkToCurrentPlayer},
                            {"switch_if_possible", request.SwitchIfPossible},
                            {"error_on_switch", request.ErrorOnSwitch}};
        // A signed-in guest's token lets the server link the account instead of making a new one.
        const Answer answer = Send("POST", "/v1/auth/gameservices", body.dump(), /*withToken=*/true,
                                   RetryPolicy::ERetry::IfUnsent);
        if (!answer.ok) return post(answer.Failed<AuthenticationResponse>());
        AuthenticationResponse response = AuthenticationFrom(answer.body);
        if (!response.HasErrors) _token = response.AuthToken;
        post(std::move(response));
    });
}

void HttpBackend::LogEvent(LogEventRequest request, LogEventCallback callback) {
    _worker.Queue([this, request = std::move(request),
                   post = PosterTo<LogEventResponse>(_dispatcher, std::move(callback))] {
        // Starts as an empty object because a default JSON value is null: an event without
        // attributes sends {}.
        JSONNode attrs = JSONNode::object();
        for (const auto& attribute : request.Attributes) {
            // Each value keeps its own type in the JSON. If two attributes share a name, the later
            // one wins.
            std::visit([&](auto value) { attrs[attribute.Name] = value; }, attribute.Value);
        }
        // One id for every try of this event: the server applies it once and answers the rest alike.
        const std::string requestId = request.RequestId.empty() ? _requestIds.Next() : request.RequestId;
        const JSONNode body{
            {"key", request.EventKey}, {"attrs", std::move(attrs)}, {"request_id", requestId}};
        const Answer answer =
            Send("POST", "/v1/event", body.dump(), /*withToken=*/true, RetryPolicy::ERetry::Always);
        if (!answer.ok) return post(answer.Failed<LogEventResponse>());
        const JSONNode* script = VarnelJSON::Member(answer.body, "script");
        if (!script)
            return post(Failure<LogEventResponse>("bad_reply: the event reply has no script", "bad_reply"));
        LogEventResponse response;
        response.ScriptData = script->dump();
        post(std::move(response));
    });
}

void HttpBackend::LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) {
    _worker.Queue([this, request = std::move(request),
                   post = PosterTo<LeaderboardDataResponse>(_dispatcher, std::move(callback))] {
        // The short code "A B" with a count of 10 gives "/v1/leaderboard/A%20B?count=10".
        const std::string path = "/v1/leaderboard/" + PathSegment(request.LeaderboardShortCode) +
                                 "?count=" + std::to_string(request.EntryCount);
        const Answer answer = Send("GET", path, {}, /*withToken=*/true, RetryPolicy::ERetry::Always);
        if (!answer.ok) return post(answer.Failed<LeaderboardDataResponse>());
        const JSONNode* data = VarnelJSON::Member(answer.body, "data");
        // An empty array passes and gives a successful reply without entries; only a missing or
        // wrongly typed list is a failure.
        if (!data || !data->is_array()) {
            return post(Failure<LeaderboardDataResponse>("bad_reply: the leaderboard reply has no data",
                                                         "bad_reply"));
        }
        LeaderboardDataResponse response;
        for (const JSONNode& entry : *data) {
            LeaderboardEntry& out = response.Data.emplace_back();
            out.UserName = ReadText(entry, "user_name");
            // Passed on as the service gave them: the game decides what an entry without them means.
            if (const JSONNode* rank = VarnelJSON::Member(entry, "rank")) {
                out.Rank = VarnelJSON::SerialisedValue<std::int64_t>(*rank);
            }
            // Fields that are not an object are left out, so Out.Fields keeps its default.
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
        const Answer answer = Send("POST", "/v1/dev/identity/code", JSONNode{{"email", email}}.dump(),
                                   /*withToken=*/false, RetryPolicy::ERetry::Always);
        if (!answer.ok) return post(answer.Failed<DevelopmentCodeResponse>());
        DevelopmentCodeResponse response;
        response.Code = ReadText(answer.body, "code");
        // ReadText gives an empty string for a missing or non-string code, so this one test covers
        // both. The assignment replaces the whole response with a failure.
        if (response.Code.empty()) response = Failure<DevelopmentCodeResponse>("bad_reply: no code");
        post(std::move(response));
    });
}

} // namespace Varnel::Web
