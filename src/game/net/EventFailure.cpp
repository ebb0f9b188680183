/*
 * Sorts error codes and HTTP statuses into the few failure kinds the game acts on, and names those
 * kinds as text.
 */
#include "game/net/EventFailure.h"

namespace Varnel::Web {

EFailure FailureForCode(std::string_view code, int status) {
    if (code == "refused") return EFailure::Refused;
    if (code == "missing_token" || code == "bad_token" || code == "token_expired")
        return EFailure::SessionEnded;
    if (code == "account_suspended") return EFailure::Suspended;
    if (code == kUnreachableCode || code == "rate_limited" || code == "server_busy" ||
        code == "store_unavailable" || code == "store_busy" || code == "outcome_unknown" ||
        code == "internal")
        return EFailure::Unavailable;
    // The status counts only when there is no code: a bare 503 is an outage, while an unrecognised
    // code sent with 503 is Faulty.
    if (code.empty() && (status == 429 || status >= 500)) return EFailure::Unavailable;
    if (code.empty() && status == 401) return EFailure::SessionEnded;
    return EFailure::Faulty;
}

const char* FailureName(EFailure failure) {
    switch (failure) {
    case EFailure::None:
        return "none";
    case EFailure::Refused:
        return "refused";
    case EFailure::Unavailable:
        return "unavailable";
    case EFailure::SessionEnded:
        return "session ended";
    case EFailure::Suspended:
        return "suspended";
    case EFailure::Faulty:
        return "faulty";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn about an unhandled new kind.
    return "faulty";
}

} // namespace Varnel::Web
