// The metrics registry's Prometheus text: families, label escaping, cumulative buckets, gauges read at
// scrape time, and counts that stay exact under concurrent recording.
#include "server/metrics/Metrics.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace GameServer::Metrics {
namespace {

// The added newline pins the match to the end of a line, so "fb_players 4" is not found in
// "fb_players 42".
bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

TEST(MetricsTest, ExpositionFollowsTheTextFormat) {
    Registry registry;
    registry.GetCounter("fb_requests_total", "Requests.", {{"route", "/v1/event"}, {"event", "getItem"}})
        .Add(3);
    registry.GetCounter("fb_requests_total", "Requests.", {{"route", "/v1/event"}, {"event", "getItem"}})
        .Add();
    registry.GetCounter("fb_requests_total", "Requests.", {{"route", "a\"b\\c\nd"}}).Add();
    Histogram& latency =
        registry.GetHistogram("fb_latency_seconds", "Latency.", {{"route", "x"}}, {0.01, 0.1});
    latency.Observe(0.005);
    latency.Observe(0.01); // a bound is inclusive
    latency.Observe(0.05);
    latency.Observe(3);
    double players = 41;
    registry.AddGauge("fb_players", "Accounts.", [&] { return players; });
    registry.AddGauge("fb_broken", "A gauge whose source fails.",
                      []() -> double { throw std::runtime_error("x"); });
    players = 42;

    const std::string text = registry.Expose();
    EXPECT_TRUE(Has(text, "# HELP fb_requests_total Requests.")) << text;
    EXPECT_TRUE(Has(text, "# TYPE fb_requests_total counter"));
    EXPECT_TRUE(Has(text, "fb_requests_total{route=\"/v1/event\",event=\"getItem\"} 4"));
    EXPECT_TRUE(Has(text, "fb_requests_total{route=\"a\\\"b\\\\c\\nd\"} 1"));
    EXPECT_TRUE(Has(text, "# TYPE fb_latency_seconds histogram"));
    EXPECT_TRUE(Has(text, "fb_latency_seconds_bucket{route=\"x\",le=\"0.01\"} 2"));
    EXPECT_TRUE(Has(text, "fb_latency_seconds_bucket{route=\"x\",le=\"0.1\"} 3"));
    EXPECT_TRUE(Has(text, "fb_latency_seconds_bucket{route=\"x\",le=\"+Inf\"} 4"));
    EXPECT_TRUE(Has(text, "fb_latency_seconds_count{route=\"x\"} 4"));
    EXPECT_TRUE(Has(text, "fb_latency_seconds_sum{route=\"x\"} 3.065"));
    EXPECT_TRUE(Has(text, "# TYPE fb_players gauge"));
    EXPECT_TRUE(Has(text, "fb_players 42"));
    EXPECT_TRUE(Has(text, "fb_broken NaN"));
    EXPECT_THROW(registry.GetHistogram("fb_requests_total", "again"), std::logic_error);
}

TEST(MetricsTest, ValuesReadBackExactly) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {42, "42"},   {0.0001, "0.0001"},
        {2.5, "2.5"}, {1798062189.25, "1798062189.25"}, // a start time keeps its digits
        {-3, "-3"},   {1e-05, "1e-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatValue(c.value), c.text) << c.value;
    EXPECT_EQ(FormatValue(std::nan("")), "NaN");
    EXPECT_EQ(FormatValue(-HUGE_VAL), "-Inf");
}

TEST(MetricsTest, ConcurrentRecordingLosesNothing) {
    Registry registry;
    constexpr int kThreads = 8, kEach = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                registry.GetCounter("c_total", "c", {{"k", std::to_string(i % 4)}}).Add();
                registry.GetHistogram("h_seconds", "h", {{"t", std::to_string(t % 2)}}).Observe(0.001);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    const std::string text = registry.Expose();
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(
            Has(text, "c_total{k=\"" + std::to_string(k) + "\"} " + std::to_string(kThreads * kEach / 4)));
    EXPECT_TRUE(Has(text, "h_seconds_count{t=\"0\"} " + std::to_string(kThreads * kEach / 2))) << text;
}

} // namespace
} // namespace GameServer::Metrics
