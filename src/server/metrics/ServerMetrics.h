// The server's metrics: requests by route and event (counts by status, latency histograms), store call
// latency, and players, live tokens and leaderboard size read at each scrape; served as /metrics.
#pragma once

#include "server/api/HttpServer.h"
#include "server/metrics/Metrics.h"
#include "server/store/IStore.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace GameServer {

class Service;

class ServerMetrics {
public:
    ServerMetrics();
    ~ServerMetrics();
    ServerMetrics(const ServerMetrics&) = delete;
    ServerMetrics& operator=(const ServerMetrics&) = delete;

    // Sees every answered request (the HTTP server's observer).
    HttpObserver Observer();
    void Observe(const HttpRequestRecord& record);
    // The store with each of its calls timed.
    std::unique_ptr<IStore> TimeStore(std::unique_ptr<IStore> store);
    // Adds the gauges read from the service; the service must outlive the scrapes (Detach before it goes).
    void Attach(Service& service);
    void Detach();
    // Answers GET /metrics in the Prometheus text format; anything else is 404.
    HttpHandler Handler();
    std::string Expose();

    Metrics::Registry& Registry() { return _registry; }

private:
    double Gauge(double (*read)(Service&));

    void ScrapeLoop();

    Metrics::Registry _registry;
    const std::uint64_t _instance; // tells this one's series apart in the per-thread caches
    std::mutex _serviceMutex;
    Service* _service = nullptr;

    std::mutex _scrapeMutex;
    std::condition_variable _scrapeWake;
    std::deque<Responder> _scrapes;
    bool _stopping = false;
    std::thread _scraper; // last, so it starts after the rest is made
};

} // namespace GameServer
