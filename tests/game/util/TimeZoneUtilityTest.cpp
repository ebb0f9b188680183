/*
 * Checks the conversion of Unix stamps to durations and back, and the differences measured from
 * "now". The fixture swaps the utility's process-wide clock for a fixed moment, which makes exact
 * differences possible, and gives the system clock back afterwards. The last test stands outside
 * the fixture and depends on that, since it compares against the real clock.
 */
#include "game/util/TimeZoneUtility.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace Varnel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Duration = TimeZoneUtility::Duration;

// 2023-11-14 22:13:20 UTC.
constexpr std::int64_t kNowMs = 1700000000000;

class TimeZoneUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimeZoneUtility::SetUtcNowSource(
            [] { return std::chrono::system_clock::time_point(milliseconds(kNowMs)); });
    }
    // An empty source means the system clock again. Without this the fixed time would leak into
    // later tests.
    void TearDown() override { TimeZoneUtility::SetUtcNowSource({}); }
};

// Rounds towards minus infinity, not towards zero: 1.9 becomes 1, but -1.5 becomes -2.
TEST_F(TimeZoneUtilityTest, UnixSecondsRoundTripRoundsDown) {
    EXPECT_EQ(TimeZoneUtility::ConvertToUnixTimestamp(TimeZoneUtility::ConvertFromUnixTimestamp(1.9)), 1.0);
    EXPECT_EQ(TimeZoneUtility::ConvertToUnixTimestamp(TimeZoneUtility::ConvertFromUnixTimestamp(-1.5)), -2.0);
    // One tick is 100 nanoseconds, so 0.0000001 s is the smallest step that can be told apart.
    EXPECT_EQ(TimeZoneUtility::ConvertFromUnixTimestamp(0.0000001) - TimeZoneUtility::kEpoch, Duration(1));
    // Seconds that no time point can hold are rejected with an exception, whereas the millisecond
    // conversion below clamps.
    EXPECT_THROW(TimeZoneUtility::ConvertFromUnixTimestamp(std::nan("")), std::out_of_range);
    EXPECT_THROW(TimeZoneUtility::ConvertFromUnixTimestamp(1e300), std::out_of_range);
}

TEST_F(TimeZoneUtilityTest, MilliStampsBecomeWholeMilliseconds) {
    EXPECT_EQ(TimeZoneUtility::ConvertFromUnixMilliTimestamp(0), Duration::zero());
    EXPECT_EQ(TimeZoneUtility::ConvertFromUnixMilliTimestamp(1500), milliseconds(1500));
    EXPECT_EQ(TimeZoneUtility::ConvertFromUnixMilliTimestamp(-7), milliseconds(-7));
    // A millisecond is 10,000 ticks, so the largest stamps would overflow 64 bits when multiplied;
    // they stop at the ends of `Duration` instead.
    EXPECT_EQ(TimeZoneUtility::ConvertFromUnixMilliTimestamp(std::numeric_limits<std::int64_t>::max()),
              Duration::max());
    EXPECT_EQ(TimeZoneUtility::ConvertFromUnixMilliTimestamp(std::numeric_limits<std::int64_t>::min()),
              Duration::min());
}

TEST_F(TimeZoneUtilityTest, DifferencesFromNowInSeconds) {
    EXPECT_EQ(TimeZoneUtility::GetNowMilliTime(), milliseconds(kNowMs));
    // The result is the given time minus now: 90,000 ms ahead gives 90, and a moment in the past
    // comes out negative.
    const auto inNinetySeconds = TimeZoneUtility::ConvertFromUnixMilliTimestamp(kNowMs + 90000);
    EXPECT_FLOAT_EQ(TimeZoneUtility::GetDiffTimeSecondFromNow(inNinetySeconds), 90.0f);
    const auto aSecondAgo = TimeZoneUtility::ConvertFromUnixMilliTimestamp(kNowMs - 1000);
    EXPECT_FLOAT_EQ(TimeZoneUtility::GetDiffTimeSecondFromNow(aSecondAgo), -1.0f);
    // No buff: the end time 0 lies at the epoch, far in the past.
    EXPECT_FLOAT_EQ(
        TimeZoneUtility::GetDiffTimeSecondFromNow(TimeZoneUtility::ConvertFromUnixMilliTimestamp(0)),
        -1700000000.0f);
    EXPECT_FLOAT_EQ(TimeZoneUtility::GetDiffTimeSecond(milliseconds(2500), seconds(1)), 1.5f);
    // A saturated stamp still gives a difference instead of wrapping round.
    EXPECT_LT(TimeZoneUtility::GetDiffTimeSecondFromNow(Duration::min()), -9e11f);
    // The true distance is about 1.84e12 seconds, twice the range of `Duration`, so subtracting in
    // whole ticks would overflow.
    EXPECT_GT(TimeZoneUtility::GetDiffTimeSecond(Duration::max(), Duration::min()), 1e12f);
}

// Reads the utility between two readings of the real clock. Those are floored to the same tick,
// because an unfloored `before` could lie a fraction of a tick after a floored `now`.
TEST(TimeZoneUtilitySystemClockTest, NowFollowsTheSystemClock) {
    const auto before = std::chrono::floor<Duration>(std::chrono::system_clock::now().time_since_epoch());
    const auto now = TimeZoneUtility::GetNowMilliTime();
    const auto after = std::chrono::floor<Duration>(std::chrono::system_clock::now().time_since_epoch());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

} // namespace
} // namespace Varnel
