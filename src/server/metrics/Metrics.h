// A small metrics registry and its Prometheus text exposition: counters and histograms by label values,
// and gauges read when scraped. Recording is lock-free once a series exists; a new series takes a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace GameServer::Metrics {

using Labels = std::vector<std::pair<std::string, std::string>>;

class Counter {
public:
    void Add(std::uint64_t amount = 1) { _value.fetch_add(amount, std::memory_order_relaxed); }
    std::uint64_t Value() const { return _value.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> _value{0};
};

// Cumulative buckets as Prometheus reads them; bounds in seconds (or whatever unit the name says).
class Histogram {
public:
    explicit Histogram(const std::vector<double>& bounds);
    void Observe(double value);

    struct Snapshot {
        std::vector<std::uint64_t> cumulative; // one per bound, then +Inf
        std::uint64_t count = 0;
        double sum = 0;
    };
    Snapshot Read() const;
    const std::vector<double>& Bounds() const { return _bounds; }

private:
    std::vector<double> _bounds;
    std::unique_ptr<std::atomic<std::uint64_t>[]> _buckets; // per bucket, not cumulative; last is +Inf
    std::atomic<std::uint64_t> _count{0};
    std::atomic<std::uint64_t> _sumNanos{0}; // the sum in billionths, so it stays an integer add
};

// Request latencies from 100 µs to 10 s.
const std::vector<double>& LatencyBounds();

class Registry {
public:
    // The series of a family with these label values, created on first use. A family's kind, help and
    // (for histograms) bounds are fixed by its first call.
    Counter& GetCounter(const std::string& name, const std::string& help, const Labels& labels = {});
    Histogram& GetHistogram(const std::string& name, const std::string& help, const Labels& labels = {},
                            const std::vector<double>& bounds = LatencyBounds());
    // A value read at each scrape (players, tokens, leaderboard size).
    void AddGauge(const std::string& name, const std::string& help, std::function<double()> read);

    // The whole registry in the Prometheus text format, version 0.0.4.
    std::string Expose() const;

private:
    enum class EKind { Counter, Histogram, Gauge };
    struct Family {
        EKind kind = EKind::Counter;
        std::string help;
        std::vector<double> bounds;
        std::map<std::string, std::unique_ptr<Counter>> counters;     // by rendered labels
        std::map<std::string, std::unique_ptr<Histogram>> histograms; // by rendered labels
        std::function<double()> gauge;
    };
    Family& FamilyFor(const std::string& name, EKind kind, const std::string& help);

    mutable std::shared_mutex _mutex;
    std::map<std::string, Family> _families;
};

// `{a="x",b="y"}` with the values escaped as the text format asks; empty for no labels.
std::string RenderLabels(const Labels& labels);
// A number as the text format writes it (NaN, +Inf, -Inf included).
std::string FormatValue(double value);

} // namespace GameServer::Metrics
