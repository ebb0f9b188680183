// Routes of the HTTP API; docs/protocol.md describes them for client writers.
#include "server/api/HttpApi.h"

#include "server/ServerLog.h"
#include "server/Service.h"
#include "server/ServiceError.h"
#include "server/api/RateLimiter.h"
#include "server/api/StaticSite.h"
#include "server/api/WorkerPool.h"
#include "server/auth/DevIdentityProvider.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <thread>
#include <unordered_set>

namespace GameServer {

namespace {

using nlohmann::json;

// Compact JSON; bytes that are not UTF-8 become U+FFFD instead of failing the reply.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Builds the response that both success and error replies go through. The route label travels with
// it and is kept apart from the body, so it never reaches the client as JSON.
HttpResponse Reply(const char* route, int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.route = route;
    return response;
}

// Takes the request id so that a client's error report can be matched with the log line written
// under the same id. Pass an empty id where the request is no longer at hand.
HttpResponse ErrorReply(const char* route, int status, std::string_view code, std::string_view message,
                        const std::string& requestId) {
    return Reply(route, status, HttpServer::ErrorBody(code, message, requestId));
}

// Maps each failure kind to its HTTP status. The switch has no default label, so a compiler that
// checks enum switches can point out a kind added later without a status here.
int StatusOf(EServiceError kind) {
    switch (kind) {
    case EServiceError::BadRequest:
        return 400;
    case EServiceError::Unauthorized:
        return 401;
    case EServiceError::Forbidden:
        return 403;
    case EServiceError::NotFound:
        return 404;
    case EServiceError::Conflict:
        return 409;
    case EServiceError::Unavailable:
        return 503;
    case EServiceError::Internal:
        return 500;
    }
    // Reached only for a value outside the enumerators above; such a value counts as a server
    // fault.
    return 500;
}

// Parses strictly: a member named twice in one object is an error, since two readers of the same body
// could otherwise take different values.
json ParseStrict(const std::string& text) {
    // The parser takes a NUL for the end of the text, so what follows one would go unread; JSON text
    // never holds a raw NUL.
    if (text.find('\0') != std::string::npos) {
        throw ServiceError(EServiceError::BadRequest, "bad_json", "the body holds a NUL byte");
    }
    // The member names of each object being read: scanned while few, as the game's are, and hashed
    // past that, so a body of thousands of names costs no more than reading it.
    struct Names {
        std::vector<std::string> few;
        std::unordered_set<std::string> many;
        // False when `name` was there already.
        bool Add(const std::string& name) {
            constexpr std::size_t kScanned = 32;
            if (!many.empty()) return many.insert(name).second;
            if (std::find(few.begin(), few.end(), name) != few.end()) return false;
            if (few.size() < kScanned) {
                few.push_back(name);
                return true;
            }
            many.insert(few.begin(), few.end());
            return many.insert(name).second;
        }
    };
    std::vector<Names> seen;
    std::size_t depth = 0;
    bool duplicate = false;
    json body = json::parse(
        text,
        [&](int, json::parse_event_t event, json& parsed) {
            switch (event) {
            case json::parse_event_t::object_start:
                if (seen.size() <= depth) seen.emplace_back();
                seen[depth].few.clear();
                seen[depth++].many.clear();
                break;
            case json::parse_event_t::object_end:
                if (depth > 0) --depth;
                break;
            case json::parse_event_t::key:
                if (depth > 0 && !seen[depth - 1].Add(parsed.get_ref<const std::string&>())) duplicate = true;
                break;
            default:
                break;
            }
            return true;
        },
        false);
    if (body.is_discarded()) {
        throw ServiceError(EServiceError::BadRequest, "bad_json", "the body is not valid JSON");
    }
    if (duplicate) throw ServiceError(EServiceError::BadRequest, "bad_json", "a member appears twice");
    return body;
}

// The body as a JSON object holding only `allowed` members; anything else is a 400.
json ParseObject(const HttpRequest& req, std::initializer_list<const char*> allowed) {
    json body = ParseStrict(req.body);
    if (!body.is_object()) throw BadRequest("the body must be a JSON object");
    for (const auto& member : body.items()) {
        const std::string& name = member.key();
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; }) ==
            allowed.end()) {
            // The name comes from the client, so the message repeats at most its first 64 bytes.
            throw BadRequest("unexpected member \"" + (name.size() <= 64 ? name : name.substr(0, 64)) + "\"");
        }
    }
    return body;
}

// A member that is present but null fails the string test and is a 400 like any other wrong type.
// An empty string passes; limits on the content are left to the caller or the service.
std::string RequiredString(const json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end()) throw BadRequest(std::string("missing member \"") + name + "\"");
    if (!it->is_string()) throw BadRequest(std::string("\"") + name + "\" must be a string");
    return it->get<std::string>();
}

// The fallback applies only to an absent member. An explicit null is a 400, not a way to ask for
// the default.
bool OptionalBool(const json& body, const char* name, bool fallback) {
    auto it = body.find(name);
    if (it == body.end()) return fallback;
    if (!it->is_boolean()) throw BadRequest(std::string("\"") + name + "\" must be true or false");
    return it->get<bool>();
}

// The bearer token of the Authorization header; empty when there is none.
std::string BearerToken(const HttpRequest& req, bool required) {
    const std::string* value = req.Header("Authorization");
    if (!value) {
        if (required)
            throw ServiceError(EServiceError::Unauthorized, "missing_token", "a bearer token is needed");
        return {};
    }
    constexpr std::string_view kScheme = "Bearer ";
    if (value->size() <= kScheme.size() || value->compare(0, kScheme.size(), kScheme) != 0) {
        throw ServiceError(EServiceError::Unauthorized, "bad_token",
                           "Authorization must be \"Bearer <token>\"");
    }
    return value->substr(kScheme.size());
}

json AuthJson(const AuthReply& reply) {
    return json{{"token", reply.token}, {"new_player", reply.newPlayer}, {"script", reply.script}};
}

EventRequest ParseEvent(const HttpRequest& req, const HttpConfig& config, std::string& requestId) {
    const json body = ParseObject(req, {"key", "attrs", "request_id"});
    EventRequest event;
    event.key = RequiredString(body, "key");
    if (body.contains("request_id")) {
        requestId = RequiredString(body, "request_id");
        if (requestId.empty()) throw BadRequest("request_id must be 1 to 64 of A-Z a-z 0-9 - _ . :");
    }
    auto attrs = body.find("attrs");
    if (attrs == body.end()) return event;
    if (!attrs->is_object()) throw BadRequest("\"attrs\" must be an object of integers");
    if (attrs->size() > config.maxAttributes) {
        throw BadRequest("at most " + std::to_string(config.maxAttributes) + " attributes");
    }
    for (const auto& [name, value] : attrs->items()) {
        if (name.empty() || name.size() > 32) throw BadRequest("attribute names are 1 to 32 characters");
        if (value.is_number_unsigned()) {
            if (value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                throw BadRequest("attribute \"" + name + "\" is beyond 64 bits");
            }
            event.attrs.emplace(name, static_cast<std::int64_t>(value.get<std::uint64_t>()));
        } else if (value.is_number_integer()) {
            event.attrs.emplace(name, value.get<std::int64_t>());
        } else {
            throw BadRequest("attribute \"" + name + "\" must be an integer");
        }
    }
    return event;
}

// Gives 10 when the query has no count. The number's range is not checked here: -3 parses and is
// passed on for the service to judge.
std::int64_t ParseCount(const HttpRequest& req) {
    const std::optional<std::string> text = req.QueryParam("count");
    if (!text) return 10;
    std::int64_t count = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), count);
    // The whole text must be consumed, so "5x" fails on its leftover character. "+5" fails because
    // from_chars takes no plus sign, and a number beyond 64 bits fails through the error code.
    if (text->empty() || error != std::errc() || end != text->data() + text->size()) {
        throw BadRequest("count must be an integer");
    }
    return count;
}

// What a route's answer leaves for after it is sent.
struct Answered {
    std::string eventKey;                // what the access log shows for an event
    std::optional<std::string> heldCode; // a game-services sign-in's code: spent once the client has it
};

// Runs a route's body, turning every failure into a JSON error. Clients get the code and a plain
// message; a fault of ours or of the store is logged with its detail and the request id, never sent.
//
// An event the store failed under may have been committed all the same (the connection can drop while
// the commit's answer is on its way), so it is answered "outcome_unknown": the client sends it again
// with the same request_id, which the kept replies make safe.
template <typename Fn> HttpResponse Guarded(const char* route, const HttpRequest& req, Fn fn) {
    try {
        HttpResponse response = Reply(route, 200, fn());
        return response;
    } catch (const ServiceError& e) {
        const EServiceError kind = e.Kind();
        if (kind == EServiceError::Internal || kind == EServiceError::Unavailable) {
            spdlog::error("event=request_failed route={} request_id={} code={} reason=\"{}\"", route,
                          req.requestId, e.Code(), e.what());
            if (kind == EServiceError::Unavailable && std::string_view(route) == "event") {
                return ErrorReply(
                    route, 503, "outcome_unknown",
                    "the store did not confirm the event; send it again with the same request_id",
                    req.requestId);
            }
            const char* message = kind == EServiceError::Internal ? "the server failed to answer"
                                                                  : "the store is unavailable; retry later";
            return ErrorReply(route, StatusOf(kind), kind == EServiceError::Internal ? "internal" : e.Code(),
                              message, req.requestId);
        }
        return ErrorReply(route, StatusOf(kind), e.Code(), e.what(), req.requestId);
    } catch (const std::exception& e) {
        spdlog::error("event=request_failed route={} request_id={} reason=\"{}\"", route, req.requestId,
                      e.what());
        return ErrorReply(route, 500, "internal", "the server failed to answer", req.requestId);
    }
}

// A guest's only credential: long enough not to be guessed, in a shape no store or log mangles.
void CheckDeviceId(const std::string& id) {
    // The parameter is unsigned char because isalnum is undefined for negative values, which bytes
    // above 127 become where char is signed.
    const bool shaped = std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':';
    });
    if (id.size() < 16 || id.size() > 128 || !shaped) {
        throw BadRequest("device_id must be 16 to 128 of A-Z a-z 0-9 - _ . :");
    }
}

// The client's address: the peer, or behind a trusted proxy on this machine the last address it adds.
std::string ClientAddress(const HttpRequest& req, bool trustForwardedFor) {
    if (!trustForwardedFor || !req.remoteLoopback) return req.remoteAddress;
    const std::string* forwarded = req.Header("X-Forwarded-For");
    if (!forwarded) return req.remoteAddress;
    std::string_view last = *forwarded;
    if (const std::size_t comma = last.rfind(','); comma != std::string_view::npos)
        last = last.substr(comma + 1);
    while (!last.empty() && last.front() == ' ')
        last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ')
        last.remove_suffix(1);
    return last.empty() ? req.remoteAddress : std::string(last);
}

bool IsLoopbackAddress(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

json LeaderboardJson(const std::vector<LeaderboardEntry>& entries) {
    // Starting from an explicit array makes an empty board answer {"data":[]}; a
    // default-constructed value would be written as null.
    json data = json::array();
    for (const LeaderboardEntry& entry : entries) {
        data.push_back({{"user_name", entry.profile.displayName},
                        {"rank", entry.rank},
                        {"fields", {{"scorer", entry.floor}, {"country", entry.profile.country}}}});
    }
    return json{{"data", std::move(data)}};
}

bool SameRendering(const std::vector<LeaderboardEntry>& a, const std::vector<LeaderboardEntry>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const LeaderboardEntry& x, const LeaderboardEntry& y) {
            return x.rank == y.rank && x.floor == y.floor && x.profile.displayName == y.profile.displayName &&
                   x.profile.country == y.profile.country;
        });
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The leaderboard as last answered at each count: the board changes far less often than it is read,
// and building its JSON costs more than the rest of the read.
// ---------------------------------------------------------------------------------------------------

struct HttpApi::BoardReplies {
    struct Rendered {
        std::vector<LeaderboardEntry> entries;
        std::string body;
    };

    std::string Body(std::int64_t count, std::vector<LeaderboardEntry> entries) {
        {
            const std::lock_guard lock(mutex);
            const auto it = byCount.find(count);
            if (it != byCount.end() && SameRendering(it->second.entries, entries)) return it->second.body;
        }
        std::string body = Dump(LeaderboardJson(entries));
        const std::lock_guard lock(mutex);
        byCount.insert_or_assign(count,
                                 Rendered{std::move(entries), body}); // counts are bounded by the service
        return body;
    }

    std::mutex mutex;
    std::unordered_map<std::int64_t, Rendered> byCount;
};

// ---------------------------------------------------------------------------------------------------
// Health: one thread pings the store, so a hung store holds that thread alone; each request waits for
// the next ping at most its own time limit.
// ---------------------------------------------------------------------------------------------------

struct HttpApi::HealthProbe {
    using Waiter = std::function<void(const HealthReport&)>;

    explicit HealthProbe(Service& s) : service(s), thread([this] { Run(); }) {}
    ~HealthProbe() {
        {
            // The flag is set under the mutex so that the thread cannot miss it between testing
            // its condition and going to sleep. The join waits for a ping in progress, and waiters
            // still queued at that point are dropped without a call.
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // False when a ping has been hanging longer than `limit`: the store is not answering.
    bool Ask(Waiter waiter, std::chrono::milliseconds limit) {
        const std::lock_guard lock(mutex);
        // With a limit of 2 seconds, a ping that began 3 seconds ago turns the request away at
        // once, which also keeps waiters from piling up behind a store that hangs.
        if (pinging && std::chrono::steady_clock::now() - pingStarted > limit) return false;
        // A waiter added during a ping is not given that ping's result. It stays queued, and the
        // thread finds it when it tests the condition again, even though no one was asleep to
        // receive the notification.
        waiters.push_back(std::move(waiter));
        wake.notify_one();
        return true;
    }

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !waiters.empty(); });
            if (stopping) return;
            // Takes the whole queue, so one ping answers all requests that gathered meanwhile. The
            // clear is needed because a moved-from vector is only promised to be in some valid
            // state.
            std::vector<Waiter> round = std::move(waiters);
            waiters.clear();
            pinging = true;
            pingStarted = std::chrono::steady_clock::now();
            // The mutex is free during the ping and the callbacks. Were it held, Ask would block
            // its caller for as long as the store hangs and could never get to its own time check.
            lock.unlock();
            const HealthReport report = service.Health();
            for (const Waiter& waiter : round)
                waiter(report);
            lock.lock();
            pinging = false;
        }
    }

    Service& service;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Waiter> waiters;
    bool pinging = false;
    bool stopping = false;
    std::chrono::steady_clock::time_point pingStarted;
    // Declared last on purpose: members are initialised in order of declaration, and the thread
    // starts running at once, using the mutex, the queue and the flags above.
    std::thread thread;
};

// ---------------------------------------------------------------------------------------------------
// Routes
// ---------------------------------------------------------------------------------------------------

HttpApi::HttpApi(Service& service, HttpConfig config)
    : _service(service), _config(config), _health(std::make_shared<HealthProbe>(service)),
      _signIns(std::make_unique<RateLimiter>(static_cast<double>(_config.signInsPerMinute) / 60.0,
                                             static_cast<double>(_config.signInsPerMinute))),
      _tokenRequests(
          std::make_unique<RateLimiter>(static_cast<double>(_config.requestsPerTokenPerSecond),
                                        2.0 * static_cast<double>(_config.requestsPerTokenPerSecond))),
      _boards(std::make_unique<BoardReplies>()),
      _workers(std::make_unique<WorkerPool>(_config.threads, _config.maxQueuedRequests)) {}

HttpApi::~HttpApi() {
    // Jobs use this object's boards and the service, so the workers are stopped while the members
    // still exist. Dropping the probe then joins its thread, provided no one else shares it.
    _workers->Stop();
    _health.reset();
}

HttpHandler HttpApi::Handler() {
    return [this](HttpRequest request, const Responder& responder) { Handle(std::move(request), responder); };
}

void HttpApi::Health(const Responder& responder) {
    const std::string unavailable = Dump(json{
        {"status", "unavailable"}, {"store", _service.Store().Kind()}, {"problem", "store not answering"}});
    const auto limit = std::chrono::milliseconds(_config.healthTimeoutMs);
    HttpResponse late = Reply("health", 503, unavailable);
    responder.SetDeadline(limit, late);
    const bool asked = _health->Ask(
        [responder](const HealthReport& report) {
            json body{{"status", report.ok ? "ok" : "unavailable"},
                      {"store", report.store},
                      {"schema_version", report.schemaVersion},
                      {"ranked_players", report.leaderboardSize}};
            if (!report.ok) body["problem"] = report.problem;
            responder.Send(Reply("health", report.ok ? 200 : 503, Dump(body)));
        },
        limit);
    if (!asked) responder.Send(std::move(late));
}

// The client's own address decides, after the forwarded-for rules: behind a proxy the peer is always
// this machine.
bool HttpApi::DevIdentityServes(const HttpRequest& request) const {
    const ServerConfig& config = _service.Config();
    if (config.devIdentityRemote) return true;
    const std::string client = ClientAddress(request, _config.trustForwardedFor);
    if (!config.devIdentityAllow.empty()) {
        return std::find(config.devIdentityAllow.begin(), config.devIdentityAllow.end(), client) !=
               config.devIdentityAllow.end();
    }
    return client == request.remoteAddress ? request.remoteLoopback : IsLoopbackAddress(client);
}

// ---------------------------------------------------------------------------------------------------
// The route table: how each route is matched, which limits guard it, and what answers it.
// ---------------------------------------------------------------------------------------------------

struct HttpApi::Route {
    // The answer's body, on a worker, and what it leaves to do once the answer is sent.
    using Answer = std::string (*)(HttpApi& api, const HttpRequest& request, Answered& answered);
    // The answer's body from memory alone, on the I/O thread; none when the store must vouch for it.
    using Quick = std::optional<std::string> (*)(HttpApi& api, const HttpRequest& request);

    const char* name; // in errors, metrics and the access log
    std::string_view method;
    std::string_view path;
    bool tail = false;            // `path` is a prefix followed by one more segment
    bool perAddress = false;      // a sign-in: rate-limited by the client's address, not by its token
    bool devIdentity = false;     // answered for the development identity provider, which signs in anyone
    bool devIdentityOnly = false; // exists only while that provider runs
    bool event = false;           // applied even when its answer comes too late to be sent
    bool signIn = false;          // writes an account or a token, which may commit after a late answer
    Answer answer = nullptr;
    Quick quick = nullptr;

    bool Matches(std::string_view requestMethod, std::string_view requestPath) const {
        if (requestMethod != method) return false;
        if (!tail) return requestPath == path;
        return requestPath.size() > path.size() && requestPath.substr(0, path.size()) == path &&
               requestPath.find('/', path.size()) == std::string_view::npos;
    }

    static const Route* Find(const HttpRequest& request, bool devIdentityOn) {
        static const Route kRoutes[] = {
            {.name = "event", .method = "POST", .path = "/v1/event", .event = true, .answer = Event},
            {.name = "auth_device",
             .method = "POST",
             .path = "/v1/auth/device",
             .perAddress = true,
             .signIn = true,
             .answer = AuthDevice},
            {.name = "auth_gameservices",
             .method = "POST",
             .path = "/v1/auth/gameservices",
             .perAddress = true,
             .devIdentity = true,
             .signIn = true,
             .answer = AuthGameServices},
            {.name = "dev_identity_code",
             .method = "POST",
             .path = "/v1/dev/identity/code",
             .perAddress = true,
             .devIdentity = true,
             .devIdentityOnly = true,
             .answer = DevIdentityCode},
            {.name = "leaderboard",
             .method = "GET",
             .path = "/v1/leaderboard/",
             .tail = true,
             .answer = Leaderboard,
             .quick = LeaderboardFromMemory},
        };
        for (const Route& route : kRoutes) {
            if ((devIdentityOn || !route.devIdentityOnly) && route.Matches(request.method, request.path))
                return &route;
        }
        return nullptr;
    }

    static std::string Event(HttpApi& api, const HttpRequest& request, Answered& answered) {
        const std::string token = BearerToken(request, true);
        std::string requestId;
        EventRequest parsed = ParseEvent(request, api._config, requestId);
        answered.eventKey = parsed.key.size() <= 32 ? parsed.key : parsed.key.substr(0, 32);
        return Dump(json{{"script", api._service.Event(token, parsed, requestId)}});
    }

    static std::string AuthDevice(HttpApi& api, const HttpRequest& request, Answered&) {
        const json body = ParseObject(request, {"device_id", "country", "request_id"});
        DeviceAuthRequest auth{RequiredString(body, "device_id"), RequiredString(body, "country")};
        CheckDeviceId(auth.deviceId);
        std::string signInId;
        if (body.contains("request_id")) {
            signInId = RequiredString(body, "request_id");
            if (signInId.empty()) throw BadRequest("request_id must be 1 to 64 of A-Z a-z 0-9 - _ . :");
        }
        return Dump(AuthJson(api._service.DeviceAuth(auth, signInId)));
    }

    static std::string AuthGameServices(HttpApi& api, const HttpRequest& request, Answered& answered) {
        const json body = ParseObject(request, {"code", "display_name", "redirect_uri", "do_not_link",
                                                "switch_if_possible", "error_on_switch"});
        GameServicesRequest auth;
        auth.code = RequiredString(body, "code");
        auth.displayName = RequiredString(body, "display_name");
        auth.redirectUri = RequiredString(body, "redirect_uri");
        auth.doNotLink = OptionalBool(body, "do_not_link", false);
        auth.switchIfPossible = OptionalBool(body, "switch_if_possible", true);
        auth.errorOnSwitch = OptionalBool(body, "error_on_switch", false);
        auth.bearerToken = BearerToken(request, false);
        // The code is settled once the answer is sent: spent when the client gets it.
        auth.holdCode = true;
        std::string reply = Dump(AuthJson(api._service.GameServicesConnect(auth)));
        answered.heldCode = auth.code;
        return reply;
    }

    static std::string DevIdentityCode(HttpApi& api, const HttpRequest& request, Answered&) {
        const json body = ParseObject(request, {"email"});
        return Dump(json{{"code", api._service.DevIdentity()->IssueCode(RequiredString(body, "email"))}});
    }

    static std::string Leaderboard(HttpApi& api, const HttpRequest& request, Answered&) {
        const std::string token = BearerToken(request, true);
        const std::int64_t count = ParseCount(request);
        return api._boards->Body(count, api._service.LeaderboardData(token, BoardCode(request), count));
    }

    static std::optional<std::string> LeaderboardFromMemory(HttpApi& api, const HttpRequest& request) {
        const std::int64_t count = ParseCount(request);
        auto entries =
            api._service.LeaderboardDataFromMemory(BearerToken(request, true), BoardCode(request), count);
        if (!entries) return std::nullopt;
        return api._boards->Body(count, std::move(*entries));
    }

    static std::string BoardCode(const HttpRequest& request) { return request.path.substr(16); }
};

std::int64_t HttpApi::RetryAfter(const HttpRequest& request, const Route& route) {
    const std::int64_t now = _service.NowMs();
    if (route.perAddress) return _signIns->Take(ClientAddress(request, _config.trustForwardedFor), now);
    const std::string* authorization = request.Header("Authorization");
    return authorization ? _tokenRequests->Take(*authorization, now) : 0;
}

void HttpApi::Handle(HttpRequest request, const Responder& responder) {
    if (request.method == "GET" && request.path == "/v1/health") return Health(responder);
    // The site's files: read on this I/O thread, no store, no rate limit.
    if (_site && StaticSite::Claims(request)) return responder.Send(_site->Serve(request));

    const Route* found = Route::Find(request, _service.DevIdentity() != nullptr);
    if (!found)
        return responder.Send(ErrorReply("none", 404, "not_found", "no such route", request.requestId));
    const Route& route = *found;
    // The development provider signs anyone in to any linked account: only this machine may use it,
    // unless the operator says otherwise in a second setting.
    if (route.devIdentity && _service.DevIdentity() && !DevIdentityServes(request)) {
        return responder.Send(ErrorReply(route.name, 403, "dev_identity_local",
                                         "the development identity provider serves this machine only",
                                         request.requestId));
    }

    if (const std::int64_t wait = RetryAfter(request, route); wait > 0) {
        HttpResponse limited =
            ErrorReply(route.name, 429, "rate_limited", "too many requests; retry later", request.requestId);
        limited.headers.emplace_back("Retry-After", std::to_string(wait));
        return responder.Send(std::move(limited));
    }

    // A read that needs no store is answered here on the I/O thread: no hand-over to a worker and back.
    // The rest (and any read the store must vouch for) goes to the workers.
    if (route.quick) {
        bool fromMemory = true;
        HttpResponse response = Guarded(route.name, request, [&]() -> std::string {
            std::optional<std::string> body = route.quick(*this, request);
            fromMemory = body.has_value();
            return body ? std::move(*body) : std::string();
        });
        if (fromMemory) return responder.Send(std::move(response));
    }

    // An event or a sign-in whose answer is late may still be applied: the client must retry with the
    // same request id.
    const bool mayApply = route.event || route.signIn;
    responder.SetDeadline(
        std::chrono::milliseconds(_config.requestTimeoutMs),
        std::function<HttpResponse()>([&route, mayApply, requestId = request.requestId] {
            return mayApply ? ErrorReply(route.name, 503, "outcome_unknown",
                                         "no answer in time; it may or may not have been applied", requestId)
                            : ErrorReply(route.name, 503, "store_unavailable",
                                         "the store did not answer in time", requestId);
        }));

    // A player's requests take at most a share of the workers (whatever the per-token limit says): the
    // player when this node has checked the token lately, else the token itself. Sign-ins have no
    // player yet and are not held back.
    std::uint64_t owner = WorkerPool::kNoOwner;
    if (!route.perAddress) {
        if (const std::string* authorization = request.Header("Authorization")) {
            constexpr std::string_view kScheme = "Bearer ";
            const std::optional<AccountId> account =
                authorization->rfind(kScheme, 0) == 0
                    ? _service.AuthenticateCached(authorization->substr(kScheme.size()))
                    : std::nullopt;
            owner = account ? static_cast<std::uint64_t>(*account) * 2 + 1
                            : std::hash<std::string>{}(*authorization) * 2;
            if (owner == WorkerPool::kNoOwner) owner = 2;
        }
    }
    auto job = [this, &route, request = std::move(request), responder]() {
        const RequestLogScope logScope(request.requestId);
        Answered answered;
        HttpResponse response = Guarded(
            route.name, request, [&]() -> std::string { return route.answer(*this, request, answered); });
        response.eventKey = std::move(answered.eventKey);
        // The code is spent only when this answer is the one the client gets; after a deadline's
        // "outcome_unknown" it is the client's again, for the retry that finds the same account.
        const bool sent = responder.TrySend(std::move(response));
        if (answered.heldCode) _service.SettleCode(*answered.heldCode, sent);
    };
    if (!_workers->TryQueue(std::move(job), owner)) {
        HttpResponse busy =
            ErrorReply(route.name, 503, "server_busy", "too many requests waiting; retry later", {});
        busy.headers.emplace_back("Retry-After", "1");
        responder.Send(std::move(busy));
    }
}

// ---------------------------------------------------------------------------------------------------
// Server set-up
// ---------------------------------------------------------------------------------------------------

HttpServerOptions ServerOptionsFor(const HttpConfig& config, HttpObserver observer) {
    HttpServerOptions options;
    options.ioThreads = config.ioThreads;
    options.maxConnections = config.maxConnections;
    options.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    options.forwardedAddresses = config.trustForwardedFor;
    options.idleTimeout = std::chrono::seconds(config.keepAliveTimeoutSeconds);
    options.headerTimeout = std::chrono::seconds(config.headerTimeoutSeconds);
    options.bodyTimeout = std::chrono::seconds(config.readTimeoutSeconds);
    options.writeTimeout = std::chrono::seconds(config.readTimeoutSeconds);
    options.maxHeaderBytes = config.maxHeaderBytes;
    options.maxHeaderCount = config.maxHeaderCount;
    options.maxBodyBytes = config.maxBodyBytes;
    options.maxRequestsPerConnection = config.keepAliveMaxCount;
    if (config.accessLog) {
        // At info, so turning the access log on shows it at the default level.
        options.observer = [observer = std::move(observer)](const HttpRequestRecord& r) {
            spdlog::info("event=request route={} key={} status={} us={} request_id={} remote={}", r.route,
                         r.eventKey.empty() ? std::string_view("-") : r.eventKey, r.status, r.latency.count(),
                         r.requestId, r.remoteAddress);
            if (observer) observer(r);
        };
    } else {
        options.observer = std::move(observer);
    }
    return options;
}

ApiServer::ApiServer(Service& service, const HttpConfig& config, HttpObserver observer)
    : _server(std::make_unique<HttpServer>(ServerOptionsFor(config, std::move(observer)))),
      _api(std::make_unique<HttpApi>(service, config)) {}

ApiServer::~ApiServer() {
    // The server stops first so that no new request enters the handler. The API is then destroyed
    // by hand while the server object still exists, because jobs finishing in its workers hold
    // responders the server gave out.
    Stop();
    _api.reset();
}

int ApiServer::Listen(const std::string& host, int port) {
    // The handler points into _api, which therefore has to live until the server has stopped.
    return _server->Listen(host, port, _api->Handler());
}

void ApiServer::Start() {
    _server->Start();
}

void ApiServer::Stop() {
    // Stops the transport alone; the workers run on until the destructor. The destructor calls
    // this again after an explicit stop, so the server's Stop has to tolerate a second call.
    _server->Stop();
}

} // namespace GameServer
