// The one error type the service raises; the HTTP layer maps its kind to a status code, the embedded
// backend to an error reply.
#pragma once

#include <stdexcept>
#include <string>

namespace GameServer {

enum class EServiceError {
    BadRequest,   // the request breaks the protocol: malformed, wrong types, out of range
    Unauthorized, // missing, unknown or expired token; a refused authorization code
    Forbidden,    // the route is switched off on this server
    NotFound,     // unknown leaderboard or account
    Conflict,     // the request contradicts stored state (e.g. an identity owned by another account)
    Unavailable,  // the store cannot be reached
    Internal,     // a fault of ours
};

class ServiceError : public std::runtime_error {
public:
    ServiceError(EServiceError kind, std::string code, const std::string& message)
        : std::runtime_error(message), _kind(kind), _code(std::move(code)) {}

    EServiceError Kind() const { return _kind; }
    // A short machine-readable code, e.g. "bad_request", "token_expired".
    const std::string& Code() const { return _code; }

private:
    EServiceError _kind;
    std::string _code;
};

inline ServiceError BadRequest(const std::string& message) {
    return ServiceError(EServiceError::BadRequest, "bad_request", message);
}

} // namespace GameServer
