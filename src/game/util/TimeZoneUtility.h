// Conversions between Unix time stamps and dates or durations, for the buff timers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ratio>

namespace Varnel {

class TimeZoneUtility {
public:
    // Dates and durations count 100-nanosecond ticks.
    using Duration = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // A date with no time zone attached; its epoch is 1970-01-01 00:00:00.000.
    using Date = std::chrono::time_point<std::chrono::system_clock, Duration>;
    // Gives the current UTC time.
    using UtcNowSource = std::function<std::chrono::system_clock::time_point()>;

    TimeZoneUtility() = delete;

    static constexpr Date kEpoch{};

    // The epoch plus timestamp seconds, rounded to the nearest tick. A timestamp that is not finite or
    // that lies beyond the range of a date throws std::out_of_range.
    static Date ConvertFromUnixTimestamp(double timestamp);
    // Whole seconds from the epoch to date, rounded down.
    static double ConvertToUnixTimestamp(Date date);
    // A duration of timestamp milliseconds. Stamps beyond the range of a duration (about 29,000 years)
    // saturate at its ends, so a damaged end time reads as far away instead of wrapping around.
    static Duration ConvertFromUnixMilliTimestamp(std::int64_t timestamp);
    // From the epoch to the current UTC time.
    static Duration GetNowMilliTime();
    // (time01 - time02) in seconds.
    static float GetDiffTimeSecond(Duration time01, Duration time02);
    // (time01 - now) in seconds: positive while time01 lies in the future.
    static float GetDiffTimeSecondFromNow(Duration time01);

    // Replaces the source of the current UTC time (tests, replays); an empty source restores the system
    // clock.
    static void SetUtcNowSource(UtcNowSource source);
};

} // namespace Varnel
