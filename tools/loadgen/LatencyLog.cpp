// Exact percentiles over all samples.
#include "LatencyLog.h"

#include <algorithm>
#include <cmath>

void LatencyLog::Merge(const LatencyLog& other) {
    micros.insert(micros.end(), other.micros.begin(), other.micros.end());
    errors += other.errors;
}

double LatencyLog::PercentileMs(double q) {
    if (micros.empty()) return 0.0;
    std::sort(micros.begin(), micros.end());
    // Nearest rank, counted from 1: 5 samples at q 0.5 give ceil(2.5) = 3, so index 2, the middle
    // one. The clamps keep q 0 and 1 in range.
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(micros.size())));
    const std::size_t index = std::min(micros.size() - 1, rank == 0 ? 0 : rank - 1);
    return micros[index] / 1000.0;
}
