// The registry and the text exposition.
#include "server/metrics/Metrics.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace GameServer::Metrics {

namespace {

// Keeps named counters, gauges and histograms and renders them in the Prometheus text format.
// Callers get a series from the registry by name and labels and record on it with relaxed atomics,
// without the registry's lock. That lock guards the families: shared to find or expose a series,
// exclusive to add one. Expose walks the families, reads the current values and calls the gauge
// readers as it goes.
std::string Escape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Help text isn't quoted in the format, so quotes stay as they are; a raw newline would end the
// comment line early and break the output.
std::string EscapeHelp(const std::string& help) {
    std::string out;
    for (char c : help) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Labels rendered with one more label appended (the histogram's le).
std::string WithLabel(const std::string& rendered, const std::string& name, const std::string& value) {
    const std::string pair = name + "=\"" + value + "\"";
    if (rendered.empty()) return "{" + pair + "}";
    // Cuts the closing brace and adds the pair: {op="get"} with le 0.5 becomes
    // {op="get",le="0.5"}. The value is not escaped here, which suits the numbers and +Inf passed
    // by Expose.
    return rendered.substr(0, rendered.size() - 1) + "," + pair + "}";
}

} // namespace

// One bucket more than there are bounds: the last takes values above the highest bound. The counts
// are set to zero explicitly because new[] on atomics need not do so.
Histogram::Histogram(const std::vector<double>& bounds)
    : _bounds(bounds), _buckets(new std::atomic<std::uint64_t>[bounds.size() + 1]) {
    for (std::size_t i = 0; i <= _bounds.size(); ++i)
        _buckets[i].store(0, std::memory_order_relaxed);
}

void Histogram::Observe(double value) {
    std::size_t bucket = 0;
    // Bounds are inclusive upper limits, as le requires. With LatencyBounds, 0.001 lands in the
    // bucket for 0.001 and 0.003 in the one for 0.005. Each value is counted in one bucket; Read
    // makes the totals cumulative.
    while (bucket < _bounds.size() && value > _bounds[bucket])
        ++bucket;
    _buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    _count.fetch_add(1, std::memory_order_relaxed);
    // The sum is held as whole billionths so one integer add is enough: 0.25 adds 250000000.
    // Negative values are counted but add nothing, as the sum is unsigned.
    if (value > 0) _sumNanos.fetch_add(static_cast<std::uint64_t>(value * 1e9), std::memory_order_relaxed);
}

Histogram::Snapshot Histogram::Read() const {
    Snapshot snapshot;
    std::uint64_t running = 0;
    for (std::size_t i = 0; i <= _bounds.size(); ++i) {
        // Buckets holding 2, 0 and 3 become 2, 2 and 5, since each le line must include everything
        // below it.
        running += _buckets[i].load(std::memory_order_relaxed);
        snapshot.cumulative.push_back(running);
    }
    // The count is the +Inf bucket, so a scrape during recording never shows count below a bucket.
    snapshot.count = running;
    // Read apart from the buckets, so during recording the sum may be slightly ahead of or behind
    // the count.
    snapshot.sum = static_cast<double>(_sumNanos.load(std::memory_order_relaxed)) / 1e9;
    return snapshot;
}

const std::vector<double>& LatencyBounds() {
    static const std::vector<double> bounds{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                            0.05,   0.1,     0.25,   0.5,   1,      2.5,   5,    10};
    return bounds;
}

// The result serves both as the key of a series and as its printed text. Order counts: the same
// labels in another order make another series.
std::string RenderLabels(const Labels& labels) {
    if (labels.empty()) return "";
    std::string out = "{";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i) out += ",";
        out += labels[i].first + "=\"" + Escape(labels[i].second) + "\"";
    }
    return out + "}";
}

std::string FormatValue(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    // Whole numbers print without a point or exponent, 3.0 as "3". Below 1e15 the cast to long
    // long can't overflow and a double holds every whole number exactly.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    // Fifteen digits where they read back as the same double, else all seventeen: a start time in
    // seconds keeps its last digits, and bucket bounds stay as written (0.0001, not 1e-04).
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    if (std::strtod(buffer, nullptr) != value) std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// The caller must hold the lock exclusively, since the lookup may add a family. A family with no
// help and no series counts as new and takes the given kind; after that another kind throws, and
// the first help text stays.
Registry::Family& Registry::FamilyFor(const std::string& name, EKind kind, const std::string& help) {
    Family& family = _families[name];
    if (family.help.empty() && family.counters.empty() && family.histograms.empty() && !family.gauge) {
        family.kind = kind;
        family.help = help;
    } else if (family.kind != kind) {
        throw std::logic_error("metric " + name + " registered with two kinds");
    }
    return family;
}

Counter& Registry::GetCounter(const std::string& name, const std::string& help, const Labels& labels) {
    const std::string key = RenderLabels(labels);
    {
        // The usual case: the series exists, and many threads can find it at once under the shared
        // lock.
        std::shared_lock lock(_mutex);
        const auto family = _families.find(name);
        if (family != _families.end()) {
            const auto series = family->second.counters.find(key);
            if (series != family->second.counters.end()) return *series->second;
        }
    }
    std::unique_lock lock(_mutex);
    Family& family = FamilyFor(name, EKind::Counter, help);
    // Looked up again because another thread may have added the series between the two locks. The
    // counter sits behind a unique_ptr, so references already handed out stay valid as the map
    // changes.
    auto& series = family.counters[key];
    if (!series) series = std::make_unique<Counter>();
    return *series;
}

Histogram& Registry::GetHistogram(const std::string& name, const std::string& help, const Labels& labels,
                                  const std::vector<double>& bounds) {
    const std::string key = RenderLabels(labels);
    {
        std::shared_lock lock(_mutex);
        const auto family = _families.find(name);
        if (family != _families.end()) {
            const auto series = family->second.histograms.find(key);
            if (series != family->second.histograms.end()) return *series->second;
        }
    }
    std::unique_lock lock(_mutex);
    Family& family = FamilyFor(name, EKind::Histogram, help);
    // The first bounds given for a name serve all its series; different ones passed later are
    // ignored. Expose relies on this when it matches the family's bounds to each histogram's
    // buckets by index.
    if (family.bounds.empty()) family.bounds = bounds;
    auto& series = family.histograms[key];
    if (!series) series = std::make_unique<Histogram>(family.bounds);
    return *series;
}

void Registry::AddGauge(const std::string& name, const std::string& help, std::function<double()> read) {
    std::unique_lock lock(_mutex);
    // Registering a gauge again under the same name replaces its reader.
    FamilyFor(name, EKind::Gauge, help).gauge = std::move(read);
}

std::string Registry::Expose() const {
    std::string out;
    std::shared_lock lock(_mutex);
    for (const auto& [name, family] : _families) {
        out += "# HELP " + name + " " + EscapeHelp(family.help) + "\n";
        switch (family.kind) {
        case EKind::Counter:
            out += "# TYPE " + name + " counter\n";
            for (const auto& [labels, counter] : family.counters) {
                out += name + labels + " " + std::to_string(counter->Value()) + "\n";
            }
            break;
        case EKind::Gauge: {
            out += "# TYPE " + name + " gauge\n";
            double value = 0.0;
            try {
                // Runs with the registry's lock held shared, so a reader must not register metrics
                // here, and a slow one delays threads that want to add a series.
                value = family.gauge();
            } catch (const std::exception&) {
                // A store that cannot answer shows NaN rather than failing the whole scrape.
                value = std::nan("");
            }
            out += name + " " + FormatValue(value) + "\n";
            break;
        }
        case EKind::Histogram:
            out += "# TYPE " + name + " histogram\n";
            for (const auto& [labels, histogram] : family.histograms) {
                // One snapshot feeds all lines of the series, so the buckets and the count agree
                // with each other.
                const Histogram::Snapshot snapshot = histogram->Read();
                for (std::size_t i = 0; i < family.bounds.size(); ++i) {
                    out += name + "_bucket" + WithLabel(labels, "le", FormatValue(family.bounds[i])) + " " +
                           std::to_string(snapshot.cumulative[i]) + "\n";
                }
                // The format requires this last bucket, and it must equal _count; both come from
                // the snapshot's count.
                out += name + "_bucket" + WithLabel(labels, "le", "+Inf") + " " +
                       std::to_string(snapshot.count) + "\n";
                out += name + "_sum" + labels + " " + FormatValue(snapshot.sum) + "\n";
                out += name + "_count" + labels + " " + std::to_string(snapshot.count) + "\n";
            }
            break;
        }
    }
    return out;
}

} // namespace GameServer::Metrics
