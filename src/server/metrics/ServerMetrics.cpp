// Request and store metrics and the /metrics route.
#include "server/metrics/ServerMetrics.h"

#include "server/Service.h"
#include "server/metrics/TimedStore.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace GameServer {

namespace {
// Two flows meet in one registry here. Answered requests reach Observe through the Observer
// callback and are recorded into counters and histograms, by way of a per-thread cache that skips
// the registry look-up for combinations already seen. Scrapes go the other way: Handler queues a
// Responder, and the scraper thread takes it, renders the registry, running the gauge callbacks,
// and sends the answer. _serviceMutex guards the service pointer that Attach sets and Detach
// clears; _scrapeMutex guards the queue and the stop flag.
constexpr const char* kRequests = "floorbreaker_http_requests_total";
constexpr const char* kLatency = "floorbreaker_http_request_duration_seconds";

// Numbering starts at 1, so the default owner 0 of a RecentSeries matches no instance.
std::atomic<std::uint64_t> nextInstance{1};

// The series an I/O thread last recorded into, so a request costs two atomic adds rather than a
// registry look-up under its lock. Kept per thread and per ServerMetrics (its number is never reused).
struct RecentSeries {
    std::uint64_t owner = 0;
    std::string route, eventKey;
    int status = 0;
    // Both pointers lead into the owner's registry, which holds each series behind a unique_ptr,
    // so they survive growth of its maps. They must not be followed once the owner is gone, which
    // is why a hit requires the owner number to match first.
    Metrics::Counter* requests = nullptr;
    Metrics::Histogram* latency = nullptr;
};
// Observe scans the entries one by one, so this bounds both the memory and the search per thread.
// Once full, nothing is evicted: further combinations take the registry path on each request.
constexpr std::size_t kRecentSeriesPerThread = 64;
thread_local std::vector<RecentSeries> recentSeries;
} // namespace

ServerMetrics::~ServerMetrics() {
    {
        std::lock_guard lock(_scrapeMutex);
        // Set under the mutex, or the scraper could test the flag, miss the notify and then sleep
        // for good while the join waits.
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
        // Copied, since pop_front destroys the queued element.
        const Responder responder = _scrapes.front();
        _scrapes.pop_front();
        // Rendering may query the store, so the lock is released meanwhile; otherwise Handler
        // would block its I/O thread when queuing the next scrape.
        lock.unlock();
        HttpResponse ok;
        ok.route = "metrics";
        ok.contentType = "text/plain; version=0.0.4; charset=utf-8";
        ok.body = Expose();
        responder.Send(std::move(ok));
        lock.lock();
    }
}

namespace {

// Fields of /proc/self/stat after the command name; 0 when it cannot be read.
double ProcStat(int field) {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself contain spaces or a closing one, so
    // only the last one marks its end.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string value;
    // The text now begins at field 3, the process state, hence the start at 3: ProcStat(20) reads
    // 18 words and keeps the last.
    for (int i = 3; i <= field && rest >> value; ++i) {
    }
    return std::atof(value.c_str());
}

// The error_code overloads turn an unreadable directory into a count of 0 instead of an exception
// during a scrape. The descriptor that the iteration itself holds open is counted too.
double OpenFiles() {
    std::error_code error;
    double count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

} // namespace

// The scraper already runs while the body adds gauges, but it sleeps until something is queued,
// and that takes a Handler from the finished object.
ServerMetrics::ServerMetrics() : _instance(nextInstance.fetch_add(1)), _scraper([this] { ScrapeLoop(); }) {
    // The process figures Prometheus' own clients export under these names.
    const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
    // Field 24 counts resident pages, so it is multiplied by the page size: 25,000 pages of 4,096
    // bytes make 102,400,000.
    _registry.AddGauge("process_resident_memory_bytes", "Resident memory of the server.",
                       [page] { return ProcStat(24) * page; });
    _registry.AddGauge("process_open_fds", "Open file descriptors (connections included).",
                       [] { return OpenFiles(); });
    _registry.AddGauge("process_threads", "Threads of the server.", [] { return ProcStat(20); });
    // Taken here rather than from /proc/stat, which a sandboxed service (ProcSubset=pid) cannot read.
    const double started =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    _registry.AddGauge("process_start_time_seconds", "Start of the server, in seconds since the epoch.",
                       [started] { return started; });
    _registry.AddGauge("floorbreaker_players", "Accounts in the store.", [this] {
        return Gauge([](Service& s) { return static_cast<double>(s.Store().CountAccounts()); });
    });
    _registry.AddGauge("floorbreaker_tokens", "Tokens in the store that have not expired.", [this] {
        return Gauge([](Service& s) { return static_cast<double>(s.Store().CountTokens(s.NowMs())); });
    });
    _registry.AddGauge("floorbreaker_leaderboard_size", "Players ranked on the leaderboard.", [this] {
        return Gauge([](Service& s) { return static_cast<double>(s.Health().leaderboardSize); });
    });
}

// The lock is held during the read as well as the null check, so the service cannot be detached
// halfway through. Without a service the gauge yields NaN, which is distinct from a true count of
// 0.
double ServerMetrics::Gauge(double (*read)(Service&)) {
    std::lock_guard lock(_serviceMutex);
    if (!_service) return std::nan("");
    return read(*_service);
}

void ServerMetrics::Attach(Service& service) {
    std::lock_guard lock(_serviceMutex);
    _service = &service;
}

// Waits for a gauge read or rule look-up in progress; once it returns, neither can reach the old
// service.
void ServerMetrics::Detach() {
    std::lock_guard lock(_serviceMutex);
    _service = nullptr;
}

void ServerMetrics::Observe(const HttpRequestRecord& record) {
    // Handler marks its 404 and 405 answers with this route as well, so they are left out just
    // like the scrapes.
    if (record.route == "metrics") return;
    const double seconds = std::chrono::duration<double>(record.latency).count();
    // The comparison uses the event key as sent, not the label made from it, so a hit needs
    // neither _serviceMutex nor the registry.
    for (const RecentSeries& recent : recentSeries) {
        if (recent.owner == _instance && recent.status == record.status && recent.route == record.route &&
            recent.eventKey == record.eventKey) {
            recent.requests->Add();
            recent.latency->Observe(seconds);
            return;
        }
    }
    // Event keys come from clients: only the known ones become label values, so the series stay few.
    std::string event = "-";
    if (!record.eventKey.empty()) {
        std::lock_guard lock(_serviceMutex);
        // While no service is attached, any non-empty key is counted as "other".
        event = _service && _service->Rules().Find(std::string(record.eventKey))
                    ? std::string(record.eventKey)
                    : "other";
    }
    const std::string route(record.route);
    Metrics::Counter& requests =
        _registry.GetCounter(kRequests, "Requests answered, by route, event key and status.",
                             {{"route", route}, {"event", event}, {"status", std::to_string(record.status)}});
    // Status is left out of these labels: a route and event answered with both 200 and 500 has two
    // counters but one histogram.
    Metrics::Histogram& latency = _registry.GetHistogram(
        kLatency, "Time from a request's arrival to its answer, by route and event key.",
        {{"route", route}, {"event", event}});
    requests.Add();
    latency.Observe(seconds);
    // Keys sent by clients are remembered only when known, so junk cannot push the real ones out.
    if (event == "other") return;
    // A thread's entries all share one owner, because this clears the cache before another
    // instance adds its own; checking the front is therefore enough.
    if (!recentSeries.empty() && recentSeries.front().owner != _instance) recentSeries.clear();
    if (recentSeries.size() < kRecentSeriesPerThread)
        recentSeries.push_back(
            {_instance, route, std::string(record.eventKey), record.status, &requests, &latency});
}

HttpObserver ServerMetrics::Observer() {
    return [this](const HttpRequestRecord& record) { Observe(record); };
}

std::unique_ptr<IStore> ServerMetrics::TimeStore(std::unique_ptr<IStore> store) {
    // The returned store keeps a reference to _registry, so it must be destroyed before this
    // object.
    return Metrics::TimeStore(std::move(store), _registry);
}

std::string ServerMetrics::Expose() {
    return _registry.Expose();
}

HttpHandler ServerMetrics::Handler() {
    return [this](const HttpRequest& request, const Responder& responder) {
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
            // Nothing is sent here; ScrapeLoop answers through the queued copy of the responder.
            return;
        }
        responder.Send(std::move(response));
    };
}

} // namespace GameServer
