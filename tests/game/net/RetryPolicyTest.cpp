// The retry schedule every transport shares: which failures are tried again, after how long, and when
// the answer stands.
#include "game/net/RetryPolicy.h"

#include "game/net/EventFailure.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace Varnel::Web {
namespace {

using namespace std::chrono_literals;
using Wait = std::optional<std::chrono::milliseconds>;

// Tests the retry rules as plain values, with no server and no clock. A policy is built from
// limits and a retry mode, then asked after a given attempt how long to wait; an empty optional
// means there is no further try. One group of checks covers answers that carry a status, a code
// and a Retry-After text, another covers tries that got no answer. The rest checks that the ids
// naming a request do not repeat, and that server codes sort into the failure kinds the screens
// act on.
TEST(RetryPolicy, AnswersAreTriedAgainOnlyWhenTheServerChangedNothingOrCannotTell) {
    struct Case {
        const char* name;
        RetryPolicy::ERetry retry;
        int attempt;
        int status;
        const char* code;
        const char* retryAfter;
        Wait wait;
    };
    // Attempts count from 1 and the default backoff is 200ms doubled per attempt: 200, 400, 800.
    // Attempt 4 gets no wait, so the defaults allow four tries. Retry-After is in seconds and the
    // longer wait wins: "2" gives 2000ms over a backoff of 200ms, "0" on attempt 2 leaves the
    // backoff's 400ms, and "86400" is cut to 5000ms.
    const Case cases[] = {
        {.name = "refused stands",
         .retry = RetryPolicy::ERetry::Always,
         .attempt = 1,
         .status = 400,
         .code = "refused",
         .retryAfter = "",
         .wait = std::nullopt},
        {.name = "401 goes to the session",
         .retry = RetryPolicy::ERetry::Always,
         .attempt = 1,
         .status = 401,
         .code = "token_expired",
         .retryAfter = "",
         .wait = std::nullopt},
        {.name = "outcome unknown, first backoff",
         .retry = RetryPolicy::ERetry::Always,
         .attempt = 1,
         .status = 503,
         .code = "outcome_unknown",
         .retryAfter = "",
         .wait = 200ms},
        {.name = "the backoff doubles",
         .retry = RetryPolicy::ERetry::Always,
         .attempt = 3,
         .status = 503,
         .code = "store_busy",
         .retryAfter = "",
         .wait = 800ms},
        {.name = "the last try's answer stands",
         .retry = RetryPolicy::ERetry::Always,
         .attempt = 4,
         .status = 503,
         .code = "store_unavailable",
         .retryAfter = "",
         .wait = std::nullopt},
        {.name = "Retry-After is followed",
         .retry = RetryPolicy::ERetry::Always,
         .attempt = 1,
         .status = 429,
         .code = "rate_limited",
         .retryAfter = "2",
         .wait = 2000ms},
        {.name = "Retry-After is capped",
         .retry = RetryPolicy::ERetry::Always,
         .attempt = 1,
         .status = 429,
         .code = "rate_limited",
         .retryAfter = "86400",
         .wait = 5000ms},
        {.name = "Retry-After never undercuts the backoff",
         .retry = RetryPolicy::ERetry::Always,
         .attempt = 2,
         .status = 429,
         .code = "rate_limited",
         .retryAfter = "0",
         .wait = 400ms},
        {.name = "a spent code is not resent after outcome unknown",
         .retry = RetryPolicy::ERetry::IfUnsent,
         .attempt = 1,
         .status = 503,
         .code = "outcome_unknown",
         .retryAfter = "",
         .wait = std::nullopt},
        {.name = "a spent code is resent when turned away",
         .retry = RetryPolicy::ERetry::IfUnsent,
         .attempt = 1,
         .status = 503,
         .code = "server_busy",
         .retryAfter = "",
         .wait = 200ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty braces take the default limits, so the waits in the table depend on them;
        // changing a default means changing these rows.
        const RetryPolicy policy({}, c.retry);
        EXPECT_EQ(policy.AfterAnswer(c.attempt, c.status, c.code, c.retryAfter), c.wait);
    }
}

// With no answer there is no code to go by, so the decision rests on two flags. A request that may
// have reached the server is repeated in Always mode but not in IfUnsent mode, where only a surely
// unsent one is.
TEST(RetryPolicy, NoAnswerIsTriedAgainUnlessHopelessOrPossiblySpent) {
    const RetryPolicy events({}, RetryPolicy::ERetry::Always);
    const RetryPolicy codes({}, RetryPolicy::ERetry::IfUnsent);
    EXPECT_EQ(events.AfterNoAnswer(1, /*surelyUnsent=*/false, /*hopeless=*/false), Wait(200ms));
    EXPECT_EQ(events.AfterNoAnswer(4, false, false), std::nullopt);
    EXPECT_EQ(events.AfterNoAnswer(1, false, /*hopeless=*/true), std::nullopt);
    EXPECT_EQ(codes.AfterNoAnswer(1, /*surelyUnsent=*/false, false), std::nullopt);
    EXPECT_EQ(codes.AfterNoAnswer(1, /*surelyUnsent=*/true, false), Wait(200ms));
    // Ten attempts are allowed so that the ninth still has a successor. Plain doubling would reach
    // 200ms times 256, or 51200ms, and the backoff stops at 4000ms, below the 5000ms that
    // Retry-After may reach.
    const RetryPolicy patient({.maxAttempts = 10}, RetryPolicy::ERetry::Always);
    EXPECT_EQ(patient.AfterNoAnswer(9, false, false), Wait(4000ms)) << "the backoff is capped";
}

TEST(RetryPolicy, RequestIdsAreUniqueAndDifferBetweenRuns) {
    RequestIds first;
    RequestIds second;
    std::set<std::string> seen;
    // The set's insert reports false for an id it already holds, so a repeat fails at the call
    // that made it.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(seen.insert(first.Next()).second);
    EXPECT_NE(first.Prefix(), second.Prefix());
    EXPECT_LE(first.Next().size(), 64u) << "the server takes ids of up to 64 characters";
}

TEST(EventFailure, ServerCodesSortIntoWhatThePlayerMustTellApart) {
    EXPECT_EQ(FailureForCode("refused"), EFailure::Refused);
    EXPECT_EQ(FailureForCode("token_expired"), EFailure::SessionEnded);
    EXPECT_EQ(FailureForCode("bad_token"), EFailure::SessionEnded);
    EXPECT_EQ(FailureForCode("account_suspended"), EFailure::Suspended);
    EXPECT_EQ(FailureForCode(kUnreachableCode), EFailure::Unavailable);
    EXPECT_EQ(FailureForCode("outcome_unknown"), EFailure::Unavailable);
    // With an empty code the status decides, so a 502 without the server's own error body still
    // counts as an outage.
    EXPECT_EQ(FailureForCode("", 502), EFailure::Unavailable) << "a proxy's own error page";
    EXPECT_EQ(FailureForCode("bad_request"), EFailure::Faulty);
    EXPECT_EQ(FailureForCode("request_id_reused"), EFailure::Faulty);
}

} // namespace
} // namespace Varnel::Web
