// Latencies of one kind of request, kept whole so percentiles are exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LatencyLog {
    std::vector<std::uint32_t> micros; // successful requests
    std::uint64_t errors = 0;

    void Merge(const LatencyLog& other);
    // The latency at fraction q (0..1) of the sorted samples, in milliseconds; sorts in place.
    double PercentileMs(double q);
};

struct KindReport {
    std::string kind;
    LatencyLog log;
};
