// The token buckets behind the 429s: a bucket refills only up to its burst however long it stood idle,
// Retry-After is the wait rounded up to whole seconds, and a flood of new keys neither grows the table
// past its cap nor gets a full bucket each.
#include "server/api/RateLimiter.h"

#include <gtest/gtest.h>
#include <string>

namespace GameServer::Test {
namespace {

TEST(RateLimiter, AnIdleBucketRefillsOnlyToItsBurst) {
    RateLimiter limiter(/*perSecond=*/10, /*burst=*/3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limiter.Take("a", 0), 0) << i;
    EXPECT_GT(limiter.Take("a", 0), 0) << "the burst is spent";
    // A minute idle would be 600 requests at the rate; the bucket holds 3.
    const std::int64_t later = 60000;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limiter.Take("a", later), 0) << i;
    EXPECT_GT(limiter.Take("a", later), 0) << "an idle spell refilled the bucket past its burst";
    // And it refills at the rate: one request every 100 ms.
    EXPECT_EQ(limiter.Take("a", later + 100), 0);
    EXPECT_GT(limiter.Take("a", later + 100), 0);
}

// One request every 2 s; the bucket is emptied at 0 and asked again at `askAtMs`.
TEST(RateLimiter, RetryAfterIsTheWaitRoundedUpToWholeSeconds) {
    struct Case {
        std::int64_t askAtMs;
        std::int64_t retryAfter;
    };
    for (const Case c : {Case{.askAtMs = 0, .retryAfter = 2},     // a wait of exactly 2 s
                         Case{.askAtMs = 100, .retryAfter = 2},   // 1.9 s
                         Case{.askAtMs = 800, .retryAfter = 2},   // 1.2 s: rounded up, not to the nearest
                         Case{.askAtMs = 1000, .retryAfter = 1},  // exactly 1 s
                         Case{.askAtMs = 1500, .retryAfter = 1},  // 0.5 s
                         Case{.askAtMs = 1999, .retryAfter = 1},  // 1 ms: never 0
                         Case{.askAtMs = 2000, .retryAfter = 0}}) // refilled
    {
        SCOPED_TRACE(c.askAtMs);
        RateLimiter limiter(/*perSecond=*/0.5, /*burst=*/1);
        ASSERT_EQ(limiter.Take("a", 0), 0);
        EXPECT_EQ(limiter.Take("a", c.askAtMs), c.retryAfter);
    }
}

TEST(RateLimiter, AFloodOfNewKeysSharesTheOverflowInsteadOfAFullBucketEach) {
    // A cap of 16 keys (one per shard), one request each and one a second.
    RateLimiter limiter(/*perSecond=*/1, /*burst=*/1, /*maxKeys=*/16);
    auto allowedOf = [&](const std::string& prefix, std::int64_t nowMs) {
        int allowed = 0;
        for (int i = 0; i < 10000; ++i)
            allowed += limiter.Take(prefix + std::to_string(i), nowMs) == 0 ? 1 : 0;
        return allowed;
    };
    // Each shard gives its one own bucket, then its overflow bucket, one request each.
    EXPECT_EQ(allowedOf("flood-", 0), 32) << "new keys past the cap each got a full bucket";
    // A key kept in the table is still limited on its own.
    int keptRefused = 0;
    for (int i = 0; i < 10000; ++i)
        keptRefused += limiter.Take("flood-" + std::to_string(i), 0) > 0 ? 1 : 0;
    EXPECT_EQ(keptRefused, 10000);
    // Once the busy keys have refilled (gone quiet) they are dropped, and new keys get buckets again;
    // the cap still holds.
    EXPECT_EQ(allowedOf("next-", 1000), 32);
}

TEST(RateLimiter, ARateOfZeroLimitsNothing) {
    RateLimiter limiter(0, 1);
    EXPECT_FALSE(limiter.Enabled());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(limiter.Take("a", 0), 0);
}

} // namespace
} // namespace GameServer::Test
