// What a failed request means to the player. Every backend, whatever its transport, sorts its failures
// into these kinds, so a screen can tell a refusal from an outage from a session that ran out.
#pragma once

#include <string>
#include <string_view>

namespace Varnel::Web {

enum class EFailure : int {
    None = 0,
    // The rules refused it; nothing changed. Sending it again gives the same answer.
    Refused,
    // No answer, or the server could not serve it for now; the same request may be sent again.
    Unavailable,
    // The token is unknown, revoked or expired: sign in again, then send the request again.
    SessionEnded,
    // The account is suspended; no retry helps.
    Suspended,
    // Anything else: a reply that breaks its format, a request the server calls malformed.
    Faulty,
};

// The kind of a failure from the server's stable error code ("refused", "token_expired", ...). HTTP
// statuses without a code of ours (a proxy's 502, say) count by their class: 5xx and 429 are outages.
EFailure FailureForCode(std::string_view code, int status = 0);

// The error code a transport reports when it never got an answer.
inline constexpr const char* kUnreachableCode = "unreachable";

const char* FailureName(EFailure failure);

} // namespace Varnel::Web
