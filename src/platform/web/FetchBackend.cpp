/*
 * Carries the game's server calls over HTTP from a browser through Emscripten, or through a
 * blocking XMLHttpRequest when the synchronous option is set. Each public call builds a Request
 * and queues it, and just the front one is being sent, so calls reach the server in the order they
 * were made. Finished decides whether the front request is tried again or is popped, and in the
 * latter case its answer is posted to the dispatcher and the next one goes out. Sign-in replies
 * store the token that later requests carry. Health checks run beside the queue. Browser callbacks
 * hold a weak pointer to _alive, so they find out when the backend is gone.
 */
#include "platform/web/FetchBackend.h"

#include "game/net/ClientIdentity.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>
#include <sys/random.h>
#include <utility>
#include <vector>

namespace Varnel::Web {

namespace {

constexpr std::chrono::milliseconds kHealthTimeout{2000};
// Caps the doubling of the wait between tries. Keep it at or below kLongestRetryAfter, because
// Finished passes both the backoff and that limit to std::clamp, which needs its lower bound
// first.
constexpr std::chrono::milliseconds kLongestBackoff{4000};
constexpr std::chrono::milliseconds kLongestRetryAfter{5000};

// True for replies that ask to be tried again later. A 429 counts whatever its code, but a 503
// counts just with one of these codes or with none, so a 503 with another code is final.
bool TurnedAway(int status, const std::string& code) {
    return status == 429 || (status == 503 && (code == "server_busy" || code == "store_unavailable" ||
                                               code == "outcome_unknown" || code.empty()));
}

std::string RandomHex(std::size_t bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::vector<unsigned char> raw(bytes);
    // Without system entropy the bytes come from the clock in microseconds, lowest byte first. The
    // i % 8 keeps the shift below 64, the width of the value.
    if (getentropy(raw.data(), raw.size()) != 0) {
        const auto now = static_cast<std::uint64_t>(emscripten_get_now() * 1000.0);
        for (std::size_t i = 0; i < bytes; ++i)
            raw[i] = static_cast<unsigned char>((now >> (8 * (i % 8))) & 0xFF);
    }
    std::string hex;
    for (const unsigned char c : raw) {
        // High half first, two digits a byte: 8 bytes give 16 characters, and 0x0A becomes "0a".
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    return hex;
}

// A missing member and one that is not a string both read as empty, so callers need one check for
// either.
std::string ReadText(const JSONNode& node, const char* name) {
    const JSONNode* member = VarnelJSON::Member(node, name);
    return member && member->is_string() ? member->get<std::string>() : std::string();
}

// Percent-encodes a text so that it stays one piece of a URL path: "a/b" becomes "a%2Fb" and
// cannot start a new segment. The loop takes bytes as unsigned, since std::isalnum and the table
// index would both misbehave on negative values from UTF-8 text.
std::string PathSegment(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

// Makes a failed reply of whichever response type the caller names. The type must be given
// explicitly, as it cannot be deduced from the error text.
template <typename Response> Response Failure(std::string error) {
    Response response;
    response.HasErrors = true;
    response.Error = std::move(error);
    return response;
}

AuthenticationResponse AuthenticationFrom(const JSONNode& body) {
    const JSONNode* token = VarnelJSON::Member(body, "token");
    const JSONNode* newPlayer = VarnelJSON::Member(body, "new_player");
    const JSONNode* script = VarnelJSON::Member(body, "script");
    // The script may be any JSON value, so its presence is enough. The other two are type-checked
    // here because the get calls below rely on it.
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

// The value of one response header, case-insensitively, from the raw header block.
std::string HeaderValue(emscripten_fetch_t* fetch, const char* name) {
    const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return {};
    // The extra byte leaves room for the terminating zero written with the headers.
    std::string block(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, block.data(), block.size());
    // Searching happens in the lowered copy and the value is cut from the original, which works
    // because both have the same length. The name itself is not lowered, so callers must pass it
    // in lower case.
    std::string lower = block;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::string key = std::string(name) + ":";
    std::size_t at = 0;
    while ((at = lower.find(key, at)) != std::string::npos) {
        // A match counts just at the start of a line: looking for "retry-after" must pass over a
        // header such as "x-retry-after".
        if (at == 0 || lower[at - 1] == '\n') {
            std::size_t begin = at + key.size();
            const std::size_t end = lower.find_first_of("\r\n", begin);
            while (begin < end && block[begin] == ' ')
                ++begin;
            return block.substr(begin, end - begin);
        }
        at += key.size();
    }
    return {};
}

// The JavaScript below is not C++ to format.
// clang-format off
// One request answered before it returns. `headers` is "Name: value" lines. Writes the status (0 when the
// server could not be reached) and the Retry-After value; returns the body (malloc'ed) or 0.
EM_JS(char*, fb_sync_request, (const char* method, const char* url, const char* headers, const char* body,
                               int bodySize, int* status, char* retryAfter, int retryAfterSize), {
    const xhr = new XMLHttpRequest();
    try {
        // The false makes the request synchronous, so send returns after the reply is in or throws
        // when there is none.
        xhr.open(UTF8ToString(method), UTF8ToString(url), false);
        for (const line of UTF8ToString(headers).split('\n')) {
            // The header text ends with a line break, so the last piece is empty and is skipped
            // here. Cutting at the first ": " keeps later colons in the value.
            const at = line.indexOf(': ');
            if (at > 0) xhr.setRequestHeader(line.slice(0, at), line.slice(at + 2));
        }
        xhr.send(bodySize > 0 ? HEAPU8.slice(body, body + bodySize) : null);
    } catch (e) {
        // The shift turns a byte address into an index of 32-bit values. The Retry-After buffer is
        // not written on this path, so callers must hand it in zeroed.
        HEAP32[status >> 2] = 0;
        return 0;
    }
    HEAP32[status >> 2] = xhr.status;
    stringToUTF8(xhr.getResponseHeader('Retry-After') || '', retryAfter, retryAfterSize);
    const text = xhr.responseText || '';
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

} // namespace

// One queued call, kept through all its tries. The fetch reads the headers and body in place, so
// the object must keep its address while a try is in flight, which is why the queue holds it by
// unique_ptr.
struct FetchBackend::Request {
    std::string method;
    std::string path;
    std::string body;
    bool withToken = false;
    // Always allows another try even when no reply came. IfUnsent allows it just when the reply is
    // a 429 or has the code server_busy.
    ERetry retry = ERetry::Always;
    std::function<void(Answer)> done;
    int attempt = 0;
    // The shortest wait before the next try, doubled after each one.
    std::chrono::milliseconds backoff{0};
    std::weak_ptr<FetchBackend*> owner;
    // While a try is in flight.
    std::vector<std::string> headerStrings;
    // Names and values in turn, ended by a null. They point into headerStrings and become invalid
    // when that changes.
    std::vector<const char*> headers;
};

namespace {

// Made for each asynchronous try and deleted by OnFetchDone. The request pointer does not own
// anything and may be used just while the owner can still be locked, since the queue goes with the
// backend.
struct FetchContext {
    std::weak_ptr<FetchBackend*> owner;
    FetchBackend::Request* request;
};

// Serves both success and failure, because HTTP error replies arrive through onerror with their
// status and body. Status 0 means that no reply came.
void OnFetchDone(emscripten_fetch_t* fetch) {
    auto* context = static_cast<FetchContext*>(fetch->userData);
    const int status = fetch->status;
    std::string body(fetch->data ? fetch->data : "",
                     fetch->data ? static_cast<std::size_t>(fetch->numBytes) : 0);
    const std::string retryAfter = status > 0 ? HeaderValue(fetch, "retry-after") : std::string();
    // Closing frees the fetch with its data and headers, so the body and Retry-After are copied
    // out first.
    emscripten_fetch_close(fetch);
    if (const auto owner = context->owner.lock())
        (*owner)->Finished(context->request, status, std::move(body), retryAfter, status > 0);
    delete context;
}

} // namespace

FetchBackend::FetchBackend(Core::MainThreadDispatcher& dispatcher, Options options)
    : _dispatcher(dispatcher), _options(std::move(options)), _requestPrefix(RandomHex(8)),
      _alive(std::make_shared<FetchBackend*>(this)) {
    // Send raises the count before the first try, so a limit of 1 means one try and no repeats.
    _options.maxAttempts = std::max(1, _options.maxAttempts);
}

FetchBackend::~FetchBackend() {
    _stopping = true;
    // From here on a late reply or timer cannot lock its weak pointer and leaves the backend
    // alone.
    _alive.reset();
    if (_healthTimer) emscripten_clear_interval(_healthTimer);
}

void FetchBackend::Start() {
    // Synchronous mode asks for the health once, here, and sets up no repeating check.
    if (_options.synchronous) {
        int status = 0;
        char retryAfter[16] = {};
        char* body =
            fb_sync_request("GET", "/v1/health", "", nullptr, 0, &status, retryAfter, sizeof retryAfter);
        // A null body means the server was not reached. It must be tested before Read, and it is
        // harmless to the free below.
        PostAvailable(_dispatcher,
                      status == 200 && body && ReadText(VarnelJSON::Read(body), "status") == "ok");
        std::free(body);
        return;
    }
    CheckHealth();
    if (_options.healthInterval.count() > 0) {
        auto* weak = new std::weak_ptr<FetchBackend*>(_alive);
        _healthTimer = emscripten_set_interval(
            [](void* data) {
                auto* owner = static_cast<std::weak_ptr<FetchBackend*>*>(data);
                if (const auto live = owner->lock()) (*live)->CheckHealth();
            },
            static_cast<double>(_options.healthInterval.count()), weak);
    }
}

void FetchBackend::CheckHealth() {
    // At most one check is in flight. A timer tick that comes while one is unanswered is dropped,
    // so slow replies do not pile up.
    if (_healthInFlight || _stopping) return;
    _healthInFlight = true;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned>(kHealthTimeout.count());
    attr.userData = new std::weak_ptr<FetchBackend*>(_alive);
    // Success and error share this handler. The body is looked at just for status 200, so a failed
    // fetch without data is never read, and parsing must come before the close that frees it.
    const auto done = [](emscripten_fetch_t* fetch) {
        auto* owner = static_cast<std::weak_ptr<FetchBackend*>*>(fetch->userData);
        const bool healthy =
            fetch->status == 200 &&
            ReadText(VarnelJSON::Read(std::string(fetch->data, fetch->numBytes)), "status") == "ok";
        emscripten_fetch_close(fetch);
        if (const auto live = owner->lock()) {
            (*live)->_healthInFlight = false;
            (*live)->PostAvailable((*live)->_dispatcher, healthy);
        }
        delete owner;
    };
    attr.onsuccess = done;
    attr.onerror = done;
    emscripten_fetch(&attr, "/v1/health");
}

// Loads the id on first use and keeps it. Loading may throw, which DeviceAuthentication turns into
// a failed reply.
const std::string& FetchBackend::DeviceId() {
    if (_deviceId.empty()) _deviceId = ClientIdentity::LoadOrCreateDeviceId(_options.dataDirectory);
    return _deviceId;
}

void FetchBackend::Enqueue(std::unique_ptr<Request> request) {
    request->owner = _alive;
    request->backoff = _options.retryDelay;
    _queue.push_back(std::move(request));
    // While a request is in flight or waiting for its next try, _sending stays true and the new
    // one just waits its turn. In synchronous mode the whole exchange, waits included, happens
    // inside this call, though the callback is still posted.
    if (!_sending) SendNext();
}

void FetchBackend::SendNext() {
    if (_queue.empty() || _stopping) {
        // Clearing this lets the next Enqueue start the queue again.
        _sending = false;
        return;
    }
    _sending = true;
    Send(*_queue.front());
}

// Makes one try of a request, the first or a repeat. Headers are built anew each time, so a repeat
// carries the token held at that moment.
void FetchBackend::Send(Request& request) {
    ++request.attempt;
    request.headerStrings = {"Content-Type", "application/json"};
    if (request.withToken && !_token.empty()) {
        request.headerStrings.emplace_back("Authorization");
        request.headerStrings.emplace_back("Bearer " + _token);
    }
    request.headers.clear();
    // Pointers are taken after the last string is added, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (const std::string& text : request.headerStrings)
        request.headers.push_back(text.c_str());
    request.headers.push_back(nullptr);

    if (_options.synchronous) {
        std::string headers;
        // Joins name and value pairs into lines, such as "Content-Type: application/json".
        for (std::size_t i = 0; i + 1 < request.headerStrings.size(); i += 2)
            headers += request.headerStrings[i] + ": " + request.headerStrings[i + 1] + "\n";
        int status = 0;
        char retryAfter[16] = {};
        char* body = fb_sync_request(request.method.c_str(), request.path.c_str(), headers.c_str(),
                                     request.method == "GET" ? nullptr : request.body.data(),
                                     request.method == "GET" ? 0 : static_cast<int>(request.body.size()),
                                     &status, retryAfter, sizeof retryAfter);
        std::string text = body ? body : "";
        std::free(body);
        // Finished may destroy the request or send it again from inside this call, so it must not
        // be touched afterwards.
        Finished(&request, status, std::move(text), retryAfter, status > 0);
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // The attributes were zeroed by the init call, so copying one byte less than the size leaves
    // the terminator in place.
    std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned>(_options.timeout.count());
    attr.requestHeaders = request.headers.data();
    if (request.method != "GET") {
        attr.requestData = request.body.data();
        attr.requestDataSize = request.body.size();
    }
    // The context belongs to OnFetchDone from here on, which deletes it after either outcome.
    attr.userData = new FetchContext{_alive, &request};
    attr.onsuccess = OnFetchDone;
    attr.onerror = OnFetchDone;
    emscripten_fetch(&attr, request.path.c_str());
}

// Ends one try: repeats the request now or after a wait, or takes it off the queue and delivers
// its answer. `reached` tells whether any HTTP reply came, whatever its status.
void FetchBackend::Finished(Request* request, int status, std::string body, std::string retryAfter,
                            bool reached) {
    // The pointer is compared before it is followed, so a reply for a request that is no longer at
    // the front is dropped.
    if (_queue.empty() || _queue.front().get() != request) return;
    // With a limit of 3, the third try has attempt 3 and is the last.
    const bool last = request->attempt >= _options.maxAttempts;
    std::chrono::milliseconds wait = request->backoff;
    bool again = false;
    if (!reached) {
        // The browser cannot tell a refused connection from a lost reply: only requests that may
        // safely arrive twice are sent again.
        again = request->retry == ERetry::Always;
    } else {
        const JSONNode reply = VarnelJSON::Read(body);
        const JSONNode* error = VarnelJSON::Member(reply, "error");
        const std::string code = error ? ReadText(*error, "code") : std::string();
        const bool unchanged = status == 429 || code == "server_busy";
        // For IfUnsent, store_unavailable and outcome_unknown are final too, while Always repeats
        // them when they come with a 503.
        again = request->retry == ERetry::Always ? TurnedAway(status, code) : unchanged;
        if (again && !retryAfter.empty()) {
            int seconds = 0;
            std::from_chars(retryAfter.data(), retryAfter.data() + retryAfter.size(), seconds);
            // The server's wait is held between the current backoff and five seconds. With a
            // backoff of 500 ms, "2" gives 2000 ms and "60" gives 5000 ms. A date does not parse,
            // leaves seconds at 0 and so gives 500 ms. The clamp needs a configured retryDelay of
            // at most five seconds.
            wait = std::clamp<std::chrono::milliseconds>(std::chrono::seconds(seconds), request->backoff,
                                                         kLongestRetryAfter);
        }
    }
    if (again && !last && !_stopping && _options.synchronous) {
        // Nothing else runs meanwhile: the wait is spent here.
        const double until = emscripten_get_now() + static_cast<double>(wait.count());
        while (emscripten_get_now() < until) {
        }
        // The wait was taken before this, so the doubling counts from the next try on: 1000 ms is
        // followed by 2000, 4000 and then 4000 again.
        request->backoff = std::min(request->backoff * 2, kLongestBackoff);
        Send(*request);
        return;
    }
    // The request stays at the front and _sending stays true during the wait, so nothing queued
    // later can overtake it.
    if (again && !last && !_stopping) {
        request->backoff = std::min(request->backoff * 2, kLongestBackoff);
        auto* owner = new std::weak_ptr<FetchBackend*>(_alive);
        emscripten_set_timeout(
            [](void* data) {
                auto* weak = static_cast<std::weak_ptr<FetchBackend*>*>(data);
                // The front is still the request that is waiting, because requests leave the queue
                // just in Finished, and no try is in flight until this timer fires.
                if (const auto live = weak->lock(); live && !(*live)->_queue.empty())
                    (*live)->Send(*(*live)->_queue.front());
                delete weak;
            },
            static_cast<double>(wait.count()), owner);
        return;
    }
    // Taken out before the pop, which would otherwise destroy the request together with its
    // callback.
    std::unique_ptr<Request> finished = std::move(_queue.front());
    _queue.pop_front();
    Answer answer =
        Finish(reached, status, body, reached ? std::string() : "the server could not be reached");
    // The reply reaches the game at the next frame's start, as every backend's does.
    _dispatcher.Post([done = std::move(finished->done), answer = std::move(answer)]() mutable {
        done(std::move(answer));
    });
    // The next request goes out at once, without waiting for the posted callback to run.
    SendNext();
}

// Turns the outcome of the last try into an Answer and reports whether the server is available.
// Any HTTP reply counts as available, even an error; just a missing reply does not.
FetchBackend::Answer FetchBackend::Finish(bool reached, int status, const std::string& body,
                                          const std::string& transportError) {
    Answer answer;
    if (!reached) {
        PostAvailable(_dispatcher, false);
        answer.error = "unreachable: " + transportError;
        return answer;
    }
    PostAvailable(_dispatcher, true);
    answer.body = VarnelJSON::Read(body);
    // A 200 whose body is not a JSON object falls through and is reported as an error, so
    // callbacks may count on an object when ok is set.
    if (status == 200 && answer.body.is_object()) {
        answer.ok = true;
        return answer;
    }
    const JSONNode* error = VarnelJSON::Member(answer.body, "error");
    const std::string code = error ? ReadText(*error, "code") : std::string();
    const std::string message = error ? ReadText(*error, "message") : std::string();
    // Status 503 with code "server_busy" and message "try later" reads "HTTP 503 server_busy: try
    // later". Empty parts are left out with their separators.
    answer.error = "HTTP " + std::to_string(status) + (code.empty() ? "" : " " + code) +
                   (message.empty() ? "" : ": " + message);
    return answer;
}

void FetchBackend::DeviceAuthentication(AuthenticationCallback callback) {
    std::string deviceId;
    try {
        deviceId = DeviceId();
    } catch (const std::exception& error) {
        // Posted rather than called here, so the caller gets this failure through the dispatcher
        // like any other answer.
        _dispatcher.Post([callback, message = std::string(error.what())] {
            callback(Failure<AuthenticationResponse>("no device id: " + message));
        });
        return;
    }
    auto request = std::make_unique<Request>();
    request->method = "POST";
    request->path = "/v1/auth/device";
    request->body =
        JSONNode{{"device_id", deviceId}, {"country", _options.country.empty() ? "ZZ" : _options.country}}
            .dump();
    // The dispatcher may run this after the backend is gone. The callback is still called then,
    // but _token is touched just while the weak pointer can be locked.
    request->done = [this, weak = std::weak_ptr(_alive), callback = std::move(callback)](Answer answer) {
        if (!answer.ok) return callback(Failure<AuthenticationResponse>(answer.error));
        AuthenticationResponse response = AuthenticationFrom(answer.body);
        if (!response.HasErrors && weak.lock()) _token = response.AuthToken;
        callback(response);
    };
    Enqueue(std::move(request));
}

void FetchBackend::GameServicesConnect(GameServicesConnectRequest connect, AuthenticationCallback callback) {
    auto request = std::make_unique<Request>();
    request->method = "POST";
    request->path = "/v1/auth/gameservices";
    request->body = JSONNode{{"code", connect.Code},
                             {"display_name", connect.DisplayName},
                             {"redirect_uri", connect.RedirectUri},
                             {"do_not_link", connect.DoNotLinkToCurrentPlayer},
                             {"switch_if_possible", connect.SwitchIfPossible},
                             {"error_on_switch", connect.ErrorOnSwitch}}
                        .dump();
    // Before any sign-in the token is empty, and Send then leaves the Authorization header out.
    request->withToken = true;
    // A try that got no reply may still have reached the server, so it ends as unreachable instead
    // of being sent twice.
    request->retry = ERetry::IfUnsent;
    request->done = [this, weak = std::weak_ptr(_alive), callback = std::move(callback)](Answer answer) {
        if (!answer.ok) return callback(Failure<AuthenticationResponse>(answer.error));
        AuthenticationResponse response = AuthenticationFrom(answer.body);
        // Replaces the token of the earlier sign-in, so requests sent from now on use the new one.
        // A failed connect keeps the old one.
        if (!response.HasErrors && weak.lock()) _token = response.AuthToken;
        callback(response);
    };
    Enqueue(std::move(request));
}

void FetchBackend::LogEvent(LogEventRequest event, LogEventCallback callback) {
    // Started as an object so that an event without attributes sends {} and not null.
    JSONNode attrs = JSONNode::object();
    for (const auto& attribute : event.Attributes)
        std::visit([&](auto value) { attrs[attribute.Name] = value; }, attribute.Value);
    // One id for every try of this event: the server applies it once and answers the rest alike.
    const std::string requestId = _requestPrefix + "-" + std::to_string(++_requestCount);
    auto request = std::make_unique<Request>();
    request->method = "POST";
    request->path = "/v1/event";
    // The body is built once and reused by each try, which keeps the request id the same. The ids
    // are the 16-digit prefix of this backend followed by -1, -2 and so on.
    request->body =
        JSONNode{{"key", event.EventKey}, {"attrs", std::move(attrs)}, {"request_id", requestId}}.dump();
    request->withToken = true;
    // Captures just the callback and nothing of the backend, so it needs no weak pointer.
    request->done = [callback = std::move(callback)](Answer answer) {
        if (!answer.ok) return callback(Failure<LogEventResponse>(answer.error));
        const JSONNode* script = VarnelJSON::Member(answer.body, "script");
        if (!script) return callback(Failure<LogEventResponse>("bad_reply: the event reply has no script"));
        LogEventResponse response;
        response.ScriptData = script->dump();
        callback(response);
    };
    Enqueue(std::move(request));
}

void FetchBackend::LeaderboardData(LeaderboardDataRequest board, LeaderboardDataCallback callback) {
    auto request = std::make_unique<Request>();
    request->method = "GET";
    // The code "a b" with a count of 10 gives "/v1/leaderboard/a%20b?count=10".
    request->path = "/v1/leaderboard/" + PathSegment(board.LeaderboardShortCode) +
                    "?count=" + std::to_string(board.EntryCount);
    request->withToken = true;
    request->done = [callback = std::move(callback)](Answer answer) {
        if (!answer.ok) return callback(Failure<LeaderboardDataResponse>(answer.error));
        const JSONNode* data = VarnelJSON::Member(answer.body, "data");
        // An empty array is a valid board without entries. A missing or differently typed member
        // is an error.
        if (!data || !data->is_array())
            return callback(Failure<LeaderboardDataResponse>("bad_reply: the leaderboard reply has no data"));
        LeaderboardDataResponse response;
        for (const JSONNode& entry : *data) {
            // Fields the reply lacks keep the entry's defaults, so one incomplete entry does not
            // fail the whole board.
            LeaderboardEntry& out = response.Data.emplace_back();
            out.UserName = ReadText(entry, "user_name");
            if (const JSONNode* rank = VarnelJSON::Member(entry, "rank"))
                out.Rank = VarnelJSON::SerialisedValue<std::int64_t>(*rank);
            if (const JSONNode* fields = VarnelJSON::Member(entry, "fields"); fields && fields->is_object())
                out.Fields = *fields;
        }
        callback(response);
    };
    Enqueue(std::move(request));
}

void FetchBackend::DevelopmentCode(std::string email,
                                   std::function<void(const DevelopmentCodeResponse&)> callback) {
    auto request = std::make_unique<Request>();
    request->method = "POST";
    request->path = "/v1/dev/identity/code";
    request->body = JSONNode{{"email", email}}.dump();
    request->done = [callback = std::move(callback)](Answer answer) {
        if (!answer.ok) return callback(Failure<DevelopmentCodeResponse>(answer.error));
        DevelopmentCodeResponse response;
        response.Code = ReadText(answer.body, "code");
        // ReadText gives empty for a missing code as well as a blank one, and both become a
        // failure, so a reply without errors has a code.
        if (response.Code.empty()) response = Failure<DevelopmentCodeResponse>("bad_reply: no code");
        callback(response);
    };
    Enqueue(std::move(request));
}

} // namespace Varnel::Web
