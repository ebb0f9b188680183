// The HTTP face of the service: routes to Service calls, JSON in and out, bearer tokens and JSON errors.
// Nothing outside api/ knows about HTTP. Store work runs on a worker pool, never on the I/O threads.
#pragma once

#include "server/Config.h"
#include "server/api/HttpServer.h"

#include <memory>
#include <string>

namespace GameServer {

class RateLimiter;
class Service;
class StaticSite;
class WorkerPool;

class HttpApi {
public:
    // The service must outlive the API.
    HttpApi(Service& service, HttpConfig config);
    // Finishes the work in hand.
    ~HttpApi();
    HttpApi(const HttpApi&) = delete;
    HttpApi& operator=(const HttpApi&) = delete;

    // The handler to listen with; valid while the API lives.
    HttpHandler Handler();
    void Handle(HttpRequest request, const Responder& responder);
    // Serves the browser game's files from `site` for GETs outside /v1/, before Start. Null: none.
    void ServeSite(std::shared_ptr<const StaticSite> site) { _site = std::move(site); }

private:
    struct HealthProbe;
    struct BoardReplies;
    struct Route;
    void Health(const Responder& responder);
    // Seconds the request must wait under the rate limits, or 0.
    std::int64_t RetryAfter(const HttpRequest& request, const Route& route);
    bool DevIdentityServes(const HttpRequest& request) const;

    Service& _service;
    HttpConfig _config;
    std::shared_ptr<HealthProbe> _health;
    std::unique_ptr<RateLimiter> _signIns;       // per client address
    std::unique_ptr<RateLimiter> _tokenRequests; // per bearer token
    std::unique_ptr<BoardReplies> _boards;
    std::unique_ptr<WorkerPool> _workers;
    std::shared_ptr<const StaticSite> _site;
};

// The server options a configuration asks for; `observer` sees every request (the access log, when the
// configuration turns it on, is added in front of it).
HttpServerOptions ServerOptionsFor(const HttpConfig& config, HttpObserver observer = {});

// The API on its server, as floorbreaker-server and the tests run it. Further listeners (another
// address with routes of its own) may be added through Server() before Start.
class ApiServer {
public:
    ApiServer(Service& service, const HttpConfig& config, HttpObserver observer = {});
    // Stops if still running.
    ~ApiServer();

    // Throws HttpBindError; returns the port.
    int Listen(const std::string& host, int port);
    // As HttpApi::ServeSite.
    void ServeSite(std::shared_ptr<const StaticSite> site) { _api->ServeSite(std::move(site)); }
    void Start();
    // Graceful: requests in flight finish, idle connections close at once.
    void Stop();
    HttpServer& Server() { return *_server; }

private:
    std::unique_ptr<HttpServer> _server; // destroyed after the API, whose work may still answer through it
    std::unique_ptr<HttpApi> _api;
};

} // namespace GameServer
