/*
 * Turns Unix time stamps into 100-nanosecond ticks and back, and measures the gap between two of
 * them in seconds. A millisecond stamp becomes a duration since the epoch, GetNowMilliTime gives
 * the current time in the same form, and the difference functions subtract the two. Seconds out of
 * range throw, while milliseconds out of range saturate, and the subtraction copes with such
 * saturated values. The clock source is one shared static, so replacing it changes the time for
 * every caller.
 */
#include "game/util/TimeZoneUtility.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace Varnel {

namespace {

constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr double kTicksPerSecond = 10000000.0;

// Built on first use, so it exists even when another static initializer asks for the time early.
TimeZoneUtility::UtcNowSource& NowSource() {
    static TimeZoneUtility::UtcNowSource source;
    return source;
}

} // namespace

TimeZoneUtility::Date TimeZoneUtility::ConvertFromUnixTimestamp(double timestamp) {
    // 1.5 seconds become 15,000,000 ticks; rounding hides the tiny error of a decimal fraction
    // held in a double.
    const double ticks = std::round(timestamp * kTicksPerSecond);
    // 2^63 is exactly representable; anything at or beyond it does not fit the tick count.
    constexpr double kTickLimit = 9223372036854775808.0;
    if (!std::isfinite(ticks) || ticks >= kTickLimit || ticks < -kTickLimit) {
        throw std::out_of_range("ConvertFromUnixTimestamp: " + std::to_string(timestamp) +
                                " seconds lies outside the range of a date");
    }
    return kEpoch + Duration(static_cast<std::int64_t>(ticks));
}

double TimeZoneUtility::ConvertToUnixTimestamp(Date date) {
    // Floor goes towards the past: half a second before the epoch gives -1, where a plain cast
    // would give 0.
    return static_cast<double>(std::chrono::floor<std::chrono::seconds>(date - kEpoch).count());
}

TimeZoneUtility::Duration TimeZoneUtility::ConvertFromUnixMilliTimestamp(std::int64_t timestamp) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / kTicksPerMillisecond;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / kTicksPerMillisecond;
    // Compared before multiplying, because signed overflow is undefined behaviour.
    if (timestamp > kMax) return Duration::max();
    if (timestamp < kMin) return Duration::min();
    return Duration(timestamp * kTicksPerMillisecond);
}

TimeZoneUtility::Duration TimeZoneUtility::GetNowMilliTime() {
    const auto& source = NowSource();
    const auto now = source ? source() : std::chrono::system_clock::now();
    return std::chrono::floor<Duration>(now.time_since_epoch());
}

float TimeZoneUtility::GetDiffTimeSecond(Duration time01, Duration time02) {
    std::int64_t ticks = 0;
    if (!__builtin_sub_overflow(time01.count(), time02.count(), &ticks)) {
        return static_cast<float>(static_cast<double>(ticks) / kTicksPerSecond);
    }
    // Only saturated stamps get here; the rounding of a double is harmless at that distance.
    const double roughTicks = static_cast<double>(time01.count()) - static_cast<double>(time02.count());
    return static_cast<float>(roughTicks / kTicksPerSecond);
}

float TimeZoneUtility::GetDiffTimeSecondFromNow(Duration time01) {
    return GetDiffTimeSecond(time01, GetNowMilliTime());
}

void TimeZoneUtility::SetUtcNowSource(UtcNowSource source) {
    NowSource() = std::move(source);
}

} // namespace Varnel
