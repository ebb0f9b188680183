/*
 * Turns a failed try into a wait or a stop; it does no sleeping or sending, which is left to the
 * caller. AfterNoAnswer and AfterAnswer first test the try limit and whether a repeat is allowed,
 * then base the wait on Backoff.
 */
#include "game/net/RetryPolicy.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace Varnel::Web {

RetryPolicy::RetryPolicy(Options options, ERetry retry) : _options(options), _retry(retry) {
    _options.maxAttempts = std::max(1, _options.maxAttempts);
}

// With 200 ms and a 4000 ms limit, tries 1 to 6 give 200, 400, 800, 1600, 3200 and 4000. Stopping
// the doubling at the limit also prevents overflow.
std::chrono::milliseconds RetryPolicy::Backoff(int attempt) const {
    std::chrono::milliseconds wait = _options.firstDelay;
    for (int i = 1; i < attempt && wait < _options.longestBackoff; ++i)
        wait *= 2;
    return std::min(wait, _options.longestBackoff);
}

bool RetryPolicy::TurnedAway(int status, std::string_view code, ERetry retry) {
    const bool unchanged = status == 429 || code == "server_busy";
    if (retry == ERetry::IfUnsent) return unchanged;
    return unchanged || (status == 503 && (code == "store_unavailable" || code == "store_busy" ||
                                           code == "outcome_unknown" || code.empty()));
}

std::optional<std::chrono::milliseconds> RetryPolicy::AfterNoAnswer(int attempt, bool surelyUnsent,
                                                                    bool hopeless) const {
    if (attempt >= _options.maxAttempts || hopeless) return std::nullopt;
    if (_retry == ERetry::IfUnsent && !surelyUnsent) return std::nullopt;
    return Backoff(attempt);
}

std::optional<std::chrono::milliseconds>
RetryPolicy::AfterAnswer(int attempt, int status, std::string_view code, std::string_view retryAfter) const {
    if (attempt >= _options.maxAttempts || !TurnedAway(status, code, _retry)) return std::nullopt;
    const std::chrono::milliseconds backoff = Backoff(attempt);
    if (retryAfter.empty()) return backoff;
    // Stays 0 when the text does not start with a number, such as an HTTP date, so the backoff
    // applies.
    int seconds = 0;
    std::from_chars(retryAfter.data(), retryAfter.data() + retryAfter.size(), seconds);
    const auto asked = std::chrono::milliseconds(std::chrono::seconds(std::max(0, std::min(seconds, 3600))));
    // On the first try with default options, "3" gives 3000 ms and "60" gives 5000. The inner max
    // keeps the upper bound from falling below the lower, which std::clamp requires.
    return std::clamp(asked, backoff, std::max(backoff, _options.longestRetryAfter));
}

RequestIds::RequestIds() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::uniform_int_distribution<int> nibble(0, 15);
    for (int i = 0; i < 16; ++i)
        _prefix += kHex[nibble(device)];
}

std::string RequestIds::Next() {
    return _prefix + "-" + std::to_string(++_count);
}

RequestIds& RequestIds::Shared() {
    static RequestIds ids;
    return ids;
}

} // namespace Varnel::Web
