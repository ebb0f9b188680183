// Request and store metrics and the /metrics route.
#include "server/metrics/ServerMetrics.h"

#include "server/Service.h"
#include "server/metrics/TimedStore.h"

#include <cmath>
#include <string>

namespace GameServer {

namespace {
constexpr const char* kRequests = "floorbreaker_http_requests_total";
constexpr const char* kLatency = "floorbreaker_http_request_duration_seconds";
} // namespace

ServerMetrics::~ServerMetrics() {
    {
        std::lock_guard lock(_scrapeMutex);
        _stopping = true;
    }
    _scrapeWake.notify_one();
    if (_scraper.joinable()) _scraper.join();
}

void ServerMetrics::ScrapeLoop() {
    std::unique_lock lock(_scrapeMutex);
    for (;;) {
        _scrapeWake.wait(lock, [this] { return _stopping || !_scrapes.empty(); });
        if (_stopping) return;
        const Responder responder = _scrapes.front();
        _scrapes.pop_front();
        lock.unlock();
        HttpResponse ok;
        ok.route = "metrics";
        ok.contentType = "text/plain; version=0.0.4; charset=utf-8";
        ok.body = Expose();
        responder.Send(std::move(ok));
        lock.lock();
    }
}

ServerMetrics::ServerMetrics() : _scraper([this] { ScrapeLoop(); }) {
    _registry.AddGauge("floorbreaker_players", "Accounts in the store.",
                       [this] { return Gauge([](Service& s) { return static_cast<double>(s.Store().CountAccounts()); }); });
    _registry.AddGauge("floorbreaker_tokens", "Tokens in the store that have not expired.", [this] {
        return Gauge([](Service& s) { return static_cast<double>(s.Store().CountTokens(s.NowMs())); });
    });
    _registry.AddGauge("floorbreaker_leaderboard_size", "Players ranked on the leaderboard.",
                       [this] { return Gauge([](Service& s) { return static_cast<double>(s.Health().leaderboardSize); }); });
}

double ServerMetrics::Gauge(double (*read)(Service&)) {
    std::lock_guard lock(_serviceMutex);
    if (!_service) return std::nan("");
    return read(*_service);
}

void ServerMetrics::Attach(Service& service) {
    std::lock_guard lock(_serviceMutex);
    _service = &service;
}

void ServerMetrics::Detach() {
    std::lock_guard lock(_serviceMutex);
    _service = nullptr;
}

void ServerMetrics::Observe(const HttpRequestRecord& record) {
    if (record.route == "metrics") return;
    // Event keys come from clients: only the known ones become label values, so the series stay few.
    std::string event = "-";
    if (!record.eventKey.empty()) {
        std::lock_guard lock(_serviceMutex);
        event = _service && _service->Rules().Find(std::string(record.eventKey)) ? std::string(record.eventKey)
                                                                                   : "other";
    }
    const std::string route(record.route);
    _registry
        .GetCounter(kRequests, "Requests answered, by route, event key and status.",
                    {{"route", route}, {"event", event}, {"status", std::to_string(record.status)}})
        .Add();
    _registry
        .GetHistogram(kLatency, "Time from a request's arrival to its answer, by route and event key.",
                      {{"route", route}, {"event", event}})
        .Observe(std::chrono::duration<double>(record.latency).count());
}

HttpObserver ServerMetrics::Observer() {
    return [this](const HttpRequestRecord& record) { Observe(record); };
}

std::unique_ptr<IStore> ServerMetrics::TimeStore(std::unique_ptr<IStore> store) {
    return Metrics::TimeStore(std::move(store), _registry);
}

std::string ServerMetrics::Expose() {
    return _registry.Expose();
}

HttpHandler ServerMetrics::Handler() {
    return [this](HttpRequest request, Responder responder) {
        HttpResponse response;
        response.route = "metrics";
        if (request.path != "/metrics") {
            response.status = 404;
            response.body = HttpServer::ErrorBody("not_found", "only /metrics here", request.requestId);
        } else if (request.method != "GET" && request.method != "HEAD") {
            response.status = 405;
            response.body = HttpServer::ErrorBody("method_not_allowed", "GET /metrics", request.requestId);
        } else {
            // Gauges ask the store, so the text is made on a thread of its own, not the I/O thread.
            std::lock_guard lock(_scrapeMutex);
            _scrapes.push_back(responder);
            _scrapeWake.notify_one();
            return;
        }
        responder.Send(std::move(response));
    };
}

} // namespace GameServer
