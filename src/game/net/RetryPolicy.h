// When a request that failed is sent again, and after how long; and the ids that let the server answer
// a repeated event without applying it twice. Free of any transport, so every backend (httplib's, a
// browser's fetch) retries alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Varnel::Web {

class RetryPolicy {
public:
    struct Options {
        // Tries per request in all.
        int maxAttempts = 4;
        // The wait after the first failed try; it doubles after each, up to longestBackoff.
        std::chrono::milliseconds firstDelay{200};
        std::chrono::milliseconds longestBackoff{4000};
        // A server's Retry-After is followed up to this, never below the backoff.
        std::chrono::milliseconds longestRetryAfter{5000};
    };

    // Whether a request may be sent again after a failure that leaves its fate unknown (a time-out, a
    // lost connection, "outcome_unknown"): events (by their request id) and device sign-ins may; a
    // game-services code is spent by the first try, so that sign-in is repeated only when it surely never
    // arrived or was turned away unchanged.
    enum class ERetry { Always, IfUnsent };

    RetryPolicy(Options options, ERetry retry);

    // After try `attempt` (counted from 1) got no answer: the wait before the next try, or nullopt to
    // give up. `surelyUnsent`: the connection was never made; `hopeless`: no try can mend it (a
    // certificate that fails its check).
    std::optional<std::chrono::milliseconds> AfterNoAnswer(int attempt, bool surelyUnsent,
                                                           bool hopeless) const;
    // After try `attempt` was answered with an error: the wait before the next try, or nullopt when the
    // answer stands. `retryAfter` is the header's text, empty when absent.
    std::optional<std::chrono::milliseconds> AfterAnswer(int attempt, int status, std::string_view code,
                                                         std::string_view retryAfter) const;

    // The answers after which another try may succeed: turned away unchanged (429, a full queue, a store
    // that did not answer) or, for a request that may be repeated, an outcome the server cannot tell.
    static bool TurnedAway(int status, std::string_view code, ERetry retry);

    const Options& GetOptions() const { return _options; }

private:
    std::chrono::milliseconds Backoff(int attempt) const;

    Options _options;
    ERetry _retry;
};

// Request ids for events: a random prefix per client run and a counter, so ids never repeat across runs
// of one install. Not thread-safe: one owner hands them out.
class RequestIds {
public:
    RequestIds();
    std::string Next();
    const std::string& Prefix() const { return _prefix; }

    // The ids the event classes give their events, so a Retry the player presses sends the same id.
    static RequestIds& Shared();

private:
    std::string _prefix;
    std::uint64_t _count = 0;
};

} // namespace Varnel::Web
