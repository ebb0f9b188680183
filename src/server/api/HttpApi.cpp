// Routes of the HTTP API; docs/protocol.md describes them for client writers.
#include "server/api/HttpApi.h"

#include "server/Service.h"
#include "server/ServiceError.h"
#include "server/auth/DevIdentityProvider.h"

#include <charconv>
#include <chrono>
#include <httplib.h>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

namespace GameServer {

namespace {

using nlohmann::json;

constexpr const char* kJson = "application/json";

// Compact JSON; bytes that are not UTF-8 become U+FFFD instead of failing the reply.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void SendError(httplib::Response& res, int status, const std::string& code, const std::string& message) {
    res.status = status;
    res.set_content(Dump(json{{"error", {{"code", code}, {"message", message}}}}), kJson);
}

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
    return 500;
}

// The body as a JSON object holding only `allowed` members; anything else is a 400.
json ParseObject(const httplib::Request& req, std::initializer_list<const char*> allowed) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
        throw ServiceError(EServiceError::BadRequest, "bad_json", "the body is not valid JSON");
    }
    if (!body.is_object()) throw BadRequest("the body must be a JSON object");
    for (const auto& member : body.items()) {
        const std::string& name = member.key();
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; }) ==
            allowed.end()) {
            throw BadRequest("unexpected member \"" + (name.size() <= 64 ? name : name.substr(0, 64)) + "\"");
        }
    }
    return body;
}

std::string RequiredString(const json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end()) throw BadRequest(std::string("missing member \"") + name + "\"");
    if (!it->is_string()) throw BadRequest(std::string("\"") + name + "\" must be a string");
    return it->get<std::string>();
}

bool OptionalBool(const json& body, const char* name, bool fallback) {
    auto it = body.find(name);
    if (it == body.end()) return fallback;
    if (!it->is_boolean()) throw BadRequest(std::string("\"") + name + "\" must be true or false");
    return it->get<bool>();
}

// The bearer token of the Authorization header; empty when there is none.
std::string BearerToken(const httplib::Request& req, bool required) {
    if (!req.has_header("Authorization")) {
        if (required)
            throw ServiceError(EServiceError::Unauthorized, "missing_token", "a bearer token is needed");
        return {};
    }
    const std::string value = req.get_header_value("Authorization");
    constexpr std::string_view kScheme = "Bearer ";
    if (value.size() <= kScheme.size() || value.compare(0, kScheme.size(), kScheme) != 0) {
        throw ServiceError(EServiceError::Unauthorized, "bad_token",
                           "Authorization must be \"Bearer <token>\"");
    }
    return value.substr(kScheme.size());
}

json AuthJson(const AuthReply& reply) {
    return json{{"token", reply.token}, {"new_player", reply.newPlayer}, {"script", reply.script}};
}

EventRequest ParseEvent(const httplib::Request& req, const HttpConfig& config) {
    const json body = ParseObject(req, {"key", "attrs"});
    EventRequest event;
    event.key = RequiredString(body, "key");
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

std::int64_t ParseCount(const httplib::Request& req) {
    if (!req.has_param("count")) return 10;
    const std::string text = req.get_param_value("count");
    std::int64_t count = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw BadRequest("count must be an integer");
    }
    return count;
}

// Runs a route, turning every failure into a JSON error; faults of ours are logged, never the request.
template <typename Fn> httplib::Server::Handler Route(const char* name, bool accessLog, Fn fn) {
    return [name, accessLog, fn](const httplib::Request& req, httplib::Response& res) {
        const auto started = std::chrono::steady_clock::now();
        try {
            fn(req, res);
        } catch (const ServiceError& e) {
            SendError(res, StatusOf(e.Kind()), e.Code(), e.what());
            if (e.Kind() == EServiceError::Internal || e.Kind() == EServiceError::Unavailable) {
                spdlog::error("event=request_failed route={} code={} reason=\"{}\"", name, e.Code(),
                              e.what());
            }
        } catch (const std::exception& e) {
            SendError(res, 500, "internal", "the server failed to answer");
            spdlog::error("event=request_failed route={} reason=\"{}\"", name, e.what());
        }
        if (accessLog) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - started);
            spdlog::debug("event=request route={} status={} us={}", name, res.status, us.count());
        }
    };
}

// Reaches the listening socket, which httplib keeps protected.
struct ListeningSocket : httplib::Server {
    static socket_t Of(httplib::Server& server) { return (server.*(&ListeningSocket::svr_sock_)).load(); }
};

} // namespace

int BindHttpServer(httplib::Server& server, const std::string& host, int port, int backlog) {
    if (port == 0) {
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
        port = -1;
    }
    if (port > 0) ::listen(ListeningSocket::Of(server), backlog);
    return port;
}

void InstallHttpApi(httplib::Server& server, Service& service, const HttpConfig& config) {
    const std::size_t threads = config.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(config.keepAliveMaxCount);
    server.set_keep_alive_timeout(config.keepAliveTimeoutSeconds);
    server.set_read_timeout(config.readTimeoutSeconds, 0);
    server.set_payload_max_length(config.maxBodyBytes);

    // Errors httplib answers itself (unknown route, body too large, unreadable request) get the same
    // JSON form as ours.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            switch (res.status) {
            case 404:
                SendError(res, 404, "not_found", "no such route");
                break;
            case 413:
                SendError(res, 413, "payload_too_large", "the body is too large");
                break;
            default:
                SendError(res, res.status, "bad_request", "the request could not be read");
                break;
            }
            return httplib::Server::HandlerResponse::Handled;
        }));

    const bool log = config.accessLog;

    server.Get("/v1/health",
               Route("health", log, [&service](const httplib::Request&, httplib::Response& res) {
                   const HealthReport report = service.Health();
                   json body{{"status", report.ok ? "ok" : "unavailable"},
                             {"store", report.store},
                             {"schema_version", report.schemaVersion},
                             {"ranked_players", report.leaderboardSize}};
                   if (!report.ok) body["problem"] = report.problem;
                   res.status = report.ok ? 200 : 503;
                   res.set_content(Dump(body), kJson);
               }));

    server.Post(
        "/v1/auth/device",
        Route("auth_device", log, [&service](const httplib::Request& req, httplib::Response& res) {
            const json body = ParseObject(req, {"device_id", "country"});
            DeviceAuthRequest request{RequiredString(body, "device_id"), RequiredString(body, "country")};
            res.set_content(Dump(AuthJson(service.DeviceAuth(request))), kJson);
        }));

    server.Post(
        "/v1/auth/gameservices",
        Route("auth_gameservices", log, [&service](const httplib::Request& req, httplib::Response& res) {
            const json body = ParseObject(req, {"code", "display_name", "redirect_uri", "do_not_link",
                                                "switch_if_possible", "error_on_switch"});
            GameServicesRequest request;
            request.code = RequiredString(body, "code");
            request.displayName = RequiredString(body, "display_name");
            request.redirectUri = RequiredString(body, "redirect_uri");
            request.doNotLink = OptionalBool(body, "do_not_link", false);
            request.switchIfPossible = OptionalBool(body, "switch_if_possible", true);
            request.errorOnSwitch = OptionalBool(body, "error_on_switch", false);
            request.bearerToken = BearerToken(req, false);
            res.set_content(Dump(AuthJson(service.GameServicesConnect(request))), kJson);
        }));

    if (service.DevIdentity()) {
        server.Post(
            "/v1/dev/identity/code",
            Route("dev_identity_code", log, [&service](const httplib::Request& req, httplib::Response& res) {
                const json body = ParseObject(req, {"email"});
                const std::string code = service.DevIdentity()->IssueCode(RequiredString(body, "email"));
                res.set_content(Dump(json{{"code", code}}), kJson);
            }));
    }

    server.Post("/v1/event",
                Route("event", log, [&service, config](const httplib::Request& req, httplib::Response& res) {
                    const std::string token = BearerToken(req, true);
                    const EventRequest event = ParseEvent(req, config);
                    json reply{{"script", service.Event(token, event)}};
                    res.set_content(Dump(reply), kJson);
                }));

    server.Get(R"(/v1/leaderboard/([^/]+))",
               Route("leaderboard", log, [&service](const httplib::Request& req, httplib::Response& res) {
                   const std::string token = BearerToken(req, true);
                   const std::int64_t count = ParseCount(req);
                   json data = json::array();
                   for (const LeaderboardEntry& entry :
                        service.LeaderboardData(token, req.matches[1].str(), count)) {
                       data.push_back(
                           {{"user_name", entry.profile.displayName},
                            {"rank", entry.rank},
                            {"fields", {{"scorer", entry.floor}, {"country", entry.profile.country}}}});
                   }
                   res.set_content(Dump(json{{"data", std::move(data)}}), kJson);
               }));
}

} // namespace GameServer
